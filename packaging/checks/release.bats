#!/usr/bin/env bats
# check-release.sh as a whole, on a tree laid out as the workflows leave
# it: the test build's programs, a release build of this version, and the
# packages that checks.packages made, with a zip of the exe the Wine tests
# ran. First as it is, then wrong for one call site of the script at a
# time, so that a call that judges a subject against itself, or no longer
# judges it, is seen: each case asks for the verdict's reason and for the
# script's own failure at that call. Cases are named "check-release.sh: ...", so that
# mutate.sh runs them with the script's own. common.bash says what CTest
# gives them; SUMPROD_BUILD_DIR is the test build.

# shellcheck disable=SC2154 # what common.bash sets, and bats' run
load common

setup_file() {
	subjects
	[[ -n ${SUMPROD_WINDOWS_EXE:-} ]] || return 0
	export TEMPLATE=$BATS_FILE_TMPDIR/template
	mkdir -p "$TEMPLATE"
	tar -c --exclude=./build --exclude=./.git -C "$SOURCE" . | tar -x -C "$TEMPLATE"
	cd "$TEMPLATE" || return
	# The test build's programs, and a Wine prefix of this suite's own, which
	# check-release.sh may start and stop while the Wine tests run.
	mkdir -p build/test/tests/windows-program build/release build/packages build/cpack/package
	cp "$SUMPROD_DIALOGUE_TESTS" build/test/tests/
	cp "$SUMPROD_WINDOWS_EXE" build/test/tests/windows-program/
	ln -s "$BATS_FILE_TMPDIR/wine-prefix" build/test/tests/wine-prefix
	mkdir "$BATS_FILE_TMPDIR/wine-prefix"
	printf 'CMAKE_PROJECT_VERSION:STATIC=%s\n' "$VERSION" >build/release/CMakeCache.txt
	cp "$TARBALL" "$DEB" build/packages/
	right_zip "$BATS_FILE_TMPDIR/sumprod-$VERSION-win64"
	zip_of "$BATS_FILE_TMPDIR/sumprod-$VERSION-win64"
	mv "$BATS_FILE_TMPDIR/sumprod-$VERSION-win64.zip" build/packages/
	checksums build/packages
	cp -a "$SUMPROD_PACKAGES/debian" build/cpack/package/
}

setup() {
	needs_windows_exe
	cp -a "$TEMPLATE" "$BATS_TEST_TMPDIR/tree"
	cd "$BATS_TEST_TMPDIR/tree" || return
}

# The suite's Wine prefix made, for the cases that reach the zip: tried
# once more where Wine fails to make it, as the tests' runs are, so that
# check-release.sh only has to start its server.
wine_ready() {
	local prefix=$BATS_FILE_TMPDIR/wine-prefix attempt
	[[ ! -f $prefix/system.reg ]] || return 0
	for attempt in first second; do
		if WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
			"$SOURCE/tests/start-wine.sh" wineserver wineboot "$BATS_FILE_TMPDIR/wine-start.log" >/dev/null; then
			WINEPREFIX=$prefix wineserver -k
			return 0
		fi
		echo "the $attempt try to make the suite's Wine prefix failed: $(cat "$BATS_FILE_TMPDIR/wine-start.log")"
		rm -rf "${prefix:?}" && mkdir "$prefix"
	done
	return 1
}

# A .sha256 file for each package, as CPack writes them.
checksums() { # folder
	(cd "$1" && for package in *.tar.gz *.deb *.zip; do
		sha256sum "$package" >"$package.sha256"
	done)
}

@test "check-release.sh: accepts the packages as the workflows make them" {
	wine_ready
	run packaging/check-release.sh
	accepted
}
@test "check-release.sh: rejects a build configured for another version than the sources" {
	sed -i 's/=.*/=0.0.9/' build/release/CMakeCache.txt
	(cd build/packages && for file in *; do mv "$file" "${file//$VERSION/0.0.9}"; done)
	mv "build/cpack/package/debian/sumprod_$VERSION.dsc" build/cpack/package/debian/sumprod_0.0.9.dsc
	run packaging/check-release.sh
	rejected_for "the build was configured for version 0.0.9" \
		"check-release: build/release is not the version the sources name"
}
@test "check-release.sh: rejects a packages folder with another file" {
	touch build/packages/sumprod_0.0.9_amd64.deb
	run packaging/check-release.sh
	rejected_for "> sumprod_0.0.9_amd64.deb" "check-release: build/packages is not as expected"
}
@test "check-release.sh: rejects a tarball whose program gets the sum wrong" {
	mkdir unpacked
	tar -xzf "$TARBALL" -C unpacked
	cp "$WRONG_SUM" "unpacked/sumprod-$VERSION-Linux/bin/sumprod"
	tar -czf "build/packages/${TARBALL##*/}" -C unpacked .
	checksums build/packages
	run packaging/check-release.sh
	rejected_for "the tarball's program failed the dialogue" "check-release: the tarball is not as expected"
}
@test "check-release.sh: rejects a copyright file that disagrees with LICENSE" {
	sed -i 's/free of charge/for a fee/' debian/copyright
	run packaging/check-release.sh
	rejected_for "the licence text in debian/copyright is not LICENSE's" \
		"check-release: debian/copyright does not say what LICENSE says"
}
@test "check-release.sh: rejects a source package that lintian reports" {
	(cd build/cpack/package/debian && rm "sumprod_$VERSION.dsc" "sumprod_$VERSION.tar.xz" &&
		dpkg-source --extract "$DSC" source >/dev/null && sed -i '/^Standards-Version:/d' source/debian/control &&
		dpkg-source --build source >/dev/null)
	run packaging/check-release.sh
	rejected_for "required-field" "check-release: the source package is not as expected"
}
@test "check-release.sh: rejects a package built without immediate binding" {
	sed -i 's/ -Wl,-z,now//' build/cpack/package/debian/sumprod/obj-*/CMakeCache.txt
	run packaging/check-release.sh
	rejected_for "the package was built without -Wl,-z,now" \
		"check-release: the Debian package was not built with every hardening flag"
}
@test "check-release.sh: rejects a Debian package whose program gets the sum wrong" {
	unpack_deb wrong
	cp "$WRONG_SUM" wrong/usr/bin/sumprod
	pack_deb wrong
	mv wrong.deb "build/packages/${DEB##*/}"
	checksums build/packages
	run packaging/check-release.sh
	rejected_for "the Debian package's program failed the dialogue" \
		"check-release: the Debian package is not as expected"
}
@test "check-release.sh: rejects a zip that holds another exe than the one the tests ran" {
	wine_ready
	right_zip zip
	printf x >>zip/sumprod.exe
	zip_of zip
	mv zip.zip "build/packages/sumprod-$VERSION-win64.zip"
	checksums build/packages
	run packaging/check-release.sh
	rejected_for "the zip's sumprod.exe is not" "check-release: the zip is not as expected"
}
