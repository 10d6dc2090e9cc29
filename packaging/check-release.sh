#!/usr/bin/env bash
# Checks what users get, as packaging/README.md lists: the files naming the
# version, the packages in build/packages and the programs inside them, and
# the Debian source package and build they came from. Run after the test,
# package and package-windows workflows. The verdicts are
# in checks/verdicts.sh, and their tests in checks/verdicts.bats.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck disable=SC1091 # checked on its own
. packaging/checks/verdicts.sh

fail() {
	printf 'check-release: %s\n' "$@" >&2
	exit 1
}
packages=build/packages
# Where the package workflow ran dpkg-buildpackage (packaging/cpack-dpkg.cmake).
debian_build=build/cpack/package/debian
windows_exe=build/test/tests/windows-program/sumprod.exe

# What the check needs, all named in one go, each with what makes it,
# before any tool has a chance to fail on it.
mapfile -t missing < <(missing_tools lintian:lintian hardening-check:devscripts dpkg-deb:dpkg \
	dpkg-buildflags:dpkg-dev dpkg-parsechangelog:dpkg-dev cmake:cmake python3:python3 wine:wine \
	wineserver:wine wineboot:wine x86_64-w64-mingw32-objdump:binutils-mingw-w64-x86-64 \
	x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 tar:tar gzip:gzip)
[[ -f build/release/CMakeCache.txt ]] ||
	missing+=("build/release, the release build: cmake --workflow --preset package")
# The test programs, wherever the generator put them (a multi-configuration
# one adds a folder for the configuration).
dialogue_tests=$(find build/test/tests -maxdepth 2 -type f -name dialogue_tests -perm -u+x -print -quit 2>/dev/null) || true
[[ -n $dialogue_tests ]] ||
	missing+=("the test programs under build/test/tests: cmake --workflow --preset test")
[[ -f $windows_exe && -d build/test/tests/wine-prefix ]] ||
	missing+=("the Windows executable the Wine tests ran, and their Wine prefix: cmake --workflow --preset test, where MinGW-w64 and Wine are installed")
if [[ -f build/release/CMakeCache.txt ]]; then
	version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/release/CMakeCache.txt)
	for package in "sumprod-$version-Linux.tar.gz" "sumprod_${version}_amd64.deb"; do
		[[ -f $packages/$package ]] || missing+=("$packages/$package: cmake --workflow --preset package")
	done
	[[ -f $packages/sumprod-$version-win64.zip ]] ||
		missing+=("$packages/sumprod-$version-win64.zip: cmake --workflow --preset package-windows")
	debian_cache=$(find "$debian_build/sumprod" -maxdepth 2 -path '*/obj-*/CMakeCache.txt' -print -quit 2>/dev/null) || true
	[[ -f $debian_build/sumprod_$version.dsc && -n $debian_cache ]] ||
		missing+=("the source package and the package build in $debian_build: cmake --workflow --preset package")
else
	missing+=("the packages in $packages: cmake --workflow --preset package, and cmake --workflow --preset package-windows")
fi
((${#missing[@]} == 0)) || fail "nothing is checked, since these are missing:" "${missing[@]/#/  }"

work=$(mktemp -d)
export TMPDIR=$work # for the verdicts' folders, and lintian's caches
# Never fails, so that the check's own verdict is the script's status: the
# Wine server started below quits by itself a minute after its last program.
wine_started=false
cleanup() {
	! $wine_started || wineserver -k 2>/dev/null || true
	rm -rf "$work" || true
}
trap cleanup EXIT

echo "== the version, in the sources and in build/release ($version)"
packaging/check-version.sh "$version" || fail "build/release is not the version the sources name"
echo "== $packages, which holds this version's packages and their checksums alone"
packages_folder "$packages" "$version" || fail "$packages is not as expected"
echo "== $packages/sumprod-$version-Linux.tar.gz"
tarball_right "$packages/sumprod-$version-Linux.tar.gz" "$version" "$dialogue_tests" ||
	fail "the tarball is not as expected"
echo "== the Debian source package, $debian_build/sumprod_$version.dsc"
licence_agrees debian/copyright LICENSE || fail "debian/copyright does not say what LICENSE says"
lintian_clean "$debian_build/sumprod_$version.dsc" || fail "the source package is not as expected"
echo "== the flags of its build, in $debian_cache"
hardened_build "$debian_cache" || fail "the Debian package was not built with every hardening flag"
echo "== $packages/sumprod_${version}_amd64.deb"
deb_right "$packages/sumprod_${version}_amd64.deb" "$dialogue_tests" ||
	fail "the Debian package is not as expected"
echo "== $packages/sumprod-$version-win64.zip"
export WINEPREFIX=$PWD/build/test/tests/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wine_started=true
tests/start-wine.sh wineserver wineboot "$work/wine-start.log"
zip_right "$PWD/$packages/sumprod-$version-win64.zip" "$windows_exe" "$version" "$dialogue_tests" "$PWD" ||
	fail "the zip is not as expected"

echo "check-release: all packages are as expected"
