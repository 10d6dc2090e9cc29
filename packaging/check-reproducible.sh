#!/usr/bin/env bash
# Checks that the packages in build/packages are built again bit for bit
# from a source archive of the same commit in other conditions, and the
# times stamped in them; packaging/README.md lists which conditions and
# which times. Run after the package and package-windows workflows. The
# verdicts are in checks/verdicts.sh, and their tests in checks/verdicts.bats.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck disable=SC1091 # checked on its own
. packaging/checks/verdicts.sh

fail() {
	printf 'check-reproducible: %s\n' "$@" >&2
	exit 1
}
packages=build/packages

# What the check needs, all named in one go, each with what makes it,
# before any tool has a chance to fail on it.
mapfile -t missing < <(missing_tools cmake:cmake g++:g++ x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
	x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 faketime:faketime diffoscope:diffoscope-minimal \
	dpkg-parsechangelog:dpkg-dev dpkg-source:dpkg-dev dpkg-buildpackage:dpkg-dev dh:debhelper \
	debrepro:devscripts reprotest:reprotest strip-nondeterminism:strip-nondeterminism tar:tar gzip:gzip)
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
zip=sumprod-$version-win64.zip

# On another file system where one is at hand (a tmpfs lists a folder's
# files in another order than ext4 does).
scratch=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm  # not mutated: where the work goes, which no verdict depends on
work=$(mktemp -d "$scratch/sumprod-rebuild.XXXXXX")
trap 'rm -rf "$work" || true' EXIT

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
	# In a copy of a clone every file's times differ from the index's, and
	# git stash create then fails once with nothing to stash: refreshed first.
	git update-index -q --refresh >/dev/null || true
	tree=$(git -c user.name=sumprod -c user.email=sumprod@localhost stash create)
	[[ -z $tree ]] || source="$source with the changes not committed"
	git archive --format=tar "${tree:-HEAD}" | (umask 002 && tar -x --no-same-permissions --touch -C "$copy")
else
	source="a copy of the tree"
	(umask 002 && tar -c --exclude=./build . | tar -x --no-same-permissions --touch -C "$copy")
fi
# Its source package, made before any build writes into the copy, for
# debrepro to build below.
mkdir "$work/debrepro"
(cd "$work/debrepro" && dpkg-source --build "$copy" >source.log 2>&1 &&
	dpkg-source --extract ./*.dsc sumprod >>source.log 2>&1) ||
	{ cat "$work/debrepro/source.log"; fail "no source package could be made of $source"; }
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
# The Debian package's builds here run without the program's tests
# (nocheck): they ran in the package workflow's build, and under faketime,
# whose library opens a file of its own where the tests close standard
# output and makes Python's clock overflow, some cannot pass. The package is
# the same bytes either way, as the comparisons show.
rebuild() { # command... (in the copy, in the varied conditions)
	in_copy env -u SOURCE_DATE_EPOCH TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 LANG=C.UTF-8 \
		DEB_BUILD_OPTIONS=nocheck faketime -f +400d "$@"
}
# A first build's settings that decide what its packages hold, from its cache.
settings() { # build folder
	local name
	for name in CMAKE_BUILD_TYPE CMAKE_CXX_COMPILER CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS; do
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

# reprotest and debrepro vary everything they know, but reprotest not the
# user and group, which needs sudo and users set aside for it: the rebuild
# above runs as another user (debrepro's user is only $USER). The file
# order only where FUSE is at hand.
vary=+all,-user_group
skip=()
if ! fuse_usable; then
	vary=$vary,-fileordering
	skip+=(filesystem-ordering)
	echo "check-reproducible: /dev/fuse cannot be opened here, or disorderfs is missing, so neither reprotest nor debrepro varies the file order"
fi

echo "== the packages built again"
same_packages "$packages" "$copy/$packages" >&2 || fail "the packages are not reproducible"
echo "check-reproducible: all 6 files are the same when built again from $source"

echo "== the Debian package built twice more by debrepro${skip[*]:+ (skipping ${skip[*]})}, from the source package of $source"
TMPDIR=$work DEB_BUILD_OPTIONS=nocheck debrepro_same "$work/debrepro/sumprod" "$packages/$deb" "${skip[@]}" >"$work/debrepro.log" 2>&1 ||
	{ cat "$work/debrepro.log"; fail "debrepro finds the Debian package not reproducible"; }
echo "check-reproducible: debrepro finds the Debian package the same, and the same as $packages/$deb"

echo "== the tarball and the zip built twice more by reprotest ($vary), from $source"
mkdir "$work/reprotest"
cp -a "$copy/." "$work/reprotest"
rm -rf "${work:?}/reprotest/build"
build_both="cmake --preset release --fresh$(printf ' %q' "${release_settings[@]}") &&
	cmake --build --preset release && cpack --preset package -G TGZ &&
	cmake --preset windows --fresh$(printf ' %q' "${windows_settings[@]}") &&
	cmake --build --preset windows && cpack --preset package-windows"
TMPDIR=$work reprotest_same "$work/reprotest" "$vary" "$build_both" \
	"$tarball" "$tarball.sha256" "$zip" "$zip.sha256" >"$work/reprotest.log" 2>&1 ||
	{ cat "$work/reprotest.log"; fail "reprotest does not find the tarball and the zip the same"; }
echo "check-reproducible: reprotest finds the tarball, the zip and their checksums the same"

# Times: the changelog's top entry's when SOURCE_DATE_EPOCH is unset, not
# the commit's. dpkg-buildpackage takes the Debian package's from there too.
changelog_time=$(dpkg-parsechangelog -S Timestamp)
[[ $(git log -1 --format=%ct 2>/dev/null) != "$changelog_time" ]] ||
	echo "check-reproducible: the commit's time is the changelog's, so the check below cannot tell them apart"
stamped "$changelog_time" "$packages/$tarball" || fail "the tarball does not carry the changelog's time"
echo "check-reproducible: every entry of the tarball carries the changelog's time"
