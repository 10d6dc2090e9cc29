#!/usr/bin/env bats
# The release checks' verdicts (verdicts.sh), but for the Debian package's
# (debian.bats), each shown what it must accept and, one case for each of
# its requirements, a subject wrong in that alone, which it must reject for
# that reason. A verdict that cannot run its tool says so and is no
# rejection. Cases are named "verdict: what", so that mutate.sh can run a
# verdict's own. common.bash says what CTest gives them.

# shellcheck disable=SC2154 # what common.bash sets, and bats' run
load common

setup_file() {
	subjects
}

# files_are

@test "files_are: accepts exactly the files" {
	mkdir -p a/b && touch a/b/c a/d
	run files_are a b/c d
	accepted
}
@test "files_are: rejects a file too many" {
	mkdir a && touch a/expected a/extra
	run files_are a expected
	rejected_for "> extra"
}
@test "files_are: rejects a file missing" {
	mkdir a && touch a/other
	run files_are a expected other
	rejected_for "< expected"
}
@test "files_are: rejects a folder left empty" {
	mkdir -p a/_CPack_Packages && touch a/expected
	run files_are a expected
	rejected_for "> _CPack_Packages"
}

# checksums_match

@test "checksums_match: accepts the packages" {
	cp "$TARBALL" "$TARBALL.sha256" .
	run checksums_match .
	accepted
}
@test "checksums_match: rejects a checksum whose package is gone" {
	cp "$TARBALL" "$TARBALL.sha256" .
	rm "${TARBALL##*/}"
	run checksums_match .
	rejected_for "does not match"
}
@test "checksums_match: rejects a changed package" {
	cp "$TARBALL" "$TARBALL.sha256" .
	printf x >>"${TARBALL##*/}"
	run checksums_match .
	rejected_for "does not match"
}

# crlf_text

@test "crlf_text: accepts CR LF lines" {
	printf 'a line\r\n\r\nthe last\r\n' >text
	run crlf_text text
	accepted
}
@test "crlf_text: rejects a line without CR" {
	printf 'a line\r\nand one without CR\n' >text
	run crlf_text text
	rejected_for "do not end in CR LF"
}
@test "crlf_text: rejects a CR inside a line, not at its end" {
	printf 'a line\r\nand\ra line without CR at its end\n' >text
	run crlf_text text
	rejected_for "do not end in CR LF"
}
@test "crlf_text: rejects a last line without an end" {
	printf 'a line\r\nand a last one without a line end' >text
	run crlf_text text
	rejected_for "do not end in CR LF"
}
@test "crlf_text: rejects an empty file" {
	: >text
	run crlf_text text
	rejected_for "do not end in CR LF"
}

# dialogues

@test "dialogues: accepts the program" {
	run dialogues "$SUMPROD_DIALOGUE_TESTS" -- "$SUMPROD_PROGRAM"
	accepted
}
# The program behind a relay that gets the one case wrong.
dialogue_fault() { # input-it-gets-wrong case-that-fails
	run dialogues "$SUMPROD_DIALOGUE_TESTS" -- python3 "$FIXTURES/relay.py" "$1" "$SUMPROD_PROGRAM"
	rejected_for "FAILED  ] $2"
}
@test "dialogues: rejects a program that fails two_lines" {
	dialogue_fault '3\n4\n' Cases/Dialogue.WritesExactOutputAndStatus/two_lines
}
@test "dialogues: rejects a program that fails sum_wraps_past_the_maximum" {
	dialogue_fault '2147483647\n1\n' Cases/Dialogue.WritesExactOutputAndStatus/sum_wraps_past_the_maximum
}
@test "dialogues: rejects a program that fails letters_after_first_entry" {
	dialogue_fault '12abc\n' Cases/Dialogue.WritesExactOutputAndStatus/letters_after_first_entry
}
@test "dialogues: rejects a program that holds its prompts back" {
	dialogue_fault prompts PromptDriver.GetsEachPromptBeforeItAnswers
}
@test "dialogues: rejects a run where not every case ran" {
	printf '#!/bin/sh\necho "[  PASSED  ] 3 tests."\n' >three-cases && chmod +x three-cases
	run dialogues ./three-cases -- "$SUMPROD_PROGRAM"
	rejected_for "not every dialogue case ran"
}

# hardening_flags

@test "hardening_flags: accepts an optimised, hardened compile" {
	run hardening_flags "g++ -O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fcf-protection -fPIE -c x.cpp"
	accepted
}
flags_without() { # flag
	local all='-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fcf-protection -fPIE'
	run hardening_flags "g++ -O2 ${all/$1/} -c x.cpp"
	rejected_for "no $1"
}
@test "hardening_flags: rejects a compile without fortification" { flags_without -D_FORTIFY_SOURCE=2; }
@test "hardening_flags: rejects a compile without a stack protector" { flags_without -fstack-protector-strong; }
@test "hardening_flags: rejects a compile without control-flow protection" { flags_without -fcf-protection; }
@test "hardening_flags: rejects a compile without PIE" { flags_without -fPIE; }
@test "hardening_flags: rejects an unoptimised compile" {
	run hardening_flags "g++ -O0 -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fcf-protection -fPIE -c x.cpp"
	rejected_for "not optimised"
}

# same_file

@test "same_file: accepts the same bytes" {
	echo same >a && echo same >b
	run same_file a b "a"
	accepted
}
@test "same_file: rejects other bytes" {
	echo same >a && echo other >b
	run same_file a b "the thing"
	rejected_for "the thing is not b"
}

# packages_folder

# This version's six files, the zip's made up.
six_files() { # folder
	mkdir "$1"
	cp "$TARBALL" "$TARBALL.sha256" "$DEB" "$DEB.sha256" "$1"
	echo zip >"$1/sumprod-$VERSION-win64.zip"
	(cd "$1" && sha256sum "sumprod-$VERSION-win64.zip" >"sumprod-$VERSION-win64.zip.sha256")
}
@test "packages_folder: accepts this version's packages and checksums" {
	six_files packages
	run packages_folder packages "$VERSION"
	accepted
}
@test "packages_folder: rejects another version's package" {
	six_files packages
	touch packages/sumprod_0.9_amd64.deb
	run packages_folder packages "$VERSION"
	rejected_for "> sumprod_0.9_amd64.deb"
}
@test "packages_folder: rejects a version that begins with this one's" {
	six_files packages
	touch "packages/sumprod_${VERSION}0_amd64.deb"
	run packages_folder packages "$VERSION"
	rejected_for "> sumprod_${VERSION}0_amd64.deb"
}
@test "packages_folder: rejects CPack's old work folder" {
	six_files packages
	mkdir -p packages/_CPack_Packages/Linux
	run packages_folder packages "$VERSION"
	rejected_for "> _CPack_Packages/Linux"
}
@test "packages_folder: rejects a changed package" {
	six_files packages
	printf x >>"packages/sumprod-$VERSION-win64.zip"
	run packages_folder packages "$VERSION"
	rejected_for "does not match its package"
}

# tarball_right

# The tarball unpacked, changed by the command, and packed again.
changed_tarball() { # command...
	mkdir unpacked
	tar -xzf "$TARBALL" -C unpacked
	(cd "unpacked/sumprod-$VERSION-Linux" && "$@")
	tar -czf wrong.tar.gz -C unpacked .
}
@test "tarball_right: accepts the tarball" {
	run tarball_right "$TARBALL" "$VERSION" "$SUMPROD_DIALOGUE_TESTS"
	accepted
}
@test "tarball_right: rejects a file too many" {
	changed_tarball touch share/doc/sumprod/README
	run tarball_right wrong.tar.gz "$VERSION" "$SUMPROD_DIALOGUE_TESTS"
	rejected_for "> sumprod-$VERSION-Linux/share/doc/sumprod/README"
}
@test "tarball_right: rejects another version's folder" {
	run tarball_right "$TARBALL" 0.9 "$SUMPROD_DIALOGUE_TESTS"
	rejected_for "< sumprod-0.9-Linux/bin/sumprod"
}
@test "tarball_right: rejects a program that gets the sum wrong" {
	changed_tarball cp "$WRONG_SUM" bin/sumprod
	run tarball_right wrong.tar.gz "$VERSION" "$SUMPROD_DIALOGUE_TESTS"
	rejected_for "the tarball's program failed the dialogue"
}
@test "tarball_right: rejects a file that is not a tarball" {
	echo text >not.tar.gz
	run tarball_right not.tar.gz "$VERSION" "$SUMPROD_DIALOGUE_TESTS"
	rejected_for "not in gzip format"
}

# zip_right, with the Windows executable the Wine tests ran.

zip_right_of() { # zip
	run zip_right "$PWD/$1" "$SUMPROD_WINDOWS_EXE" "$VERSION" "$SUMPROD_DIALOGUE_TESTS" "$SOURCE"
}
@test "zip_right: accepts the exe the tests ran, with its texts" {
	needs_windows_exe
	right_zip zip && zip_of zip
	zip_right_of zip.zip
	accepted
}
@test "zip_right: rejects a file too many" {
	needs_windows_exe
	right_zip zip && touch zip/sumprod.pdb && zip_of zip
	zip_right_of zip.zip
	rejected_for "> sumprod.pdb"
}
@test "zip_right: rejects a text without CR LF" {
	needs_windows_exe
	right_zip zip && cp "$SOURCE/LICENSE" zip/LICENSE.txt && zip_of zip
	zip_right_of zip.zip
	rejected_for "LICENSE.txt has lines that do not end in CR LF"
}
@test "zip_right: rejects a readme without CR LF" {
	needs_windows_exe
	right_zip zip && printf 'sumprod %s for Windows (x86-64)\n' "$VERSION" >zip/README.txt && zip_of zip
	zip_right_of zip.zip
	rejected_for "README.txt has lines that do not end in CR LF"
}
@test "zip_right: rejects a readme of another version" {
	needs_windows_exe
	right_zip zip && printf 'sumprod 0.9 for Windows (x86-64)\r\n' >zip/README.txt && zip_of zip
	zip_right_of zip.zip
	rejected_for "README.txt does not name version $VERSION"
}
@test "zip_right: rejects an exe that is not the one tested" {
	needs_windows_exe
	right_zip zip && printf x >>zip/sumprod.exe && zip_of zip
	zip_right_of zip.zip
	rejected_for "the zip's sumprod.exe is not"
}
# An exe changed in place, and taken as the one tested too, so that the
# comparison passes and what follows judges it.
changed_exe_zip() { # perl-substitution
	right_zip zip
	perl -0777 -pi -e "$1" zip/sumprod.exe
	! cmp -s zip/sumprod.exe "$SUMPROD_WINDOWS_EXE"
	zip_of zip
	run zip_right "$PWD/zip.zip" "$PWD/zip/sumprod.exe" "$VERSION" "$SUMPROD_DIALOGUE_TESTS" "$SOURCE"
}
@test "zip_right: rejects a file that is not a zip" {
	needs_windows_exe
	echo text >not.zip
	zip_right_of not.zip
	rejected_for "Unrecognized archive format"
}
@test "zip_right: rejects an exe with debug sections" {
	needs_windows_exe
	right_zip zip
	printf 'int main(void) { return 0; }\n' >plain.c
	x86_64-w64-mingw32-gcc -static -o zip/sumprod.exe plain.c
	zip_of zip
	run zip_right "$PWD/zip.zip" "$PWD/zip/sumprod.exe" "$VERSION" "$SUMPROD_DIALOGUE_TESTS" "$SOURCE"
	rejected_for "not stripped"
}
@test "zip_right: rejects an exe whose manifest asks for another level" {
	needs_windows_exe
	changed_exe_zip 's/"asInvoker"/"asInvokex"/'
	rejected_for "asInvokex"
}
@test "zip_right: rejects an exe whose manifest asks for UI access" {
	needs_windows_exe
	changed_exe_zip 's/uiAccess="false"/uiAccess="true" /'
	rejected_for "uiAccess='true'"
}
@test "zip_right: rejects an exe whose version resource has no product version" {
	needs_windows_exe
	# VS_FIXEDFILEINFO: after its signature and structure version, the file
	# version and then the product version, each two 32-bit words.
	# shellcheck disable=SC2016 # $1 is perl's
	changed_exe_zip 's/(\xbd\x04\xef\xfe.{12}).{8}/$1\0\0\0\0\0\0\0\0/s'
	rejected_for "no version resource with PRODUCTVERSION"
}
@test "zip_right: rejects an exe that imports CreateProcess" {
	needs_windows_exe
	right_zip zip
	printf '#include <windows.h>\nint main(void) { STARTUPINFOA s = {0}; PROCESS_INFORMATION p;\n%s\n}\n' \
		'return !CreateProcessA(0, "cmd", 0, 0, 0, 0, 0, 0, &s, &p);' >starts.c
	x86_64-w64-mingw32-gcc -s -Wl,--dynamicbase,--high-entropy-va,--nxcompat -o zip/sumprod.exe starts.c
	zip_of zip
	run zip_right "$PWD/zip.zip" "$PWD/zip/sumprod.exe" "$VERSION" "$SUMPROD_DIALOGUE_TESTS" "$SOURCE"
	rejected_for "imports CreateProcessA, which starts another program"
}
@test "zip_right: rejects a program that gets the product wrong" {
	needs_windows_exe
	changed_exe_zip 's/Multi of SUM = %d/Multi of SUM = %x/'
	rejected_for "the zip's program failed the dialogue"
}

# same_packages

@test "same_packages: accepts the same six files" {
	six_files first && cp -a first second
	run same_packages first second
	accepted
}
@test "same_packages: rejects a file that differs" {
	six_files first && cp -a first second
	printf x >>"second/sumprod-$VERSION-win64.zip"
	run same_packages first second
	rejected_for "sumprod-$VERSION-win64.zip differs when built again"
}
@test "same_packages: rejects a tarball whose entries carry the builder's user" {
	six_files first && cp -a first second
	mkdir tree && tar -xzf "$TARBALL" -C tree
	tar -c --sort=name --owner=nobody --group=nogroup --mtime=@0 -C tree . | gzip -9n >"second/${TARBALL##*/}"
	run same_packages first second
	rejected_for "${TARBALL##*/} differs when built again"
}
@test "same_packages: rejects a file missing" {
	six_files first && cp -a first second
	rm "second/sumprod-$VERSION-win64.zip.sha256"
	run same_packages first second
	rejected_for "second holds other files"
}
@test "same_packages: rejects fewer than six files" {
	six_files first && rm first/*.zip* && cp -a first second
	run same_packages first second
	rejected_for "expected three packages and their checksums"
}

# stamped

@test "stamped: accepts the time every entry carries" {
	time=$(dpkg-parsechangelog -l "$SOURCE/debian/changelog" -S Timestamp)
	run stamped "$time" "$TARBALL"
	accepted
}
@test "stamped: rejects a tarball of another time" {
	run stamped 1 "$TARBALL"
	rejected_for "not 1"
}
@test "stamped: rejects a tarball with one entry of another time" {
	mkdir tree && tar -xzf "$TARBALL" -C tree
	touch -d @1 "tree/sumprod-$VERSION-Linux/bin/sumprod"
	tar -czf other.tar.gz -C tree .
	run stamped "$(dpkg-parsechangelog -l "$SOURCE/debian/changelog" -S Timestamp)" other.tar.gz
	rejected_for "carry the times"
}

# fuse_usable, as a user who cannot open /dev/fuse

@test "fuse_usable: not where /dev/fuse cannot be opened" {
	[[ $EUID -eq 0 && -c /dev/fuse ]] || skip "needs root, to run as nobody"
	# shellcheck disable=SC2016 # expanded by the bash it is given to
	run runuser -u nobody -- bash -c '. "$0" && fuse_usable' "${SUMPROD_VERDICTS:-$SOURCE/packaging/checks/verdicts.sh}"
	[[ $status -ne 0 ]]
}

# reprotest_same: a build that differs only under a variation reprotest
# makes (the umask written into a package), not one that reads the clock.

# Each in a tree of its own, away from reprotest's own folders.
umask_build='mkdir -p build/packages && umask >build/packages/umask'
@test "reprotest_same: accepts a build that no variation changes" {
	mkdir tree
	run reprotest_same tree +all,-user_group,-fileordering 'mkdir -p build/packages && echo same >build/packages/same' same
	accepted
}
@test "reprotest_same: rejects a build that writes the umask it had" {
	mkdir tree
	run reprotest_same tree -all "$umask_build" umask
	accepted
	run reprotest_same tree +all,-user_group,-fileordering "$umask_build" umask
	rejected_for "reprotest finds the builds of tree differ"
}
@test "reprotest_same: no verdict on a build that fails" {
	mkdir tree
	run reprotest_same tree -all 'exit 3'
	[[ $status -eq 2 && $output == *"cannot judge: reprotest failed"* ]]
}
@test "reprotest_same: no verdict on builds that leave other files than those named" {
	mkdir tree
	# A file fewer, then a file more.
	run reprotest_same tree -all 'mkdir -p build/packages && echo same >build/packages/same' same other
	[[ $status -eq 2 && $output == *"cannot judge: reprotest compared build/packages/{same}, not {other same}"* ]]
	run reprotest_same tree -all 'mkdir -p build/packages && echo a >build/packages/same && echo b >build/packages/other' same
	[[ $status -eq 2 && $output == *"cannot judge: reprotest compared build/packages/{other same}, not {same}"* ]]
}
@test "reprotest_same: cannot judge without reprotest" {
	PATH=$(path_without reprotest) run reprotest_same . -all true
	cannot_judge reprotest
}
