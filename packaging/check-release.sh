#!/usr/bin/env bash
# Checks what users get of the version debian/changelog names: its three
# packages in build/packages, as the test, package and package-windows
# workflows leave them, what each holds, and what the pages say of them.
# Names every fault it finds.
#   packaging/check-release.sh [folder of packages]
set -uo pipefail
packages=$(realpath -m "${1:-$(dirname "$0")/../build/packages}")
cd "$(dirname "$0")/.." || exit 1

# What the checks need, each with its Debian package, named before anything
# is judged: a missing tool is no fault of the packages.
missing=()
for tool in dpkg-parsechangelog:dpkg-dev dpkg-shlibdeps:dpkg-dev dpkg-deb:dpkg lintian:lintian \
	hardening-check:devscripts objdump:binutils zipinfo:unzip unzip:unzip wine:wine wineserver:wine wineboot:wine; do
	command -v "${tool%:*}" >/dev/null || missing+=("${tool%:*} (Debian package ${tool#*:})")
done
if ((${#missing[@]})); then
	printf 'check-release: %s is missing\n' "${missing[@]}" >&2
	exit 1
fi

version=$(dpkg-parsechangelog -S Version)
deb=sumprod_${version}_amd64.deb tarball=sumprod-$version-Linux.tar.gz zip=sumprod-$version-win64.zip
source_package=build/cpack/package/debian/sumprod_$version.dsc
tested_exe=build/test/tests/windows-program/sumprod.exe
export WINEPREFIX=$PWD/build/test/tests/wine-prefix WINEDEBUG=-all

status=0
problem() {
	printf 'check-release: %s\n' "$*" >&2
	status=1
}

# In a tree with its own history: the version's one home is debian/changelog,
# which every other file takes it from, in either spelling (x.y.z, or
# x,y,z as a version resource writes it); and a version names one set of
# packages, so that once its entry is released and committed, nothing that
# goes into them may change without a new entry.
shipped=(src CMakeLists.txt CMakePresets.json cmake man LICENSE debian packaging
	':!packaging/*.sh' ':!packaging/README.md')
if [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$PWD" ]]; then
	! git grep -n -w -F -e "$version" -e "${version//./,}" -- ':!debian/changelog' >&2 ||
		problem "the files above name $version, which only debian/changelog may name"
	if [[ $(dpkg-parsechangelog -S Distribution) != UNRELEASED ]]; then
		release=$(git log --reverse --format=%H -G "^sumprod \\(${version//./\\.}\\) [a-z-]+;" \
			-- debian/changelog | head -n 1)
		changed=$([[ -z $release ]] || { git diff --name-only "$release" -- "${shipped[@]}" &&
			git ls-files --others --exclude-standard -- "${shipped[@]}"; })
		[[ -z $changed ]] || problem "$version was released in commit ${release:0:12}, and these" \
			"files of its packages have changed since: ${changed//$'\n'/ } (open a new entry: dch -i)"
	fi
fi

# The GNU C library that README.md tells users of the tarball they need,
# which the programs must need and the .deb depend on.
glibc=$(sed -n 's/.*GNU C library \([0-9][0-9.]*\) or later.*/\1/p' README.md)
[[ -n $glibc ]] || problem "README.md names no GNU C library version"
# The exact list of the packages' files, and the mode and owner of every folder.
expected=$(
	LC_ALL=C sort <<-EOF
		$deb drwxr-xr-x root/root (every folder)
		$tarball drwxr-xr-x 0/0 (every folder)
		$deb -rwxr-xr-x root/root ./usr/bin/sumprod
		$deb -rw-r--r-- root/root ./usr/share/doc/sumprod/changelog.gz
		$deb -rw-r--r-- root/root ./usr/share/doc/sumprod/copyright
		$deb -rw-r--r-- root/root ./usr/share/man/man1/sumprod.1.gz
		$tarball -rwxr-xr-x 0/0 sumprod-$version-Linux/bin/sumprod
		$tarball -rw-r--r-- 0/0 sumprod-$version-Linux/share/doc/sumprod/LICENSE
		$tarball -rw-r--r-- 0/0 sumprod-$version-Linux/share/man/man1/sumprod.1
		$zip -rwxr-xr-x sumprod.exe
		$zip -rw-r--r-- LICENSE.txt
		$zip -rw-r--r-- README.txt
	EOF
)
# packaging/README.md's table names each package's files, with <version>.
for package in "$deb" "$tarball" "$zip"; do
	named=$(sed -n "s/^| \`${package//$version/<version>}\` | \([^|]*\) |.*/\1/p" packaging/README.md |
		grep -o "\`[^\`]*\`" | tr -d "\`" | LC_ALL=C sort)
	held=$(awk -v p="$package" '$1 == p && $2 !~ /^d/ { print $NF }' <<<"$expected" |
		sed "s|^\./|/|; s|^sumprod-$version-Linux/||" | LC_ALL=C sort)
	[[ $named == "$held" ]] ||
		problem "packaging/README.md's table gives $package the files '${named//$'\n'/ }', not '${held//$'\n'/ }'"
done

# Each missing file with the command that makes it from any state: the
# test workflow afresh, so that no cached answer leaves the Wine tests out.
for file in "$packages/$deb" "$packages/$tarball" "$packages/$zip" "$source_package" "$tested_exe"; do
	case $file in
	"$tested_exe") make="cmake --workflow --preset test --fresh (with MinGW-w64 and Wine installed)" ;;
	*.zip) make="cmake --workflow --preset package-windows" ;;
	*) make="cmake --workflow --preset package" ;;
	esac
	[[ -f $file ]] || problem "$file is missing; this makes it: $make"
done
((status == 0)) || exit 1

work=$(mktemp -d)
trap 'tests/stop-wine.sh wineserver; rm -rf "$work"' EXIT

echo "== lintian on $deb and its source package"
TMPDIR=$work lintian --pedantic --display-info --display-experimental --color never \
	--fail-on error,warning,info,pedantic,experimental "$packages/$deb" "$source_package" \
	>"$work/lintian" 2>&1
lintian_status=$?
if ((lintian_status != 0)) || grep -qv 'running with root privileges' "$work/lintian"; then
	cat "$work/lintian" >&2
	problem "lintian reports the tags above (status $lintian_status)"
fi
grep -q '^100% tests passed' "${source_package%/*}/build.log" ||
	problem "the build of $deb ran no tests, or not all passed: see ${source_package%/*}/build.log"

echo "== the packages' files, their places and modes"
listing() { # package: "package mode [owner] path" for each file, and for its folders
	# shellcheck disable=SC2016 # awk's $, not the shell's
	local each='{ print p, $1, $2, $1 ~ /^d/ ? "(every folder)" : $6 }'
	case $1 in
	*.deb) dpkg-deb -c "$1" | awk -v p="$deb" "$each" ;;
	*.tar.gz) tar -tvzf "$1" | awk -v p="$tarball" "$each" ;;
	*.zip) zipinfo "$1" | awk -v p="$zip" '$1 ~ /^[-l]/ { print p, $1, $NF }' ;;
	esac
}
found=$(for package in "$deb" "$tarball" "$zip"; do listing "$packages/$package"; done | LC_ALL=C sort -u)
wrong_files=false
diff <(echo "$expected") <(echo "$found") >&2 || wrong_files=true
(cd "$packages" && ls -A) | LC_ALL=C sort | diff <(printf '%s\n%s.sha256\n' "$deb" "$deb" \
	"$tarball" "$tarball" "$zip" "$zip" | LC_ALL=C sort) - >&2 || wrong_files=true
# What the files hold is judged only where they are the files they should be.
if $wrong_files; then
	problem "the packages, or $packages, do not hold the files above (< expected, > found)"
	exit 1
fi
# Entries in the order their packing promises, sorted by name: not the file
# system's, which differs from one machine to the next.
for package in "$deb" "$tarball" "$zip"; do
	case $package in
	*.deb) names=$(dpkg-deb --fsys-tarfile "$packages/$deb" | tar -t) ;;
	*.tar.gz) names=$(tar -tzf "$packages/$tarball") ;;
	*.zip) names=$(unzip -Z1 "$packages/$zip") ;;
	esac
	[[ $names == "$(LC_ALL=C sort <<<"$names")" ]] ||
		problem "$package's entries are not sorted by name: ${names//$'\n'/ }"
done
for package in "$deb" "$tarball" "$zip"; do
	[[ $(cat "$packages/$package.sha256") == "$(cd "$packages" && sha256sum "$package")" ]] ||
		problem "$package.sha256 is not the line that sha256sum $package writes"
done

mkdir "$work/deb" "$work/tarball" "$work/zip"
{ dpkg-deb -x "$packages/$deb" "$work/deb" &&
	tar -xzf "$packages/$tarball" -C "$work/tarball" --strip-components=1 &&
	unzip -q "$packages/$zip" -d "$work/zip"; } || problem "the packages cannot be unpacked"

echo "== hardening-check on each Linux program, and the C library it needs"
for program in deb/usr/bin/sumprod tarball/bin/sumprod; do
	hardening-check --quiet --nocfprotection "$work/$program" >&2 || problem "$program is not hardened"
	needs=$(dpkg-shlibdeps -O -e "$work/$program" 2>/dev/null)
	[[ $needs == "shlibs:Depends=libc6 (>= $glibc)" ]] ||
		problem "$program needs '${needs#*=}', not the GNU C library $glibc that README.md names"
done
# Control-flow protection, which hardening-check cannot see: the C library's
# start files are not marked for it, so the linker drops the program's mark.
# Its code still is: main begins with endbr64 (the .deb's program is
# stripped, so only the tarball's can be read so).
objdump -d --disassemble=main "$work/tarball/bin/sumprod" | grep -A 1 '<main>:' | grep -q endbr64 ||
	problem "tarball/bin/sumprod is built without control-flow protection: main does not begin with endbr64"
[[ $(dpkg-deb -f "$packages/$deb" Depends) == "libc6 (>= $glibc)" ]] ||
	problem "$deb depends on '$(dpkg-deb -f "$packages/$deb" Depends)', not on the GNU C library $glibc alone"

echo "== every time in the packages, SOURCE_DATE_EPOCH's or else the top entry's"
time=$(TZ=UTC0 date -d "@${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -S Timestamp)}" '+%F %T')
if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
	source="SOURCE_DATE_EPOCH's"
else
	source="the top entry's, since SOURCE_DATE_EPOCH is not set"
fi
for package in "$deb" "$tarball" "$zip"; do
	case $package in
	*.deb) times=$(dpkg-deb --fsys-tarfile "$packages/$deb" | TZ=UTC0 tar -tv --full-time | awk '{ print $4, $5 }') ;;
	*.tar.gz) times=$(TZ=UTC0 tar -tvzf "$packages/$tarball" --full-time | awk '{ print $4, $5 }') ;;
	*.zip) times=$(TZ=UTC0 zipinfo -T "$packages/$zip" | awk '$1 ~ /^-/ { print $7 }' |
		sed -E 's/^(....)(..)(..)\.(..)(..)(..)$/\1-\2-\3 \4:\5:\6/') ;;
	esac
	[[ $(sort -u <<<"$times") == "$time" ]] ||
		problem "$package holds times other than $time UTC ($source): $(sort -u <<<"$times" | tr '\n' ' ')"
done

echo "== the licence, as LICENSE says it"
expected=$(sed -n 's/^Copyright (c) /Copyright: /p' LICENSE && echo "License: Expat" &&
	sed '1,/^Copyright (c) /d' LICENSE | sed '1{/^$/d}; s/^$/./; s/^/ /')
found=$(grep -m 1 '^Copyright: ' "$work/deb/usr/share/doc/sumprod/copyright" &&
	awk 'BEGIN { RS = "" } END { print }' "$work/deb/usr/share/doc/sumprod/copyright")
[[ $found == "$expected" ]] || problem "the Debian package's copyright does not hold LICENSE's holder and text"
cmp LICENSE "$work/tarball/share/doc/sumprod/LICENSE" || problem "the tarball's LICENSE is not LICENSE"
tr -d '\r' <"$work/zip/LICENSE.txt" | cmp LICENSE - || problem "the zip's LICENSE.txt is not LICENSE"

echo "== the zip's sumprod.exe, as tested, and its texts for Windows"
cmp "$tested_exe" "$work/zip/sumprod.exe" || problem "the zip's sumprod.exe is not the one the Wine tests ran"
for text in LICENSE.txt README.txt; do
	{ ! grep -q $'[^\r]$\|^$' "$work/zip/$text" && [[ $(tail -c 2 "$work/zip/$text") == $'\r' ]]; } ||
		problem "the zip's $text has lines that do not end in CR LF"
done

grep -qx "Version $version."$'\r' "$work/zip/README.txt" ||
	problem "the zip's README.txt does not give the version, $version"
# The readme's list of the zip's files, each on a line indented by four.
listed=$(sed -n $'/^Files in this zip/,/^\r$/s/^    \\([^ ]*\\) .*/\\1/p' "$work/zip/README.txt" | LC_ALL=C sort)
held=$(unzip -Z1 "$packages/$zip" | LC_ALL=C sort)
[[ $listed == "$held" ]] ||
	problem "the zip's README.txt lists the files '${listed//$'\n'/ }', not the zip's '${held//$'\n'/ }'"

echo "== each program's dialogue"
# Input, exit status, and the result lines after both prompts.
cases=(
	'3 4\n' 0 'sum = 7\nMulti of SUM = 12\n'
	'2147483647 1\n' 0 'sum = -2147483648\nMulti of SUM = 2147483647\n'
	'12abc\n' 1 'sum = 12\nMulti of SUM = 0\n'
)
dialogue() { # line end, command...: what it writes, then its exit status
	local line_end=$1 i got
	shift
	for ((i = 0; i < ${#cases[@]}; i += 3)); do
		# Wine can fail before the program starts: tried once more then.
		for _ in 1 2; do
			# shellcheck disable=SC2059 # the cases are formats
			printf "${cases[i]}" | "$@" >"$work/output"
			got=$?
			[[ -s $work/output ]] && break
		done
		echo "exit status $got" >>"$work/output"
		# shellcheck disable=SC2059
		printf "Enter Number1 : Enter Number2 : ${cases[i + 2]//\\n/$line_end\\n}exit status ${cases[i + 1]}\n" \
			>"$work/expected"
		cmp -s "$work/expected" "$work/output" ||
			problem "$* given '${cases[i]}' wrote '$(cat -A "$work/output")'"
	done
}
dialogue '' "$work/deb/usr/bin/sumprod"
dialogue '' "$work/tarball/bin/sumprod"
# A Wine that cannot start is no fault of the zip: its own first error says why.
if tests/start-wine.sh wineserver wineboot "$work/wine.log" >"$work/wine-start" 2>&1; then
	dialogue '\r' wine "$work/zip/sumprod.exe"
else
	problem "Wine cannot start, so the zip's program was not run:" \
		"$(grep -m 1 -i -e err -e fail -e 'could not' -e cannot "$work/wine-start")"
fi

((status == 0)) || exit 1
echo "check-release: the packages of $version are as expected"
if [[ $(dpkg-parsechangelog -S Distribution) == UNRELEASED ]]; then
	echo "check-release: but $version is not released (its entry is UNRELEASED): they are for testing, not for publishing"
fi
