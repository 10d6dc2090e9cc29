#!/usr/bin/env bash
# Checks what users get, as packaging/README.md lists: the files naming the
# version, the packages in build/packages and the programs inside them, an
# install from source, and builds with a packager's own flags. Run after the
# test, package and package-windows workflows.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
	printf 'check-release: %s\n' "$@" >&2
	exit 1
}
packages=build/packages
windows_exe=build/test/tests/windows-program/sumprod.exe

# What the checks need, all named in one go, each with what makes it,
# before any tool has a chance to fail on it.
missing=()
[[ -f build/release/CMakeCache.txt ]] ||
	missing+=("build/release, the release build: cmake --workflow --preset package")
# The test programs, wherever the generator put them (a multi-configuration
# one adds a folder for the configuration).
dialogue_tests=$(find build/test/tests -maxdepth 2 -type f -name dialogue_tests -perm -u+x -print -quit 2>/dev/null || true)
[[ -n $dialogue_tests ]] ||
	missing+=("the test programs under build/test/tests: cmake --workflow --preset test")
[[ -f $windows_exe && -d build/test/tests/wine-prefix ]] ||
	missing+=("the Windows executable the Wine tests ran, and their Wine prefix: cmake --workflow --preset test, where MinGW-w64 and Wine are installed")
if [[ -f build/release/CMakeCache.txt ]]; then
	version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/release/CMakeCache.txt)
	for package in sumprod-$version-Linux.tar.gz sumprod_${version}_amd64.deb; do
		[[ -f $packages/$package ]] || missing+=("$packages/$package: cmake --workflow --preset package")
	done
	[[ -f $packages/sumprod-$version-win64.zip ]] ||
		missing+=("$packages/sumprod-$version-win64.zip: cmake --workflow --preset package-windows")
else
	missing+=("the packages in $packages: cmake --workflow --preset package, and cmake --workflow --preset package-windows")
fi
((${#missing[@]} == 0)) || fail "nothing is checked, since these are missing:" "${missing[@]/#/  }"
maintainer=$(sed -n 's/^SUMPROD_MAINTAINER:[A-Z]*=//p' build/release/CMakeCache.txt)

work=$(mktemp -d)
# Never fails, so that the check's own verdict is the script's status: the
# Wine server started below quits by itself a minute after its last program.
wine_started=false
cleanup() {
	! $wine_started || wineserver -k 2>/dev/null || true
	rm -rf "$work" || true
}
trap cleanup EXIT

# The verdicts. Each returns non-zero, saying why, when it rejects what it
# is given; each is first shown a wrong input for each of its requirements
# alone (below), so that a verdict that would pass anything, or that has
# lost one requirement, cannot pass the packages.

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
		{ echo "$1 has lines that do not end in CR LF ($crlf_lines of $lines lines do, last byte$last_byte)"; return 1; }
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
# Debian's machine-readable copyright file, read by dpkg's own parser, which
# lintian does not use: a blank line inside the licence text, say, ends its
# paragraph. Every licence a Files paragraph names has its text, there or in
# a paragraph of its own.
copyright_readable() { # file
	perl -MDpkg::Control::HashCore -e '
		open(my $fh, "<", $ARGV[0]) or die "$ARGV[0]: $!\n";
		my ($paragraphs, %text, @named) = (0);
		while (1) {
			my $paragraph = Dpkg::Control::HashCore->new;
			last unless $paragraph->parse($fh, $ARGV[0]);
			$paragraphs++;
			next unless defined $paragraph->{License};
			my ($name, $text) = split /\n/, $paragraph->{License}, 2;
			push @named, $name if defined $paragraph->{Files};
			$text{$name} = 1 if defined $text && $text =~ /\S/;
		}
		die "$ARGV[0]: $paragraphs paragraphs, not 3\n" unless $paragraphs == 3;
		my @without = grep { !$text{$_} } @named;
		die "$ARGV[0]: no text for the licence that a Files paragraph names: @without\n" if @without;' \
		"$1"
}

# The guarantees, each a function of its subject, so that each is also
# shown a wrong subject whole, and not only through its verdicts.

# The build was configured for the version that the sources name.
build_version() { # build folder
	local version
	version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$1/CMakeCache.txt")
	[[ -n $version ]] || { echo "$1 names no version"; return 1; }
	packaging/check-version.sh "$version"
}
# The folder holds this version's packages and their checksums alone, and
# the checksums match.
package_files=("sumprod-$version-Linux.tar.gz" "sumprod-$version-Linux.tar.gz.sha256"
	"sumprod_${version}_amd64.deb" "sumprod_${version}_amd64.deb.sha256"
	"sumprod-$version-win64.zip" "sumprod-$version-win64.zip.sha256")
packages_folder() { # folder
	files_are "$1" "${package_files[@]}" || return 1
	checksums_match "$1" || { echo "a checksum in $1 does not match its package"; return 1; }
}
tarball_right() { # tarball
	local unpacked
	unpacked=$(mktemp -d "$work/tarball.XXXXXX")
	tar -xzf "$1" -C "$unpacked" || return 1
	files_are "$unpacked" "sumprod-$version-Linux/bin/sumprod" "sumprod-$version-Linux/share/man/man1/sumprod.1" \
		"sumprod-$version-Linux/share/doc/sumprod/LICENSE" || return 1
	run_dialogues -- "$unpacked/sumprod-$version-Linux/bin/sumprod" || { echo "the tarball's program failed the dialogue"; return 1; }
}
deb_right() { # package maintainer
	local unpacked field
	unpacked=$(mktemp -d "$work/deb.XXXXXX")
	dpkg-deb -x "$1" "$unpacked" || return 1
	files_are "$unpacked" usr/bin/sumprod usr/share/man/man1/sumprod.1.gz \
		usr/share/doc/sumprod/copyright usr/share/doc/sumprod/changelog.gz || return 1
	file "$unpacked/usr/bin/sumprod" | grep -q ', stripped' || { echo "/usr/bin/sumprod is not stripped"; return 1; }
	for field in 'Section: utils' 'Depends: libc6'; do
		dpkg-deb -f "$1" | grep -qF "$field" || { echo "the control file has no '$field'"; return 1; }
	done
	field=$(dpkg-deb -f "$1" Maintainer)
	[[ $field == "$2" ]] || { echo "the Maintainer field is '$field', not '$2'"; return 1; }
	cmp <(gzip -dc "$unpacked/usr/share/doc/sumprod/changelog.gz") packaging/changelog ||
		{ echo "the package's changelog is not packaging/changelog"; return 1; }
	copyright_readable "$unpacked/usr/share/doc/sumprod/copyright" || return 1
	hardened "$unpacked/usr/bin/sumprod" || return 1
	cmp <(gzip -dc "$unpacked/usr/share/man/man1/sumprod.1.gz") man/sumprod.1 ||
		{ echo "the compressed manual page is not man/sumprod.1"; return 1; }
	lintian_clean "$1" || return 1
	run_dialogues -- "$unpacked/usr/bin/sumprod" || { echo "the Debian package's program failed the dialogue"; return 1; }
}
zip_right() { # zip tested-exe
	local unpacked text
	unpacked=$(mktemp -d "$work/zip.XXXXXX")
	(cd "$unpacked" && cmake -E tar xf "$1") || return 1
	files_are "$unpacked" sumprod.exe LICENSE.txt README.txt || return 1
	for text in LICENSE.txt README.txt; do
		crlf_text "$unpacked/$text" || return 1
	done
	grep -q "^sumprod $version for Windows" "$unpacked/README.txt" ||
		{ echo "README.txt does not name version $version"; return 1; }
	cmp "$unpacked/sumprod.exe" "$2" || { echo "the zip's sumprod.exe is not the executable the tests ran, $2"; return 1; }
	cmake -D OBJDUMP=x86_64-w64-mingw32-objdump -D WINDRES=x86_64-w64-mingw32-windres \
		-D VERSION="$version" -D EXE="$unpacked/sumprod.exe" -P packaging/checks/windows_exe.cmake || return 1
	python3 packaging/checks/manifest.py "$unpacked/sumprod.exe" "$version" || return 1
	run_dialogues --windows -- wine "$unpacked/sumprod.exe" || { echo "the zip's program failed the dialogue"; return 1; }
}
# Two Debian packages, made by two maintainers, hold the same copyright
# file and changelog.
same_whoever_packages() { # package package
	local first second file
	first=$(mktemp -d "$work/deb.XXXXXX")
	second=$(mktemp -d "$work/deb.XXXXXX")
	dpkg-deb -x "$1" "$first" && dpkg-deb -x "$2" "$second" || return 1
	for file in copyright changelog.gz; do
		cmp "$first/usr/share/doc/sumprod/$file" "$second/usr/share/doc/sumprod/$file" ||
			{ echo "the Debian package's $file depends on who packages it"; return 1; }
	done
}
. packaging/check-rejects.sh

echo "== rejects() itself, shown a verdict that accepts anything and one that rejects for another reason"
if (rejects "anything" "a reason" sh -c 'echo a reason') >"$work/rejects.log" 2>&1; then
	cat "$work/rejects.log"
	fail "rejects() let a verdict that accepts anything through"
fi
if (rejects "another reason" "a reason" sh -c 'echo another; exit 1') >"$work/rejects.log" 2>&1; then
	cat "$work/rejects.log"
	fail "rejects() took a rejection for another reason"
fi

echo "== each verdict shown a wrong input for each requirement, made in $work/wrong"
wrong=$work/wrong
mkdir -p "$wrong/extra" "$wrong/missing"
touch "$wrong/extra/expected" "$wrong/extra/extra" "$wrong/missing/other"
rejects "the file lists (a file too many)" "> extra" files_are "$wrong/extra" expected
rejects "the file lists (a file missing)" "< expected" files_are "$wrong/missing" expected other
mkdir "$wrong/sums"
cp "$packages/sumprod-$version-Linux.tar.gz" "$packages/sumprod-$version-Linux.tar.gz.sha256" "$wrong/sums"
printf x >>"$wrong/sums/sumprod-$version-Linux.tar.gz"
rejects "the checksums" "FAILED" checksums_match "$wrong/sums"
# A program that calls a function the C library fortifies, with a buffer
# on the stack, built with each hardening feature left out in turn.
printf '#include <stdio.h>\nint main(int c, char **v) { char b[8]; sprintf(b, "%%s", v[c - 1]); return puts(b); }\n' \
	>"$wrong/unhardened.c"
while IFS='|' read -r lacking flags; do
	# shellcheck disable=SC2086 # the flags are words
	g++ $flags -o "$wrong/lacking" -x c "$wrong/unhardened.c"
	rejects "hardening-check's '$lacking'" "no '$lacking: yes'" hardened "$wrong/lacking"
done <<'LACKING'
Position Independent Executable|-O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong -no-pie -Wl,-z,relro -Wl,-z,now
Stack protected|-O2 -D_FORTIFY_SOURCE=2 -fno-stack-protector -fPIE -pie -Wl,-z,relro -Wl,-z,now
Fortify Source functions|-O2 -U_FORTIFY_SOURCE -fstack-protector-strong -fPIE -pie -Wl,-z,relro -Wl,-z,now
Read-only relocations|-O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fPIE -pie -Wl,-z,norelro -Wl,-z,now
Immediate binding|-O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fPIE -pie -Wl,-z,relro -Wl,-z,lazy
LACKING
# Packages that lintian finds fault with at one level each: an error (a
# wrong checksum in md5sums), a warning (an unknown section) and an info tag
# (a synopsis written as a sentence).
while IFS='|' read -r level file edit; do
	dpkg-deb --raw-extract "$packages/sumprod_${version}_amd64.deb" "$wrong/$level"
	sed -i "$edit" "$wrong/$level/DEBIAN/$file"
	dpkg-deb --root-owner-group -b "$wrong/$level" "$wrong/$level.deb" >/dev/null
	rejects "lintian's $level tags" "lintian reports" lintian_clean "$wrong/$level.deb"
done <<'FAULTS'
error|md5sums|s/^[0-9a-f]*  usr\/bin\/sumprod$/00000000000000000000000000000000  usr\/bin\/sumprod/
warning|control|s/^Section: .*/Section: sums/
info|control|s/^\(Description: .*[a-z]\)$/\1./
FAULTS
printf 'a line\r\nand one without CR\n' >"$wrong/lf.txt"
printf 'a line\r\nand a last one without a line end' >"$wrong/unended.txt"
: >"$wrong/empty.txt"
for text in lf unended empty; do
	rejects "CR LF line ends ($text)" "do not end in CR LF" crlf_text "$wrong/$text.txt"
done
# Programs that fail one dialogue case each, and pass the others: the
# program behind a relay that adds a byte to the output for one input only,
# and one that holds every prompt back until the input has ended.
cat >"$wrong/relay.py" <<'PYTHON'
import os, select, subprocess, sys
wrong_for, command = sys.argv[1], sys.argv[2:]
if wrong_for == "prompts":  # nothing is written before the input ends
    sys.exit(subprocess.run(command, input=sys.stdin.buffer.read()).returncode)
child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
typed, input_open = b"", True
while True:
    ready = select.select([child.stdout] + ([sys.stdin] if input_open else []), [], [])[0]
    if sys.stdin in ready:
        chunk = os.read(0, 65536)
        typed += chunk
        try:
            child.stdin.write(chunk) if chunk else child.stdin.close()
        except BrokenPipeError:
            pass
        input_open = bool(chunk)
    if child.stdout in ready:
        chunk = os.read(child.stdout.fileno(), 65536)
        if not chunk:
            break
        os.write(1, chunk)
while input_open and (chunk := os.read(0, 65536)):
    typed += chunk
status = child.wait()
if typed == wrong_for.encode().decode("unicode_escape").encode("latin-1"):
    os.write(1, b"x")
sys.exit(status)
PYTHON
release_program=$(find build/release -maxdepth 2 -type f -name sumprod -perm -u+x -print -quit)
while IFS='|' read -r wrong_for failed; do
	rejects "the dialogue ($failed)" "FAILED  ] $failed" \
		run_dialogues -- python3 "$wrong/relay.py" "$wrong_for" "$release_program"
done <<'CASES'
3\n4\n|Cases/Dialogue.WritesExactOutputAndStatus/two_lines
2147483647\n1\n|Cases/Dialogue.WritesExactOutputAndStatus/sum_wraps_past_the_maximum
12abc\n|Cases/Dialogue.WritesExactOutputAndStatus/letters_after_first_entry
prompts|PromptDriver.GetsEachPromptBeforeItAnswers
CASES
all_flags="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fcf-protection -fPIE"
for lacking in $all_flags; do
	rejects "the hardening flags ($lacking)" "no $lacking" hardening_flags "g++ -O2 ${all_flags/$lacking/} -c src/main.cpp"
done
rejects "the hardening flags (-O2)" "not optimised" hardening_flags "g++ -O0 $all_flags -c src/main.cpp"
# The Files paragraph's licence only, not the paragraph with its text.
sed '0,/^License: Expat$/s//License: MIT/' build/release/debian/copyright >"$wrong/copyright-mit"
grep -qx 'License: MIT' "$wrong/copyright-mit"
rejects "a copyright file (an unknown licence)" "no text for the licence that a Files paragraph names: MIT" \
	copyright_readable "$wrong/copyright-mit"
sed 's/^ \.$//' build/release/debian/copyright >"$wrong/copyright-blank"
rejects "a copyright file (a blank line)" "syntax error" copyright_readable "$wrong/copyright-blank"

echo "== each guarantee shown a wrong subject whole"
mkdir "$wrong/build-0"
echo 'CMAKE_PROJECT_VERSION:STATIC=0.0.0' >"$wrong/build-0/CMakeCache.txt"
rejects "a build configured for another version" "the build was configured for version 0.0.0" \
	build_version "$wrong/build-0"
# Each made of this version's files alone, whatever else build/packages holds.
for folder in packages-extra packages-sums; do
	mkdir "$wrong/$folder" && (cd "$packages" && cp "${package_files[@]}" "$wrong/$folder")
done
touch "$wrong/packages-extra/sumprod_0.9_amd64.deb"
rejects "build/packages (another version's package)" "> sumprod_0.9_amd64.deb" packages_folder "$wrong/packages-extra"
printf x >>"$wrong/packages-sums/sumprod-$version-win64.zip"
rejects "build/packages (a changed package)" "does not match its package" packages_folder "$wrong/packages-sums"
# Packages of a program that gets the sum wrong, made as the real ones are.
mkdir "$wrong/wrong-sum"
tar -c --exclude=./build --exclude=./.git . | tar -x -C "$wrong/wrong-sum"
sed -i 's/bits1 + bits2/bits1 - bits2/' "$wrong/wrong-sum/src/main.cpp"
grep -q 'bits1 - bits2' "$wrong/wrong-sum/src/main.cpp" || fail "no sum to get wrong in src/main.cpp"
(
	cd "$wrong/wrong-sum" && cmake --preset release -D SUMPROD_MAINTAINER="$maintainer" &&
		cmake --build --preset release && cpack --preset package
) >"$wrong/wrong-sum.log" 2>&1 || { cat "$wrong/wrong-sum.log"; fail "the packages of a wrong program could not be made"; }
rejects "a tarball whose program gets the sum wrong" "the tarball's program failed the dialogue" \
	tarball_right "$wrong/wrong-sum/$packages/sumprod-$version-Linux.tar.gz"
rejects "a Debian package whose program gets the sum wrong" "the Debian package's program failed the dialogue" \
	deb_right "$wrong/wrong-sum/$packages/sumprod_${version}_amd64.deb" "$maintainer"
rejects "a Debian package with another maintainer" "not 'Another <another@example.org>'" \
	deb_right "$packages/sumprod_${version}_amd64.deb" "Another <another@example.org>"
rejects "a Debian package with a wrong checksum" "lintian reports" deb_right "$wrong/error.deb" "$maintainer"
dpkg-deb --raw-extract "$packages/sumprod_${version}_amd64.deb" "$wrong/changelog"
echo "  * An extra line." | gzip -9n >"$wrong/changelog/usr/share/doc/sumprod/changelog.gz"
dpkg-deb --root-owner-group -b "$wrong/changelog" "$wrong/changelog.deb" >/dev/null
rejects "a Debian package with another changelog" "the package's changelog is not packaging/changelog" \
	deb_right "$wrong/changelog.deb" "$maintainer"
rejects "two packagers' changelogs that differ" "changelog.gz depends on who packages it" \
	same_whoever_packages "$packages/sumprod_${version}_amd64.deb" "$wrong/changelog.deb"
dpkg-deb --raw-extract "$packages/sumprod_${version}_amd64.deb" "$wrong/contact"
sed -i "s/^Upstream-Contact: .*/Upstream-Contact: Another <another@example.org>/" \
	"$wrong/contact/usr/share/doc/sumprod/copyright"
dpkg-deb --root-owner-group -b "$wrong/contact" "$wrong/contact.deb" >/dev/null
rejects "two packagers' copyright files that differ" "copyright depends on who packages it" \
	same_whoever_packages "$packages/sumprod_${version}_amd64.deb" "$wrong/contact.deb"
cp "$windows_exe" "$wrong/other.exe"
printf x >>"$wrong/other.exe"
rejects "a zip whose exe is not the tested one" "is not the executable the tests ran" \
	zip_right "$PWD/$packages/sumprod-$version-win64.zip" "$wrong/other.exe"
# A release whose packaged files change afterwards, uncommitted and then
# committed, and the next entry opened by dch, in a clone of this tree's
# history, where there is one, judged by this tree's check-version.sh.
if [[ -d .git ]]; then
	git clone -q . "$wrong/clone"
	cp packaging/check-version.sh "$wrong/clone/packaging/"
	in_clone() {
		git -C "$wrong/clone" -c user.name=sumprod -c user.email=sumprod@localhost "$@"
	}
	sed -i '1s/UNRELEASED/stable/' "$wrong/clone/packaging/changelog"
	in_clone commit -q -a --allow-empty -m "a release, as check-version sees one"
	echo '// changed after the release' >>"$wrong/clone/src/main.cpp"
	rejects "a release's unchanged files (a change not committed)" "have changed since: src/main.cpp" \
		"$wrong/clone/packaging/check-version.sh"
	in_clone commit -q -a -m "a change after the release"
	rejects "a release's unchanged files (a change committed)" "have changed since: src/main.cpp" \
		"$wrong/clone/packaging/check-version.sh"
	(cd "$wrong/clone" && DEBFULLNAME="A Maintainer" DEBEMAIL=maintainer@example.org \
		dch -c packaging/changelog -i "The next version.")
	rejects "files that name an older version than the changelog" $'CMakeLists.txt\nman/sumprod.1' \
		"$wrong/clone/packaging/check-version.sh"
fi

echo "== the version, in the sources and in build/release"
build_version build/release || fail "build/release is not the version the sources name"
echo "== $packages, which holds the packages and their checksums alone"
packages_folder "$packages" || fail "$packages is not as expected"
echo "== $packages/sumprod-$version-Linux.tar.gz"
tarball_right "$packages/sumprod-$version-Linux.tar.gz" || fail "the tarball is not as expected"
echo "== $packages/sumprod_${version}_amd64.deb, from the maintainer $maintainer"
deb_right "$packages/sumprod_${version}_amd64.deb" "$maintainer" || fail "the Debian package is not as expected"
echo "== $packages/sumprod-$version-win64.zip"
export WINEPREFIX=$PWD/build/test/tests/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wine_started=true
tests/start-wine.sh wineserver wineboot "$work/wine-start.log"
zip_right "$PWD/$packages/sumprod-$version-win64.zip" "$windows_exe" || fail "the zip is not as expected"

echo "== cmake --install build/release"
cmake --install build/release --prefix "$work/prefix" >/dev/null
files_are "$work/prefix" bin/sumprod share/man/man1/sumprod.1 share/doc/sumprod/LICENSE || fail "the install"
run_dialogues -- "$work/prefix/bin/sumprod" || fail "the installed program"

echo "== the release preset where no test library can be found"
if ! { cmake --preset release -B "$work/no-test-libraries" -D CMAKE_DISABLE_FIND_PACKAGE_GTest=ON &&
	cmake --build "$work/no-test-libraries"; } >"$work/no-test-libraries.log" 2>&1; then
	cat "$work/no-test-libraries.log"
	fail "the release preset needs the test libraries"
fi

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

echo "== the packages built with Debian's flags and another maintainer, as packaging/README.md has it"
another="Another Packager <another@example.org>"
[[ $maintainer != "$another" ]] || another="Yet Another Packager <yet-another@example.org>"
# In a subshell, so that the flags reach nothing else here.
(
	eval "$(dpkg-buildflags --export=sh)"
	# shellcheck disable=SC2153 # CPPFLAGS comes from dpkg-buildflags, above
	export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
	cmake -S . -B "$work/distribution" -G "Unix Makefiles" -D CMAKE_BUILD_TYPE=None -D BUILD_TESTING=OFF \
		-D SUMPROD_MAINTAINER="$another" &&
		cmake --build "$work/distribution" && (cd "$work/distribution" && cpack -G "TGZ;DEB") &&
		cmake --preset windows -B "$work/distribution-windows" && cmake --build "$work/distribution-windows"
) >"$work/distribution.log" 2>&1 || { cat "$work/distribution.log"; fail "the build with Debian's flags failed"; }
distribution_deb=$work/distribution/sumprod_${version}_amd64.deb
deb_right "$distribution_deb" "$another" || fail "the Debian package built with Debian's flags is not as expected"
same_whoever_packages "$packages/sumprod_${version}_amd64.deb" "$distribution_deb" ||
	fail "the Debian package's contents depend on who packages it ($maintainer, $another)"

echo "check-release: all packages and the install are as expected"
