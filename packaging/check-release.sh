#!/usr/bin/env bash
# Checks what users get, as packaging/README.md lists: the files naming the
# version, the packages in build/packages and the programs inside them, an
# install from source, and builds with a packager's own flags. Run after the
# test, package and package-windows workflows.
set -euo pipefail
cd "$(dirname "$0")/.."

# A setting of the release build, as its cache holds it.
setting() { # name
	sed -n "s/^$1:[A-Z]*=//p" build/release/CMakeCache.txt
}
version=$(setting CMAKE_PROJECT_VERSION)
maintainer=$(setting SUMPROD_MAINTAINER)
packages=build/packages
# The test programs, wherever the generator put them (a multi-configuration
# one adds a folder for the configuration).
dialogue_tests=$(find build/test/tests -maxdepth 2 -type f -name dialogue_tests -perm -u+x -print -quit)
windows_exe=build/test/tests/windows-program/sumprod.exe
work=$(mktemp -d)
# Never fails, so that the check's own verdict is the script's status: the
# Wine server started below quits by itself a minute after its last program.
wine_started=false
cleanup() {
	! $wine_started || wineserver -k 2>/dev/null || true
	rm -rf "$work" || true
}
trap cleanup EXIT
fail() {
	echo "check-release: $*" >&2
	exit 1
}
[[ -n $dialogue_tests ]] || fail "no dialogue_tests under build/test/tests: run the test workflow first"
echo "== the version, in the sources and in the build"
packaging/check-version.sh "$version"

# The verdicts. Each returns non-zero, saying why, when it rejects what it
# is given; each is first shown a wrong input (below), so that a verdict
# that would pass anything cannot pass the packages.

# Exactly the given regular files under a folder.
files_are() { # folder file...
	local folder=$1
	shift
	diff <(printf '%s\n' "$@" | LC_ALL=C sort) \
		<(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) ||
		{ echo "$folder does not hold exactly the files expected (above: < expected, > found)"; return 1; }
}
# Every .sha256 file in a folder matches its package.
checksums_match() { # folder
	(cd "$1" && sha256sum --quiet --strict -c ./*.sha256)
}
# hardening-check reads what the compiler and linker left in the binary;
# lintian has no tag for a missing stack protector.
hardened() { # binary
	local report line
	report=$(hardening-check "$1" 2>&1 || true)
	for line in 'Position Independent Executable: yes' 'Stack protected: yes' \
		'Fortify Source functions: yes' 'Read-only relocations: yes' 'Immediate binding: yes'; do
		grep -qF "$line" <<<"$report" || { echo "$report"; echo "$1 is not hardened: no '$line'"; return 1; }
	done
}
# Every tag lintian reports fails, at every level, info and pedantic
# included, but for those listed here with the reason they stand: none.
allowed_tags='^$'
lintian_clean() { # package
	local report
	# lintian leaves caches in TMPDIR.
	report=$(TMPDIR=$work lintian --pedantic --display-info --display-experimental --color never "$1" 2>&1 |
		grep -v 'running with root privileges' | grep -Ev "$allowed_tags" || true)
	[[ -z $report ]] || { echo "$report"; echo "lintian reports for $1: $(head -n 1 <<<"$report")"; return 1; }
}
# Every line, blank ones and the last included, ends in CR LF.
crlf_text() { # file
	local lines crlf_lines last_byte
	lines=$(wc -l <"$1")
	crlf_lines=$(grep -c $'\r$' "$1" || true)
	last_byte=$(tail -c 1 "$1" | od -An -tx1)
	[[ $lines -gt 0 && $crlf_lines -eq $lines && $last_byte == ' 0a' ]] ||
		{ echo "$1 has lines that do not end in CR LF ($crlf_lines of $lines lines do)"; return 1; }
}
# A few dialogue cases and the prompt driver against a given program.
run_dialogues() { # [--windows] -- command...
	local report
	report=$("$dialogue_tests" --gtest_brief=1 \
		--gtest_filter='Cases/*.*/two_lines:Cases/*.*/sum_wraps_past_the_maximum:Cases/*.*/letters_after_first_entry:PromptDriver.*' \
		"$@") || { echo "$report"; echo "the dialogue failed"; return 1; }
	echo "$report"
	# A filter that matches nothing passes too.
	grep -q '^\[  PASSED  \] [1-9]' <<<"$report" || { echo "no dialogue case ran"; return 1; }
}
# A compile command of an optimised build with every hardening flag.
hardening_flags() { # command
	local flag
	for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fcf-protection -fPIE; do
		[[ " $1 " == *" $flag "* ]] || { echo "no $flag in: $1"; return 1; }
	done
	[[ " $1 " =~ \ -O[1-3s]\  ]] || { echo "not optimised, so not fortified: $1"; return 1; }
}
. packaging/check-rejects.sh

echo "== each verdict shown a wrong input, made in $work/wrong"
wrong=$work/wrong
mkdir -p "$wrong/files" "$wrong/sums"
touch "$wrong/files/expected" "$wrong/files/extra"
rejects "the file lists" files_are "$wrong/files" expected
cp "$packages/sumprod-$version-Linux.tar.gz" "$packages/sumprod-$version-Linux.tar.gz.sha256" "$wrong/sums"
printf x >>"$wrong/sums/sumprod-$version-Linux.tar.gz"
rejects "the checksums" checksums_match "$wrong/sums"
printf '#include <stdio.h>\nint main(int c, char **v) { char b[8]; sprintf(b, "%%s", v[c - 1]); return puts(b); }\n' \
	>"$wrong/unhardened.c"
g++ -O2 -fno-stack-protector -U_FORTIFY_SOURCE -no-pie -Wl,-z,norelro -Wl,-z,lazy \
	-o "$wrong/unhardened" -x c "$wrong/unhardened.c"
rejects "hardening-check's lines" hardened "$wrong/unhardened"
# Packages that lintian finds fault with at one level each: an error (a
# wrong checksum in md5sums), a warning (an unknown section) and an info tag
# (a synopsis written as a sentence).
while IFS='|' read -r level file edit; do
	dpkg-deb --raw-extract "$packages/sumprod_${version}_amd64.deb" "$wrong/$level"
	sed -i "$edit" "$wrong/$level/DEBIAN/$file"
	dpkg-deb --root-owner-group -b "$wrong/$level" "$wrong/$level.deb" >/dev/null
	rejects "lintian's $level tags" lintian_clean "$wrong/$level.deb"
done <<'FAULTS'
error|md5sums|s/^[0-9a-f]*  usr\/bin\/sumprod$/00000000000000000000000000000000  usr\/bin\/sumprod/
warning|control|s/^Section: .*/Section: sums/
info|control|s/^\(Description: .*[a-z]\)$/\1./
FAULTS
printf 'a line\r\nand one without CR\n' >"$wrong/text.txt"
rejects "CR LF line ends" crlf_text "$wrong/text.txt"
rejects "the dialogue" run_dialogues -- cat
rejects "the hardening flags" hardening_flags "g++ -O2 -fstack-protector-strong -fcf-protection -fPIE -c src/main.cpp"
rejects "the build's version" packaging/check-version.sh 0.0.0
# A release whose packaged files change afterwards, in a clone of this
# tree's history, where there is one, judged by this tree's check-version.sh.
if [[ -d .git ]]; then
	git clone -q . "$wrong/clone"
	cp packaging/check-version.sh "$wrong/clone/packaging/"
	sed -i '1s/UNRELEASED/stable/' "$wrong/clone/packaging/changelog"
	git -C "$wrong/clone" -c user.name=sumprod -c user.email=sumprod@localhost \
		commit -q -a --allow-empty -m "a release, as check-version sees one"
	echo '// changed after the release' >>"$wrong/clone/src/main.cpp"
	rejects "a release's unchanged files" "$wrong/clone/packaging/check-version.sh"
fi

echo "== $packages, which holds the packages and their checksums alone"
files_are "$packages" sumprod-$version-Linux.tar.gz sumprod-$version-Linux.tar.gz.sha256 \
	sumprod_${version}_amd64.deb sumprod_${version}_amd64.deb.sha256 \
	sumprod-$version-win64.zip sumprod-$version-win64.zip.sha256 || fail "unexpected files in $packages"
checksums_match "$packages" || fail "a checksum in $packages does not match its package"

echo "== $packages/sumprod-$version-Linux.tar.gz"
tar -xzf "$packages/sumprod-$version-Linux.tar.gz" -C "$work"
tarball=$work/sumprod-$version-Linux
files_are "$tarball" bin/sumprod share/man/man1/sumprod.1 share/doc/sumprod/LICENSE || fail "the tarball"
run_dialogues -- "$tarball/bin/sumprod" || fail "the tarball's program"

echo "== $packages/sumprod_${version}_amd64.deb"
deb=$packages/sumprod_${version}_amd64.deb
dpkg-deb -x "$deb" "$work/deb"
files_are "$work/deb" usr/bin/sumprod usr/share/man/man1/sumprod.1.gz \
	usr/share/doc/sumprod/copyright usr/share/doc/sumprod/changelog.gz || fail "the Debian package"
file "$work/deb/usr/bin/sumprod" | grep -q ', stripped' || fail "/usr/bin/sumprod is not stripped"
for field in 'Section: utils' 'Depends: libc6' "Maintainer: $maintainer"; do
	dpkg-deb -f "$deb" | grep -qF "$field" || fail "the control file has no '$field'"
done
gzip -dc "$work/deb/usr/share/doc/sumprod/changelog.gz" >"$work/changelog"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Maintainer) == "$maintainer" ]] ||
	fail "the changelog's entry is not signed by $maintainer"
# dpkg's own parser, which lintian does not use: a blank line inside the
# licence text, say, ends its paragraph and breaks the file.
perl -MDpkg::Control::HashCore -e '
	open(my $fh, "<", $ARGV[0]) or die "$ARGV[0]: $!\n";
	my $paragraphs = 0;
	$paragraphs++ while Dpkg::Control::HashCore->new->parse($fh, $ARGV[0]);
	die "$ARGV[0]: $paragraphs paragraphs, not 3\n" unless $paragraphs == 3;' \
	"$work/deb/usr/share/doc/sumprod/copyright" || fail "dpkg cannot read the copyright file"
grep -qxF "Upstream-Contact: $maintainer" "$work/deb/usr/share/doc/sumprod/copyright" ||
	fail "the copyright file does not name $maintainer"
hardened "$work/deb/usr/bin/sumprod" || fail "the Debian package's program"
cmp <(gzip -dc "$work/deb/usr/share/man/man1/sumprod.1.gz") man/sumprod.1 ||
	fail "the compressed manual page is not man/sumprod.1"
lintian_clean "$deb" || fail "lintian finds fault with the Debian package"
run_dialogues -- "$work/deb/usr/bin/sumprod" || fail "the Debian package's program"

echo "== $packages/sumprod-$version-win64.zip"
cmake -E make_directory "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$OLDPWD/$packages/sumprod-$version-win64.zip")
files_are "$work/zip" sumprod.exe LICENSE.txt README.txt || fail "the zip"
for text in LICENSE.txt README.txt; do
	crlf_text "$work/zip/$text" || fail "the zip's $text"
done
grep -q "^sumprod $version for Windows" "$work/zip/README.txt" || fail "README.txt does not name version $version"
cmp "$work/zip/sumprod.exe" "$windows_exe" ||
	fail "the zip's sumprod.exe is not the executable the tests ran"
cmake -D OBJDUMP=x86_64-w64-mingw32-objdump -D WINDRES=x86_64-w64-mingw32-windres \
	-D VERSION="$version" -D EXE="$work/zip/sumprod.exe" -P tests/check_windows_exe.cmake
python3 tests/check_manifest.py "$work/zip/sumprod.exe" "$version"
export WINEPREFIX=$PWD/build/test/tests/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wine_started=true
tests/start-wine.sh wineserver wineboot "$work/wine-start.log"
run_dialogues --windows -- wine "$work/zip/sumprod.exe" || fail "the zip's program"

echo "== cmake --install build/release"
cmake --install build/release --prefix "$work/prefix" >/dev/null
files_are "$work/prefix" bin/sumprod share/man/man1/sumprod.1 share/doc/sumprod/LICENSE || fail "the install"
run_dialogues -- "$work/prefix/bin/sumprod" || fail "the installed program"

echo "== the release preset where no test library can be found"
cmake --preset release -B "$work/no-test-libraries" -D CMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
	>"$work/no-test-libraries.log" 2>&1 &&
	cmake --build "$work/no-test-libraries" >>"$work/no-test-libraries.log" 2>&1 ||
	{ cat "$work/no-test-libraries.log"; fail "the release preset needs the test libraries"; }

echo "== an edit of the manifest, which the next build must carry into the exe"
mkdir "$work/edited"
tar -c --exclude=./build --exclude=./.git . | tar -x -C "$work/edited"
(
	cd "$work/edited" && cmake --preset windows && cmake --build --preset windows &&
		sed -i 's|</description>|</description><!-- edited -->|' packaging/sumprod.manifest.in &&
		cmake --build --preset windows
) >"$work/edited.log" 2>&1 || { cat "$work/edited.log"; fail "the windows preset failed to build"; }
# Under build/windows, or under a configuration's folder in it.
edited_exe=$(find "$work/edited/build/windows" -maxdepth 2 -name sumprod.exe -print -quit)
grep -q -- '<!-- edited -->' "$edited_exe" ||
	fail "an edit of packaging/sumprod.manifest.in did not reach the exe at the next build"

echo "== a packager's own hardening flags, which the build must leave as they are"
# Given at a reconfigure, so that nothing from the first configure lingers,
# then taken away again, so that the defaults come back.
compile_flags() {
	cat "$work/flags/CMakeFiles/sumprod.dir/flags.make" "$work/flags/CMakeFiles/sumprod.dir/link.txt"
}
cmake -S . -B "$work/flags" -G "Unix Makefiles" -D CMAKE_BUILD_TYPE=Release -D BUILD_TESTING=OFF >/dev/null
cmake -S . -B "$work/flags" -D CMAKE_CXX_FLAGS="-O2 -D_FORTIFY_SOURCE=3 -fstack-protector-all -fcf-protection=branch" \
	-D CMAKE_EXE_LINKER_FLAGS="-Wl,-z,norelro -Wl,-z,lazy" >/dev/null
compile=$(compile_flags)
for added in _FORTIFY_SOURCE=2 -U_FORTIFY_SOURCE -fstack-protector-strong '-fcf-protection ' -z,relro -z,now; do
	! grep -qe "$added" <<<"$compile" || fail "the build adds $added to a packager's own flags: $compile"
done
cmake -S . -B "$work/flags" -D CMAKE_CXX_FLAGS= -D CMAKE_EXE_LINKER_FLAGS= >/dev/null
compile=$(compile_flags)
for default in _FORTIFY_SOURCE=2 -fstack-protector-strong '-fcf-protection ' -z,relro -z,now; do
	grep -qe "$default" <<<"$compile" || fail "without a packager's flags, the build lacks $default: $compile"
done

echo "== every optimised build type hardened"
for type in Release RelWithDebInfo MinSizeRel; do
	cmake -S . -B "$work/types/$type" -G "Unix Makefiles" -D CMAKE_BUILD_TYPE=$type -D BUILD_TESTING=OFF \
		-D CMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	command=$(python3 -c 'import json, sys
print(next(e["command"] for e in json.load(open(sys.argv[1])) if e["file"].endswith("src/main.cpp")))' \
		"$work/types/$type/compile_commands.json")
	hardening_flags "$command" || fail "a $type build is not hardened"
done

echo "== the packages built with Debian's flags, as packaging/README.md has it"
# In a subshell, so that the flags reach nothing else here.
(
	eval "$(dpkg-buildflags --export=sh)"
	export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
	cmake -S . -B "$work/distribution" -G "Unix Makefiles" -D CMAKE_BUILD_TYPE=None -D BUILD_TESTING=OFF &&
		cmake --build "$work/distribution" && (cd "$work/distribution" && cpack -G "TGZ;DEB") &&
		cmake --preset windows -B "$work/distribution-windows" && cmake --build "$work/distribution-windows"
) >"$work/distribution.log" 2>&1 || { cat "$work/distribution.log"; fail "the build with Debian's flags failed"; }
dpkg-deb -x "$work/distribution/sumprod_${version}_amd64.deb" "$work/distribution-deb"
hardened "$work/distribution-deb/usr/bin/sumprod" || fail "the program built with Debian's flags"
run_dialogues -- "$work/distribution-deb/usr/bin/sumprod" || fail "the program built with Debian's flags"

echo "check-release: all packages and the install are as expected"
