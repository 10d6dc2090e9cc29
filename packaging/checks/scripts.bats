#!/usr/bin/env bats
# The release checks' own decisions, before any verdict: check-version.sh
# on trees in each state a maintainer can leave them in, and what
# check-release.sh and check-reproducible.sh say where a tool or a build is
# missing. Each case works in a repository of its own, made from the
# sources with their changelog's top entry open, whatever state the tree's
# is in, and builds the state it needs from there. Cases are named "script: what", so that mutate.sh can run a
# script's own. CTest runs this file with SUMPROD_SOURCE_DIR, the sources.

# shellcheck disable=SC2154 # what common.bash sets, and bats' run
load common

setup_file() {
	export SOURCE=$SUMPROD_SOURCE_DIR
	# A repository of the sources alone, with one commit.
	export TEMPLATE=$BATS_FILE_TMPDIR/template
	mkdir "$TEMPLATE"
	tar -c --exclude=./build --exclude=./.git -C "$SOURCE" . | tar -x -C "$TEMPLATE"
	# The known state: the top entry open (a released one becomes open again).
	sed -i '1s/) [a-z][a-z-]*;/) UNRELEASED;/' "$TEMPLATE/debian/changelog"
	git -C "$TEMPLATE" init -q
	git -C "$TEMPLATE" add -A
	git -C "$TEMPLATE" commit -q -m "the sources"
	export VERSION
	VERSION=$(dpkg-parsechangelog -l "$TEMPLATE/debian/changelog" -S Version)
}

setup() {
	cp -a "$TEMPLATE" "$BATS_TEST_TMPDIR/tree"
	cd "$BATS_TEST_TMPDIR/tree" || return
	export DEBFULLNAME="A Maintainer" DEBEMAIL=maintainer@example.org
}

# The top entry released, dated today, with the manual page's date to match.
release() { # [distribution]
	dch -r -D "${1:-stable}" "" 2>/dev/null
	sed -i "s/^\.Dd .*/.Dd $(LC_ALL=C date '+%B %-d, %Y')/" man/sumprod.1
}
# The next entry, and the other files following it.
open_next() { # version
	dch -v "$1" "The next version." 2>/dev/null
	sed -i "s/^  VERSION .*/  VERSION $1/" CMakeLists.txt
	sed -i "s/^\.Os sumprod .*/.Os sumprod $1/" man/sumprod.1
}

@test "check-version.sh: accepts the sources with their top entry open" {
	run packaging/check-version.sh "$VERSION"
	accepted
}
@test "check-version.sh: says an open entry is to be released with dch -r" {
	open_next 9.0.0
	run packaging/check-version.sh
	[[ $status -eq 0 && $output == *"9.0.0 is open"*"dch -r"* ]]
}
@test "check-version.sh: rejects a build configured for another version" {
	run packaging/check-version.sh 0.0.0
	rejected_for "the build was configured for version 0.0.0"
}
@test "check-version.sh: rejects project() behind the changelog" {
	dch -v 9.0.0 "The next version." 2>/dev/null
	run packaging/check-version.sh
	rejected_for "CMakeLists.txt: project() says VERSION $VERSION: make it VERSION 9.0.0" "man/sumprod.1: the footer"
}
@test "check-version.sh: rejects a manual page newer than the rest" {
	sed -i "s/^\.Os sumprod .*/.Os sumprod 9.0.0/" man/sumprod.1
	run packaging/check-version.sh
	rejected_for "debian/changelog begins with version $VERSION: open an entry for 9.0.0" \
		"CMakeLists.txt: project() says VERSION $VERSION"
}
@test "check-version.sh: rejects a Debian revision" {
	dch -v 9.0.0-1 "A revision." 2>/dev/null
	run packaging/check-version.sh
	rejected_for "holds upstream versions only" "dch -v 9.0.0"
}
@test "check-version.sh: rejects a release whose manual page has another date" {
	release
	sed -i "s/^\.Dd .*/.Dd January 1, 2000/" man/sumprod.1
	run packaging/check-version.sh
	rejected_for "man/sumprod.1: the date is '.Dd January 1, 2000'"
}
@test "check-version.sh: accepts a release committed, and says the next opens with dch -i" {
	release
	git commit -q -a -m "the release"
	run packaging/check-version.sh
	[[ $status -eq 0 && $output == *"dch -i"*"unchanged since"* ]]
}
@test "check-version.sh: rejects a release changed afterwards, not committed" {
	release
	git commit -q -a -m "the release"
	echo '// changed after the release' >>src/main.cpp
	run packaging/check-version.sh
	rejected_for "have changed since: src/main.cpp"
}
@test "check-version.sh: rejects a release changed afterwards, committed" {
	release
	git commit -q -a -m "the release"
	echo '// changed after the release' >>src/main.cpp
	git commit -q -a -m "a change"
	run packaging/check-version.sh
	rejected_for "have changed since: src/main.cpp"
}
@test "check-version.sh: rejects a manual page changed after the release" {
	release
	git commit -q -a -m "the release"
	echo '.\" a comment' >>man/sumprod.1
	run packaging/check-version.sh
	rejected_for "have changed since: man/sumprod.1"
}
@test "check-version.sh: rejects debian/rules changed after the release" {
	release
	git commit -q -a -m "the release"
	echo '# changed after the release' >>debian/rules
	run packaging/check-version.sh
	rejected_for "have changed since: debian/rules"
}
@test "check-version.sh: rejects a release to unstable changed afterwards" {
	release unstable
	git commit -q -a -m "the release"
	echo '// changed after the release' >>src/main.cpp
	git commit -q -a -m "a change"
	run packaging/check-version.sh
	rejected_for "have changed since: src/main.cpp"
}
@test "check-version.sh: rejects changes hidden behind a fix of the release line" {
	release
	sed -i '1s/urgency=medium/urgency=mediun/' debian/changelog
	git commit -q -a -m "the release, with a typo"
	echo '// changed after the release' >>src/main.cpp
	git commit -q -a -m "a change"
	sed -i '1s/urgency=mediun/urgency=medium/' debian/changelog
	git commit -q -a -m "the typo fixed"
	run packaging/check-version.sh
	rejected_for "src/main.cpp"
}
@test "check-version.sh: rejects the next entry opened with the other files behind" {
	release
	git commit -q -a -m "the release"
	dch -i "The next version." 2>/dev/null
	run packaging/check-version.sh
	rejected_for "CMakeLists.txt" "man/sumprod.1"
}

# What the checks need, named before anything is checked: here no build.

@test "check-release.sh: names what is missing and checks nothing" {
	run packaging/check-release.sh
	rejected_for "nothing is checked" "build/release, the release build: cmake --workflow --preset package" \
		"the test programs under build/test/tests: cmake --workflow --preset test" \
		"the packages in build/packages: cmake --workflow --preset package, and cmake --workflow --preset package-windows"
}
@test "check-release.sh: names a missing lintian with its package" {
	PATH=$(path_without lintian) run packaging/check-release.sh
	rejected_for "nothing is checked" "lintian: apt-get install lintian"
}
@test "check-release.sh: names a missing hardening-check with its package" {
	PATH=$(path_without hardening-check) run packaging/check-release.sh
	rejected_for "nothing is checked" "hardening-check: apt-get install devscripts"
}
@test "check-reproducible.sh: names what is missing and checks nothing" {
	run packaging/check-reproducible.sh
	rejected_for "nothing is checked" "build/release and its packages: cmake --workflow --preset package"
}
@test "check-reproducible.sh: names a missing strip-nondeterminism and debrepro with their packages" {
	PATH=$(PATH=$(path_without debrepro) path_without strip-nondeterminism) run packaging/check-reproducible.sh
	rejected_for "nothing is checked" "strip-nondeterminism: apt-get install strip-nondeterminism" \
		"debrepro: apt-get install devscripts"
}
@test "check-reproducible.sh: names a missing reprotest with its package" {
	PATH=$(path_without reprotest) run packaging/check-reproducible.sh
	rejected_for "nothing is checked" "reprotest: apt-get install reprotest"
}
@test "check-release.sh: names the packages missing beside a configured build" {
	cmake --preset release >/dev/null
	run packaging/check-release.sh
	rejected_for "nothing is checked" "build/packages/sumprod-$VERSION-Linux.tar.gz: cmake --workflow --preset package" \
		"build/packages/sumprod_${VERSION}_amd64.deb: cmake --workflow --preset package" \
		"build/packages/sumprod-$VERSION-win64.zip: cmake --workflow --preset package-windows" \
		"the Windows executable the Wine tests ran" \
		"the source package and the package build in build/cpack/package/debian: cmake --workflow --preset package"
}
@test "check-release.sh: names the Wine prefix missing beside the Windows executable, and the reverse" {
	mkdir -p build/test/tests/windows-program
	touch build/test/tests/windows-program/sumprod.exe
	run packaging/check-release.sh
	rejected_for "the Windows executable the Wine tests ran, and their Wine prefix"
	rm build/test/tests/windows-program/sumprod.exe
	mkdir build/test/tests/wine-prefix
	run packaging/check-release.sh
	rejected_for "the Windows executable the Wine tests ran, and their Wine prefix"
}
@test "check-release.sh: names the package build missing beside its source package, and the reverse" {
	cmake --preset release >/dev/null
	mkdir -p build/cpack/package/debian/sumprod/obj-x86_64-linux-gnu
	touch "build/cpack/package/debian/sumprod_$VERSION.dsc"
	run packaging/check-release.sh
	rejected_for "the source package and the package build in build/cpack/package/debian"
	rm "build/cpack/package/debian/sumprod_$VERSION.dsc"
	touch build/cpack/package/debian/sumprod/obj-x86_64-linux-gnu/CMakeCache.txt
	run packaging/check-release.sh
	rejected_for "the source package and the package build in build/cpack/package/debian"
}
@test "check-reproducible.sh: names the packages missing beside configured builds" {
	cmake --preset release >/dev/null
	run packaging/check-reproducible.sh
	rejected_for "nothing is checked" "build/packages/sumprod_${VERSION}_amd64.deb: cmake --workflow --preset package" \
		"build/windows and its zip: cmake --workflow --preset package-windows"
	cmake --preset windows >/dev/null
	run packaging/check-reproducible.sh
	rejected_for "build/packages/sumprod-$VERSION-win64.zip: cmake --workflow --preset package-windows"
}
