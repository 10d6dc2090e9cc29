#!/usr/bin/env bash
# Checks that a version names one set of packages, from the sources alone:
# the top entry of debian/changelog, project() in CMakeLists.txt and the
# manual page's footer name the same version; a released entry's date is
# the manual page's; and, in a tree with its own git
# history, when that entry is a release, no file that goes into a package
# has changed since the commit that released it. check-release.sh runs it
# first, with the version its build was configured for, which the sources'
# must then be; it needs no build. Every disagreement is named in one run,
# each with what to change: the files that name an older version follow the
# newest.
#   packaging/check-version.sh [version]
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
	printf 'check-version: %s\n' "$@" >&2
	exit 1
}
# What goes into a package, or decides how it is built.
shipped=(src CMakeLists.txt CMakePresets.json cmake man LICENSE debian packaging
	':!packaging/check-*.sh' ':!packaging/checks' ':!packaging/README.md')

project_version=$(sed -n '/^project(/,/)/s/^ *VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
manual_version=$(sed -n 's/^\.Os sumprod //p' man/sumprod.1)
field() { # name
	dpkg-parsechangelog -l debian/changelog -S "$1"
}
changelog_version=$(field Version)
distribution=$(field Distribution)
# CMake's project() takes numbers and dots only, so the changelog holds
# upstream versions: no Debian revision, no epoch, no tilde.
[[ $changelog_version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] ||
	fail "debian/changelog's top entry is version $changelog_version, but it holds upstream versions only, as CMake's project() takes them: numbers and dots, such as ${changelog_version%%[-~+:]*}" \
		"open it as that: dch -v ${changelog_version%%[-~+:]*}"

# The newest version any of them names is the one the others must follow.
newest=$changelog_version
for other in "$project_version" "$manual_version"; do
	if [[ $other =~ ^[0-9][0-9A-Za-z.+~-]*$ ]] && dpkg --compare-versions "$other" gt "$newest"; then
		newest=$other
	fi
done
problems=()
[[ $changelog_version == "$newest" ]] ||
	problems+=("debian/changelog begins with version $changelog_version: open an entry for $newest at its top (dch -v $newest)")
[[ $project_version == "$newest" ]] ||
	problems+=("CMakeLists.txt: project() says VERSION ${project_version:-(none)}: make it VERSION $newest")
[[ $manual_version == "$newest" ]] ||
	problems+=("man/sumprod.1: the footer is '$(sed -n 's/^\.Os //p' man/sumprod.1)': make it '.Os sumprod $newest'")
[[ -z ${1:-} || $1 == "$project_version" ]] ||
	problems+=("the build was configured for version $1, but CMakeLists.txt says ${project_version:-(none)}: configure it again and make the packages again")
# A released entry's date is the manual page's, as the changelog writes the
# day (not turned into this machine's time zone).
manual_date=$(sed -n 's/^\.Dd //p' man/sumprod.1)
if [[ $distribution != UNRELEASED ]]; then
	read -r _ day month year _ <<<"$(field Date)"
	release_date="$(LC_ALL=C date -d "1 $month $year" +%B) $((10#$day)), $year"
	[[ $manual_date == "$release_date" ]] ||
		problems+=("man/sumprod.1: the date is '.Dd $manual_date', but $changelog_version was released on $release_date: make it '.Dd $release_date'")
fi
((${#problems[@]} == 0)) || fail "${problems[@]}"
version=$newest
echo "check-version: $version in debian/changelog, CMakeLists.txt and man/sumprod.1 ($distribution)"

if [[ $distribution == UNRELEASED ]]; then
	echo "check-version: $version is open, not released yet: add to it with dch -a, release it with dch -r, then date man/sumprod.1 as the entry"
	exit 0
fi
echo "check-version: $version is released: the next change opens a new entry with dch -i"
# Only this project's own history, not that of a repository it was unpacked in.
top=$(git rev-parse --show-toplevel 2>/dev/null) || top=
if [[ -z $top || $(realpath "$top") != $(realpath .) ]]; then
	echo "check-version: no git history of its own here, so the release's commit cannot be found"
	exit 0
fi
# The commit where the entry first became a release: the oldest that added
# or removed a release line of this version, so that a later edit of that
# line (a typo fixed) cannot hide what changed before it. The changelog was
# packaging/changelog until 1.0.1.
mapfile -t releases < <(git log --reverse --format=%H -G "^sumprod \\(${version//./\\.}\\) [a-z-]+;" -- debian/changelog packaging/changelog)
release=${releases[0]:-}
if [[ -z $release ]]; then
	echo "check-version: $version is being released: its entry is not committed yet"
	exit 0
fi
# Against the release's commit: what was committed since, and what is not
# committed yet.
changed=$( (git diff --name-only "$release" -- "${shipped[@]}" &&
	git ls-files --others --exclude-standard -- "${shipped[@]}") | LC_ALL=C sort -u)
[[ -z $changed ]] ||
	fail "debian/changelog's top entry releases $version, in commit ${release:0:12}, but these files that go into the packages have changed since: ${changed//$'\n'/ }" \
		"open a new entry at the top of debian/changelog (dch -i), make CMakeLists.txt and man/sumprod.1 follow it, and release it (dch -r) when the packages are released"
echo "check-version: $version was released in commit ${release:0:12}, and what the packages hold is unchanged since"
