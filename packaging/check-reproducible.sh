#!/usr/bin/env bash
# Checks that the packages in build/packages are built again bit for bit
# from a copy of the sources in other conditions, and the times stamped in
# them; packaging/README.md lists which conditions and which times. Run
# after the package and package-windows workflows.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=build/packages
# On another file system where one is at hand (a tmpfs lists a folder's
# files in another order than ext4 does).
scratch=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
work=$(mktemp -d "$scratch/sumprod-rebuild.XXXXXX")
trap 'rm -rf "$work" || true' EXIT
fail() {
	echo "check-reproducible: $*" >&2
	exit 1
}
for tool in faketime:faketime diffoscope:diffoscope-minimal; do
	command -v "${tool%:*}" >/dev/null ||
		fail "${tool%:*} is not installed (Debian: apt-get install ${tool#*:})"
done
# The times of the entries of a tarball (a .tar.gz, or - for standard input)
# as seconds since 1970, one a line, sorted and without repeats.
entry_times() {
	TZ=UTC tar --full-time -tvf "$1" | awk '{ print $4 "T" $5 "Z" }' | sort -u |
		while read -r time; do date -u -d "$time" +%s; done
}

# What a clone of the same commit gives: the same files and history, with
# new times and the modes that umask 002 gives, owned by whoever builds them.
# As root, that is an ordinary user, so that a package whose files took
# their owner from the builder differs.
copy=$work/elsewhere/sumprod
mkdir -p "$copy"
(umask 002 && tar -c --exclude=./build . | tar -x --no-same-permissions --touch -C "$copy")
builder=()
if ((EUID == 0)); then
	builder=(runuser -u nobody --)
	chown -R nobody: "$work/elsewhere"
	chmod a+rx "$work"
fi
in_copy() { # command... (run in the copy, as the builder)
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
echo "== rebuilding the packages in $copy${builder:+ as nobody}"
# The package workflows' steps, with the settings, which a workflow cannot take.
rebuild sh -c 'cmake --preset release --fresh "$@" && cmake --build --preset release &&
	cpack --preset package' sh "${release_settings[@]}" >"$work/package.log" 2>&1 ||
	{ cat "$work/package.log"; fail "the Linux packages could not be built in the copy"; }
rebuild sh -c 'cmake --preset windows --fresh "$@" && cmake --build --preset windows &&
	cpack --preset package-windows' sh "${windows_settings[@]}" >"$work/package-windows.log" 2>&1 ||
	{ cat "$work/package-windows.log"; fail "the zip could not be built in the copy"; }

built=$(cd "$packages" && find . -maxdepth 1 -type f -printf "%f\n" | LC_ALL=C sort)
rebuilt=$(cd "$copy/$packages" && find . -maxdepth 1 -type f -printf "%f\n" | LC_ALL=C sort)
[[ $built == "$rebuilt" ]] || fail "the rebuild made other files: $rebuilt (not $built)"
[[ $(wc -l <<<"$built") -eq 6 ]] || fail "expected three packages and their checksums, found: $built"
different=0
for file in $built; do
	if ! cmp -s "$packages/$file" "$copy/$packages/$file"; then
		echo "check-reproducible: $file differs when built again:" >&2
		diffoscope "$packages/$file" "$copy/$packages/$file" >&2 || true
		different=1
	fi
done
((different == 0)) || fail "the packages are not reproducible"
echo "check-reproducible: all $(wc -l <<<"$built") files are the same when built again"

# Times: the commit's when SOURCE_DATE_EPOCH is unset...
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
commit_time=$(git log -1 --format=%ct)
times=$(entry_times "$packages/sumprod-$version-Linux.tar.gz")
[[ $times == "$commit_time" ]] ||
	fail "the tarball's entries carry the times $times, not the commit's, $commit_time"
# ...and SOURCE_DATE_EPOCH's when it is set.
in_copy env SOURCE_DATE_EPOCH=1700000000 cmake --workflow --preset package --fresh \
	>"$work/epoch.log" 2>&1 || { cat "$work/epoch.log"; fail "the package workflow failed"; }
times=$(entry_times "$copy/$packages/sumprod-$version-Linux.tar.gz")
[[ $times == 1700000000 ]] || fail "with SOURCE_DATE_EPOCH=1700000000 the tarball's entries carry $times"
times=$(dpkg-deb --fsys-tarfile "$copy/$packages/sumprod_${version}_amd64.deb" | entry_times -)
[[ $times == 1700000000 ]] || fail "with SOURCE_DATE_EPOCH=1700000000 the Debian package's files carry $times"
# Without its git history, the date of the changelog's newest entry.
rm -rf "$copy/.git"
changelog_time=$(dpkg-parsechangelog -l build/release/debian/changelog -S Timestamp)
in_copy env -u SOURCE_DATE_EPOCH cmake --workflow --preset package --fresh \
	>"$work/no-git.log" 2>&1 || { cat "$work/no-git.log"; fail "the package workflow failed"; }
times=$(entry_times "$copy/$packages/sumprod-$version-Linux.tar.gz")
[[ $times == "$changelog_time" ]] ||
	fail "without git history the tarball's entries carry $times, not the changelog's $changelog_time"
# With no dpkg-parsechangelog either (one that cannot run stands for one not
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
echo "check-reproducible: every entry carries the commit's time, SOURCE_DATE_EPOCH when set," \
	"or the changelog's date without git history; with none of them, packaging stops"
