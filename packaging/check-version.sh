#!/usr/bin/env bash
# Checks that a version names one set of packages, from the sources alone:
# project() in CMakeLists.txt, the manual page's footer and the top entry of
# packaging/changelog name the same version; and, in a tree with its own git
# history, when that entry is a release, no file that goes into a package
# has changed since the commit that released it. check-release.sh runs it
# first, with the version its build was configured for, which the sources'
# must then be; it needs no build.
#   packaging/check-version.sh [version]
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
	echo "check-version: $*" >&2
	exit 1
}
# What goes into a package, or decides how it is built.
shipped=(src CMakeLists.txt CMakePresets.json cmake man LICENSE packaging
	':!packaging/check-*.sh' ':!packaging/README.md')

version=$(sed -n '/^project(/,/)/s/^ *VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "CMakeLists.txt: no VERSION in project()"
[[ -z ${1:-} || $1 == "$version" ]] ||
	fail "the build was configured for version $1, but the sources say $version:" \
		"configure it again and make the packages again"
manual_os=$(sed -n 's/^\.Os //p' man/sumprod.1)
[[ $manual_os == "sumprod $version" ]] ||
	fail "man/sumprod.1 has '.Os $manual_os', but project() says version $version: make it '.Os sumprod $version'"
# The maintainer is filled in at configure time; any will do to read the rest.
changelog=$(sed 's/@SUMPROD_MAINTAINER@/sumprod <sumprod@localhost>/' packaging/changelog)
field() { # name
	dpkg-parsechangelog -l- -S "$1" <<<"$changelog"
}
changelog_version=$(field Version)
[[ $changelog_version == "$version" ]] ||
	fail "packaging/changelog begins with version $changelog_version, but project() says $version:" \
		"open an entry for $version at its top, or make project() follow the top entry"
distribution=$(field Distribution)
echo "check-version: $version in project(), man/sumprod.1 and packaging/changelog ($distribution)"

if [[ $distribution == UNRELEASED ]]; then
	echo "check-version: $version is not released yet"
	exit 0
fi
# Only this project's own history, not that of a repository it was unpacked in.
top=$(git rev-parse --show-toplevel 2>/dev/null) || top=
if [[ -z $top || $(realpath "$top") != $(realpath .) ]]; then
	echo "check-version: no git history of its own here, so the release's commit cannot be found"
	exit 0
fi
release_line=$(head -n 1 packaging/changelog)
release=$(git log -1 --format=%H -S "$release_line" -- packaging/changelog)
if [[ -z $release ]]; then
	echo "check-version: $version is being released: its entry is not committed yet"
	exit 0
fi
changed=$( (git diff --name-only "$release" -- "${shipped[@]}" &&
	git ls-files --others --exclude-standard -- "${shipped[@]}") | LC_ALL=C sort -u)
[[ -z $changed ]] ||
	fail "packaging/changelog's top entry releases $version, in commit ${release:0:12}," \
		"but these files that go into the packages have changed since:" $changed "-" \
		"open a new entry at the top of packaging/changelog with the distribution UNRELEASED" \
		"(dch -i), and turn it into a release (dch -r) when the packages are released"
echo "check-version: $version was released in commit ${release:0:12}, and what the packages hold is unchanged since"
