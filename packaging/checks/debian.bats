#!/usr/bin/env bats
# The Debian package's verdicts (verdicts.sh), as verdicts.bats has the
# others: lintian's, whose tags stand for the verdicts of ours they
# replaced, the stack protector's, and the package's own.

# shellcheck disable=SC2154 # what common.bash sets, and bats' run
load common

setup_file() {
	subjects
}

# stack_protected

@test "stack_protected: accepts the packaged program" {
	program_with sumprod "${all_hardening[@]}"
	run stack_protected sumprod
	accepted
}
@test "stack_protected: rejects a program without a stack protector" {
	gcc -O2 -D_FORTIFY_SOURCE=2 -fno-stack-protector -fPIE -pie -o lacking "$FIXTURES/unhardened.c"
	run stack_protected lacking
	rejected_for "no 'Stack protected: yes'"
}
@test "stack_protected: cannot judge without hardening-check" {
	PATH=$(path_without hardening-check) run stack_protected "$SUMPROD_PROGRAM"
	cannot_judge hardening-check
}

# lintian_clean: every tag, at each level; and the faults that no verdict
# of ours looks for, since lintian's tags find them.

@test "lintian_clean: accepts the Debian package" {
	run lintian_clean "$DEB"
	accepted
}
@test "lintian_clean: cannot judge without lintian" {
	PATH=$(path_without lintian) run lintian_clean "$DEB"
	cannot_judge lintian
}
# A change to one file of the package, packed without new md5sums, so that
# a change there stands.
lintian_fault() { # file sed-script tag
	unpack_deb wrong
	sed -i "$2" "wrong/$1"
	dpkg-deb --root-owner-group -b wrong wrong.deb >/dev/null
	run lintian_clean wrong.deb
	rejected_for "$3"
}
@test "lintian_clean: rejects a wrong checksum (error)" {
	lintian_fault DEBIAN/md5sums 's/usr\/bin\/sumprod/usr\/bin\/sumprod2/' md5sums-lists-nonexistent-file
}
@test "lintian_clean: rejects an unknown section (warning)" {
	lintian_fault DEBIAN/control 's/^Section: .*/Section: sums/' unknown-section
}
@test "lintian_clean: rejects a synopsis written as a sentence (info)" {
	lintian_fault DEBIAN/control 's/^\(Description: .*[a-z]\)$/\1./' synopsis-is-a-sentence
}
@test "lintian_clean: rejects a package without Depends" {
	lintian_fault DEBIAN/control '/^Depends:/d' undeclared-elf-prerequisites
}
@test "lintian_clean: rejects a package without Section" {
	lintian_fault DEBIAN/control '/^Section:/d' recommended-field
}
# The packaged program built again with flags that undo one protection.
program_fault() { # tag flag...
	local tag=$1
	shift
	unpack_deb wrong
	program_with wrong/usr/bin/sumprod "${all_hardening[@]}" "$@"
	pack_deb wrong
	run lintian_clean wrong.deb
	rejected_for "$tag"
}
@test "lintian_clean: rejects an unstripped program" {
	unpack_deb wrong
	g++ -std=c++20 -O2 "${all_hardening[@]}" -o wrong/usr/bin/sumprod "$SOURCE/src/main.cpp"
	pack_deb wrong
	run lintian_clean wrong.deb
	rejected_for unstripped-binary-or-object
}
@test "lintian_clean: rejects a program without PIE" { program_fault hardening-no-pie -fno-PIE -no-pie; }
@test "lintian_clean: rejects a program without RELRO" { program_fault hardening-no-relro -Wl,-z,norelro; }
@test "lintian_clean: rejects a program bound lazily" { program_fault hardening-no-bindnow -Wl,-z,lazy; }
@test "lintian_clean: rejects a program not fortified" { program_fault hardening-no-fortify-functions -U_FORTIFY_SOURCE; }

# deb_right: what lintian does not judge, and lintian's verdict itself.

deb_right_of() { # package [maintainer]
	run deb_right "$1" "${2:-$MAINTAINER}" "$SOURCE/packaging/changelog" "$SOURCE/man/sumprod.1" \
		"$SUMPROD_DIALOGUE_TESTS"
}
@test "deb_right: accepts the Debian package" {
	deb_right_of "$DEB"
	accepted
}
@test "deb_right: rejects a file missing" {
	unpack_deb wrong
	rm wrong/usr/share/doc/sumprod/changelog.gz
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "< usr/share/doc/sumprod/changelog.gz"
}
@test "deb_right: rejects a file that is not a package" {
	echo text >not.deb
	deb_right_of not.deb
	rejected_for "not a Debian format archive"
}
@test "deb_right: rejects a changelog that is not compressed" {
	unpack_deb wrong
	cp "$SOURCE/packaging/changelog" wrong/usr/share/doc/sumprod/changelog.gz
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "not in gzip format"
}
@test "deb_right: rejects a manual page that is not compressed" {
	unpack_deb wrong
	cp "$SOURCE/man/sumprod.1" wrong/usr/share/man/man1/sumprod.1.gz
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "not in gzip format"
}
@test "deb_right: rejects another maintainer than the packager's" {
	deb_right_of "$DEB" "Another <another@example.org>"
	rejected_for "not 'Another <another@example.org>'"
}
@test "deb_right: rejects another changelog" {
	unpack_deb wrong
	echo "  * An extra line." | gzip -9n >wrong/usr/share/doc/sumprod/changelog.gz
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "the package's changelog is not"
}
@test "deb_right: rejects another manual page" {
	unpack_deb wrong
	echo ".Dd January 1, 2000" | gzip -9n >wrong/usr/share/man/man1/sumprod.1.gz
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "the package's manual page is not"
}
@test "deb_right: rejects a copyright file dpkg cannot read" {
	unpack_deb wrong
	sed -i 's/^ \.$//' wrong/usr/share/doc/sumprod/copyright
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "syntax error"
}
@test "deb_right: rejects a program without a stack protector" {
	unpack_deb wrong
	program_with wrong/usr/bin/sumprod "${all_hardening[@]}" -fno-stack-protector
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "no 'Stack protected: yes'"
}
@test "deb_right: rejects what lintian reports" {
	unpack_deb wrong
	sed -i 's/^Section: .*/Section: sums/' wrong/DEBIAN/control
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "unknown-section"
}
@test "deb_right: rejects a program that gets the sum wrong" {
	unpack_deb wrong
	cp "$WRONG_SUM" wrong/usr/bin/sumprod
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "the Debian package's program failed the dialogue"
}
