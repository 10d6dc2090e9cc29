#!/usr/bin/env bats
# The Debian package's verdicts (verdicts.sh), as verdicts.bats has the
# others: lintian's on the package and the source package, the stack
# protector's, the hardening flags of the package build, debian/copyright's
# agreement with LICENSE, debrepro's, and the package's own.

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
@test "lintian_clean: rejects a run of lintian that fails without a word" {
	mkdir bin
	printf '#!/bin/sh\nexit 1\n' >bin/lintian && chmod +x bin/lintian
	PATH=$PWD/bin:$PATH run lintian_clean "$DEB"
	rejected_for "lintian reports for $DEB (status 1)"
}
@test "lintian_clean: accepts the source package" {
	run lintian_clean "$DSC"
	accepted
}
# The source package made again with a change to one of its files.
source_fault() { # file sed-script tag
	dpkg-source --extract "$DSC" tree >/dev/null
	sed -i "$2" "tree/$1"
	dpkg-source --build tree >/dev/null
	run lintian_clean "sumprod_$VERSION.dsc"
	rejected_for "$3"
}
@test "lintian_clean: rejects a source package whose copyright has a blank line in the licence" {
	source_fault debian/copyright 's/^ \.$//' syntax-error-in-dep5-copyright
}
@test "lintian_clean: rejects a source package whose copyright names a licence without its text" {
	source_fault debian/copyright '0,/^License: Expat$/s//License: MIT/' missing-license-paragraph-in-dep5-copyright
}
@test "lintian_clean: rejects what lintian reports only when pedantic" {
	source_fault debian/rules '1s/$/ /' "P: sumprod source: trailing-whitespace"
}
@test "lintian_clean: rejects a package with the licence in its documentation too" {
	unpack_deb wrong
	cp "$SOURCE/LICENSE" wrong/usr/share/doc/sumprod/
	pack_deb wrong
	run lintian_clean wrong.deb
	rejected_for extra-license-file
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

deb_right_of() { # package
	run deb_right "$1" "$SUMPROD_DIALOGUE_TESTS"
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
@test "deb_right: rejects a program without a stack protector" {
	unpack_deb wrong
	program_with wrong/usr/bin/sumprod "${all_hardening[@]}" -fno-stack-protector
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "no 'Stack protected: yes'"
}
@test "deb_right: rejects what lintian reports" {
	unpack_deb wrong
	program_with wrong/usr/bin/sumprod "${all_hardening[@]}" -Wl,-z,lazy
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "hardening-no-bindnow"
}
@test "deb_right: rejects a program that gets the sum wrong" {
	unpack_deb wrong
	cp "$WRONG_SUM" wrong/usr/bin/sumprod
	pack_deb wrong
	deb_right_of wrong.deb
	rejected_for "the Debian package's program failed the dialogue"
}

# licence_agrees: debian/copyright and LICENSE, one a copy of the other.

@test "licence_agrees: accepts the sources' copyright file and licence" {
	run licence_agrees "$SOURCE/debian/copyright" "$SOURCE/LICENSE"
	accepted
}
@test "licence_agrees: rejects a licence text changed in LICENSE alone" {
	sed 's/free of charge/for a fee/' "$SOURCE/LICENSE" >LICENSE
	run licence_agrees "$SOURCE/debian/copyright" LICENSE
	rejected_for "the licence text in $SOURCE/debian/copyright is not LICENSE's"
}
@test "licence_agrees: rejects a licence text without its last line" {
	sed '$d' "$SOURCE/debian/copyright" >copyright
	run licence_agrees copyright "$SOURCE/LICENSE"
	rejected_for "the licence text in copyright is not"
}
@test "licence_agrees: rejects another holder" {
	sed 's/^Copyright (c) 2026 /Copyright (c) 2027 /' "$SOURCE/LICENSE" >LICENSE
	run licence_agrees "$SOURCE/debian/copyright" LICENSE
	rejected_for "names the holder '2026 the sumprod authors', but LICENSE '2027 the sumprod authors'"
}

@test "licence_agrees: rejects a licence and a copyright file that name no holder" {
	grep -v '^Copyright (c) ' "$SOURCE/LICENSE" >LICENSE
	grep -v '^Copyright: ' "$SOURCE/debian/copyright" >copyright
	run licence_agrees copyright LICENSE
	rejected_for "names the holder '', but LICENSE ''"
}
@test "licence_agrees: rejects a licence and a copyright file that hold no licence text" {
	sed -n '1,/^Copyright (c) /p' "$SOURCE/LICENSE" >LICENSE
	sed '/^License: Expat$/,$d' "$SOURCE/debian/copyright" >copyright
	run licence_agrees copyright LICENSE
	rejected_for "the licence text in copyright is not LICENSE's"
}

# hardened_build: the flags a package build gave CMake, from its cache.

# A cache with the given flags, as a package build leaves them.
cache_with() { # compile-flags linker-flags
	printf 'CMAKE_CXX_FLAGS:STRING=%s\nCMAKE_EXE_LINKER_FLAGS:STRING=%s\n' "$1" "$2" >CMakeCache.txt
}
@test "hardened_build: accepts the package build's flags" {
	run hardened_build "$(find "$SUMPROD_PACKAGES/debian/sumprod" -maxdepth 2 -path '*/obj-*/CMakeCache.txt')"
	accepted
}
@test "hardened_build: rejects a build without immediate binding" {
	cache_with "-O2 -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2" "-Wl,-z,relro"
	run hardened_build CMakeCache.txt
	rejected_for "built without -Wl,-z,now, which dpkg-buildflags gives with hardening=+all"
}
@test "hardened_build: rejects a build without fortification or a stack protector" {
	cache_with "-O2 -Wformat -Werror=format-security" "-Wl,-z,relro -Wl,-z,now"
	run hardened_build CMakeCache.txt
	rejected_for "-D_FORTIFY_SOURCE=2" "-fstack-protector-strong"
}
@test "hardened_build: rejects debian/rules without its hardening line, naming what is missing" {
	dpkg-source --extract "$DSC" tree >/dev/null
	sed -i '/^export DEB_BUILD_MAINT_OPTIONS/d' tree/debian/rules
	(cd tree && DEB_BUILD_OPTIONS=nocheck debian/rules override_dh_auto_configure >configure.log 2>&1)
	run hardened_build tree/obj-*/CMakeCache.txt
	rejected_for "built without -Wl,-z,now" "debian/rules must export DEB_BUILD_MAINT_OPTIONS = hardening=+all"
}
# debian/rules asks for the program's tests in the package build but for
# nocheck, when their build dependencies may be missing.
@test "debian/rules: builds the tests, but not with nocheck" {
	dpkg-source --extract "$DSC" tree >/dev/null
	(cd tree && debian/rules override_dh_auto_configure >configure.log 2>&1)
	grep -q '^BUILD_TESTING:BOOL=ON$' tree/obj-*/CMakeCache.txt || {
		grep BUILD_TESTING tree/obj-*/CMakeCache.txt
		return 1
	}
	rm -rf tree/obj-*
	(cd tree && DEB_BUILD_OPTIONS="parallel=2 nocheck" debian/rules override_dh_auto_configure >configure.log 2>&1)
	grep -q '^BUILD_TESTING:BOOL=OFF$' tree/obj-*/CMakeCache.txt || {
		grep BUILD_TESTING tree/obj-*/CMakeCache.txt
		return 1
	}
}
@test "hardened_build: cannot judge without dpkg-buildflags" {
	cache_with "" ""
	PATH=$(path_without dpkg-buildflags) run hardened_build CMakeCache.txt
	cannot_judge dpkg-buildflags
}

# debrepro_same, on a small package that records the time zone of its
# build where asked, which debrepro varies.

zone_recorder() { # folder
	cp -r "$FIXTURES/zone-recorder" "$1"
}
# The fixture's package, built once in a tree of its own.
zone_recorder_package() {
	mkdir built && zone_recorder built/zone-recorder
	(cd built/zone-recorder && dpkg-buildpackage -b -us -uc >../build.log 2>&1)
}
@test "debrepro_same: accepts a package that no variation changes, built the same elsewhere" {
	zone_recorder_package
	zone_recorder tree
	run debrepro_same tree built/zone-recorder_1.0_all.deb filesystem-ordering
	accepted
}
@test "debrepro_same: rejects a package that records its build's time zone" {
	zone_recorder_package
	zone_recorder tree
	touch tree/record-zone
	run debrepro_same tree built/zone-recorder_1.0_all.deb filesystem-ordering
	rejected_for "debrepro finds the builds of tree differ"
}
@test "debrepro_same: rejects a package that is not the one the tree gives" {
	zone_recorder_package
	zone_recorder tree
	sed -i 's/echo same/echo other/' tree/debian/rules
	run debrepro_same tree built/zone-recorder_1.0_all.deb filesystem-ordering
	rejected_for "built/zone-recorder_1.0_all.deb is not the package that dpkg-buildpackage makes of tree"
}
@test "debrepro_same: no verdict on a build that fails" {
	zone_recorder_package
	zone_recorder tree
	printf '\noverride_dh_auto_build:\n\tfalse\n' >>tree/debian/rules
	run debrepro_same tree built/zone-recorder_1.0_all.deb filesystem-ordering
	[[ $status -eq 2 && $output == *"cannot judge: debrepro failed"* ]]
}
@test "debrepro_same: cannot judge without debrepro" {
	PATH=$(path_without debrepro) run debrepro_same . "$DEB"
	cannot_judge debrepro
}
