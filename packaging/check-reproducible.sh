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
. packaging/check-rejects.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
tarball=sumprod-$version-Linux.tar.gz
deb=sumprod_${version}_amd64.deb
echo "== each comparison shown a wrong input, made in $work/wrong"
mkdir "$work/wrong"
cp "$packages"/* "$work/wrong"
printf x >>"$work/wrong/$deb.sha256"
rejects "the packages' bytes" same_packages "$packages" "$work/wrong"
rm "$work/wrong/$deb.sha256"
rejects "the packages made" same_packages "$packages" "$work/wrong"
rejects "a tarball's times" stamped 1 "$packages/$tarball"
rejects "a Debian package's times" stamped 1 "$packages/$deb"

echo "== the packages built again"
same_packages "$packages" "$copy/$packages" >&2 || fail "the packages are not reproducible"
echo "check-reproducible: all 6 files are the same when built again"

# Times: the commit's when SOURCE_DATE_EPOCH is unset...
stamped "$(git log -1 --format=%ct)" "$packages/$tarball" || fail "not the commit's time"
# ...and SOURCE_DATE_EPOCH's when it is set.
in_copy env SOURCE_DATE_EPOCH=1700000000 cmake --workflow --preset package --fresh \
	>"$work/epoch.log" 2>&1 || { cat "$work/epoch.log"; fail "the package workflow failed"; }
stamped 1700000000 "$copy/$packages/$tarball" || fail "not SOURCE_DATE_EPOCH"
stamped 1700000000 "$copy/$packages/$deb" || fail "not SOURCE_DATE_EPOCH"
# The commit's date, not its author's: they differ after an amend or a rebase.
git_in_copy() { # git argument...
	in_copy env GIT_AUTHOR_DATE=@1600000000 GIT_COMMITTER_DATE=@1650000000 \
		git -c user.name=sumprod -c user.email=sumprod@localhost "$@"
}
git_in_copy commit -q --allow-empty -m "authored long before it was committed"
in_copy env -u SOURCE_DATE_EPOCH cmake --workflow --preset package --fresh \
	>"$work/commit-date.log" 2>&1 || { cat "$work/commit-date.log"; fail "the package workflow failed"; }
stamped 1650000000 "$copy/$packages/$tarball" || fail "not the commit's date (the author's is 1600000000)"
# Without its git history, inside another repository (a source tarball
# unpacked in someone's own tree), the date of the changelog's newest entry,
# not the time of that repository's commit.
rm -rf "$copy/.git"
outer=$(dirname "$copy")
"${builder[@]}" git -C "$outer" init -q
"${builder[@]}" env GIT_AUTHOR_DATE=@1500000000 GIT_COMMITTER_DATE=@1500000000 \
	git -C "$outer" -c user.name=other -c user.email=other@localhost commit -q --allow-empty -m other
changelog_time=$(dpkg-parsechangelog -l build/release/debian/changelog -S Timestamp)
in_copy env -u SOURCE_DATE_EPOCH cmake --workflow --preset package --fresh \
	>"$work/no-git.log" 2>&1 || { cat "$work/no-git.log"; fail "the package workflow failed"; }
stamped "$changelog_time" "$copy/$packages/$tarball" ||
	fail "without git history, inside another repository, not the changelog's time"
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
echo "check-reproducible: every entry carries the commit's time (not its author's)," \
	"SOURCE_DATE_EPOCH when set, or the changelog's date without git history (even inside" \
	"another repository); with none of them, packaging stops"
