#!/usr/bin/env bash
# Checks that the packages in build/packages are built again bit for bit
# from a source archive of the same commit in other conditions, and the
# times stamped in them; packaging/README.md lists which conditions and
# which times. Run after the package and package-windows workflows.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
	printf 'check-reproducible: %s\n' "$@" >&2
	exit 1
}
packages=build/packages

# What the check needs, all named in one go, each with what makes it,
# before any tool has a chance to fail on it.
missing=()
for tool in faketime:faketime diffoscope:diffoscope-minimal dpkg-parsechangelog:dpkg-dev reprotest:reprotest; do
	command -v "${tool%:*}" >/dev/null || missing+=("${tool%:*}: apt-get install ${tool#*:}")
done
if [[ -f build/release/CMakeCache.txt ]]; then
	version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/release/CMakeCache.txt)
	for package in sumprod-$version-Linux.tar.gz sumprod_${version}_amd64.deb; do
		[[ -f $packages/$package ]] || missing+=("$packages/$package: cmake --workflow --preset package")
	done
else
	missing+=("build/release and its packages: cmake --workflow --preset package")
fi
if [[ -f build/windows/CMakeCache.txt ]]; then
	[[ -z ${version:-} || -f $packages/sumprod-$version-win64.zip ]] ||
		missing+=("$packages/sumprod-$version-win64.zip: cmake --workflow --preset package-windows")
else
	missing+=("build/windows and its zip: cmake --workflow --preset package-windows")
fi
((${#missing[@]} == 0)) || fail "nothing is checked, since these are missing:" "${missing[@]/#/  }"
tarball=sumprod-$version-Linux.tar.gz
deb=sumprod_${version}_amd64.deb

# On another file system where one is at hand (a tmpfs lists a folder's
# files in another order than ext4 does).
scratch=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
work=$(mktemp -d "$scratch/sumprod-rebuild.XXXXXX")
trap 'rm -rf "$work" || true' EXIT
# The times of the entries of a tarball (a .tar.gz, or - for standard input)
# as seconds since 1970, one a line, sorted and without repeats.
entry_times() {
	TZ=UTC tar --full-time -tvf "$1" | awk '{ print $4 "T" $5 "Z" }' | sort -u |
		while read -r time; do date -u -d "$time" +%s; done
}

# The sources as a distribution gets them: a source archive of the commit
# (git archive, with what is not committed yet, so that the packages of a
# work tree can be checked too), or, without git history, a copy of the
# tree. Unpacked with new times and the modes that umask 002 gives, owned
# by whoever builds them. As root, that is an ordinary user, so that a
# package whose files took their owner from the builder differs.
copy=$work/elsewhere/sumprod
mkdir -p "$copy"
if [[ -d .git ]]; then
	source="a git archive of $(git rev-parse --short HEAD)"
	tree=$(git -c user.name=sumprod -c user.email=sumprod@localhost stash create)
	[[ -z $tree ]] || source="$source with the changes not committed"
	git archive --format=tar "${tree:-HEAD}" | (umask 002 && tar -x --no-same-permissions --touch -C "$copy")
else
	source="a copy of the tree"
	(umask 002 && tar -c --exclude=./build . | tar -x --no-same-permissions --touch -C "$copy")
fi
builder=()
if ((EUID == 0)); then
	builder=(runuser -u nobody --)
	chown -R nobody: "$work/elsewhere"
	chmod a+rx "$work"
fi
in_copy() { # command... (run in the copy, as the builder)
	# shellcheck disable=SC2016 # expanded by the sh it is given to
	"${builder[@]}" sh -c 'cd "$1" && umask 002 && shift && exec "$@"' sh "$copy" "$@"
}
rebuild() { # command... (in the copy, in the varied conditions)
	in_copy env -u SOURCE_DATE_EPOCH TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 LANG=C.UTF-8 \
		faketime -f +400d "$@"
}
# A first build's settings that decide what its packages hold, from its cache.
settings() { # build folder
	local name
	for name in CMAKE_BUILD_TYPE CMAKE_CXX_COMPILER CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS \
		SUMPROD_MAINTAINER; do
		printf '%s\n' -D "$name=$(sed -n "s/^$name:[A-Z]*=//p" "$1/CMakeCache.txt")"
	done
}
mapfile -t release_settings < <(settings build/release)
mapfile -t windows_settings < <(settings build/windows)
echo "== rebuilding the packages from $source, in $copy${builder:+ as nobody}"
# The package workflows' steps, with the settings, which a workflow cannot take.
rebuild sh -c 'cmake --preset release --fresh "$@" && cmake --build --preset release &&
	cpack --preset package' sh "${release_settings[@]}" >"$work/package.log" 2>&1 ||
	{ cat "$work/package.log"; fail "the Linux packages could not be built in the copy"; }
rebuild sh -c 'cmake --preset windows --fresh "$@" && cmake --build --preset windows &&
	cpack --preset package-windows' sh "${windows_settings[@]}" >"$work/package-windows.log" 2>&1 ||
	{ cat "$work/package-windows.log"; fail "the zip could not be built in the copy"; }

# The verdicts. Each returns non-zero, saying why, when it rejects what it
# is given; each is first shown a wrong input, so that a comparison that
# would pass anything cannot pass the packages.

# Two folders hold the same three packages and checksums, byte for byte.
same_packages() { # folder folder
	local first second file different=0
	first=$(cd "$1" && find . -maxdepth 1 -type f -printf "%f\n" | LC_ALL=C sort)
	second=$(cd "$2" && find . -maxdepth 1 -type f -printf "%f\n" | LC_ALL=C sort)
	[[ $first == "$second" ]] || { echo "$2 holds other files: $second (not $first)"; return 1; }
	[[ $(wc -l <<<"$first") -eq 6 ]] || { echo "expected three packages and their checksums, found: $first"; return 1; }
	for file in $first; do
		if ! cmp -s "$1/$file" "$2/$file"; then
			echo "$file differs when built again:"
			diffoscope "$1/$file" "$2/$file" || true
			different=1
		fi
	done
	return $different
}
# The packages of a rebuilt tree are this tree's.
rebuilt_the_same() { # tree
	same_packages "$packages" "$1/$packages"
}
# Every entry of a tarball, or every file of a Debian package, carries the time.
stamped() { # seconds package
	local times
	if [[ $2 == *.deb ]]; then
		times=$(dpkg-deb --fsys-tarfile "$2" | entry_times -)
	else
		times=$(entry_times "$2")
	fi
	[[ $times == "$1" ]] || { echo "the entries of $2 carry the times $times, not $1"; return 1; }
}
# Debian's reprotest builds a tree twice, the second time with every
# variation it knows: environment, build path, file order (on disorderfs,
# where FUSE is at hand), home, kernel personality, locale, number of CPUs,
# clock, time zone, umask, address space layout, host and domain names. Not
# the user, which needs sudo and users set aside for it: the rebuild above
# runs as another user. It compares the two builds' packages with diffoscope.
vary=+all,-user_group
# FUSE is at hand only where /dev/fuse can be opened: as a user who is not
# root it is often there, but root's alone.
if ! { : <>/dev/fuse; } 2>/dev/null || ! command -v disorderfs >/dev/null; then
	vary=$vary,-fileordering
	echo "check-reproducible: /dev/fuse cannot be opened here, or disorderfs is missing, so reprotest does not vary the file order"
fi
reprotest_same() { # tree build-command
	(cd "$1" && TMPDIR=$work reprotest --vary="$vary" "$2" 'build/packages/*')
}
. packaging/check-rejects.sh

echo "== each comparison shown a wrong input, made in $work/wrong"
mkdir -p "$work/wrong/tree/$packages"
cp "$copy/$packages"/* "$work/wrong/tree/$packages"
printf x >>"$work/wrong/tree/$packages/$deb"
rejects "a rebuild that differs" "$deb differs when built again" rebuilt_the_same "$work/wrong/tree"
rm "$work/wrong/tree/$packages/$deb.sha256"
rejects "a rebuild with a file missing" "holds other files" rebuilt_the_same "$work/wrong/tree"
mkdir "$work/wrong/dated"
rejects "reprotest, shown a build that writes the time" "experiment-1" \
	reprotest_same "$work/wrong/dated" 'mkdir -p build/packages && date +%s%N >build/packages/stamp'
rejects "a tarball's times" "not 1" stamped 1 "$packages/$tarball"
rejects "a Debian package's times" "not 1" stamped 1 "$packages/$deb"

echo "== the packages built again"
rebuilt_the_same "$copy" >&2 || fail "the packages are not reproducible"
echo "check-reproducible: all 6 files are the same when built again from $source"
echo "== the packages built twice more by reprotest ($vary), from $source"
mkdir "$work/reprotest"
cp -a "$copy/." "$work/reprotest"
rm -rf "${work:?}/reprotest/build"
build_both="cmake --preset release --fresh$(printf ' %q' "${release_settings[@]}") &&
	cmake --build --preset release && cpack --preset package &&
	cmake --preset windows --fresh$(printf ' %q' "${windows_settings[@]}") &&
	cmake --build --preset windows && cpack --preset package-windows"
reprotest_same "$work/reprotest" "$build_both" >"$work/reprotest.log" 2>&1 ||
	{ cat "$work/reprotest.log"; fail "reprotest finds the packages not reproducible"; }
grep -c '^[0-9a-f]\{64\}  ./build/packages/' "$work/reprotest.log" | grep -qx 6 ||
	{ cat "$work/reprotest.log"; fail "reprotest did not compare all six files"; }
echo "check-reproducible: reprotest finds all 6 files the same"

# Times: the changelog's top entry's when SOURCE_DATE_EPOCH is unset, not
# the commit's...
changelog_time=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
[[ $(git log -1 --format=%ct 2>/dev/null) != "$changelog_time" ]] ||
	echo "check-reproducible: the commit's time is the changelog's, so the check below cannot tell them apart"
stamped "$changelog_time" "$packages/$tarball" || fail "not the changelog's time"
stamped "$changelog_time" "$packages/$deb" || fail "not the changelog's time"
# ...and SOURCE_DATE_EPOCH's when it is set.
in_copy env SOURCE_DATE_EPOCH=1700000000 cmake --workflow --preset package --fresh \
	>"$work/epoch.log" 2>&1 || { cat "$work/epoch.log"; fail "the package workflow failed"; }
stamped 1700000000 "$copy/$packages/$tarball" || fail "not SOURCE_DATE_EPOCH"
stamped 1700000000 "$copy/$packages/$deb" || fail "not SOURCE_DATE_EPOCH"
# With no dpkg-parsechangelog (one that cannot run stands for one not
# installed), there is no time to stamp: packaging must stop, not make one up.
rm -rf "${copy:?}/$packages"
if in_copy env -u SOURCE_DATE_EPOCH sh -c 'cmake --preset release --fresh \
	-D DPKG_PARSECHANGELOG=/nonexistent/dpkg-parsechangelog &&
	cmake --build --preset release && cpack --preset package' >"$work/no-time.log" 2>&1; then
	cat "$work/no-time.log"
	fail "with no time to be had, packaging went on"
fi
grep -q "No time for the packages' entries" "$work/no-time.log" ||
	{ cat "$work/no-time.log"; fail "with no time to be had, packaging failed for another reason"; }
[[ -z $(find "$copy/$packages" -name '*.tar.gz' -o -name '*.deb' 2>/dev/null) ]] ||
	fail "with no time to be had, packages were made"
echo "check-reproducible: every entry carries the changelog's time, or SOURCE_DATE_EPOCH when set;" \
	"with neither, packaging stops"
