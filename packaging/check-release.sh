#!/usr/bin/env bash
# Checks what users get, as packaging/README.md lists: the files naming the
# version, the packages in build/packages and the programs inside them, and
# the packages built with a distribution's flags by another maintainer. Run
# after the test, package and package-windows workflows. The verdicts are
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
windows_exe=build/test/tests/windows-program/sumprod.exe

# What the check needs, all named in one go, each with what makes it,
# before any tool has a chance to fail on it.
mapfile -t missing < <(missing_tools lintian:lintian hardening-check:devscripts dpkg-deb:dpkg \
	dpkg-buildflags:dpkg-dev dpkg-parsechangelog:dpkg-dev perl:perl python3:python3 wine:wine \
	wineserver:wine x86_64-w64-mingw32-objdump:binutils-mingw-w64-x86-64 gzip:gzip)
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
else
	missing+=("the packages in $packages: cmake --workflow --preset package, and cmake --workflow --preset package-windows")
fi
((${#missing[@]} == 0)) || fail "nothing is checked, since these are missing:" "${missing[@]/#/  }"
# The maintainer the packager chose, from the build, not from the package.
maintainer=$(sed -n 's/^SUMPROD_MAINTAINER:[A-Z]*=//p' build/release/CMakeCache.txt)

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
packaging/check-version.sh "$version" || fail "build/release is not the version the sources name"  # not mutated: judged on the real packages, as script/test runs this check
echo "== $packages, which holds this version's packages and their checksums alone"
packages_folder "$packages" "$version" || fail "$packages is not as expected"  # not mutated: judged on the real packages, as script/test runs this check
echo "== $packages/sumprod-$version-Linux.tar.gz"
tarball_right "$packages/sumprod-$version-Linux.tar.gz" "$version" "$dialogue_tests" ||
	fail "the tarball is not as expected"  # not mutated: judged on the real packages, as script/test runs this check
echo "== $packages/sumprod_${version}_amd64.deb, from the maintainer $maintainer"
deb_right "$packages/sumprod_${version}_amd64.deb" "$maintainer" packaging/changelog man/sumprod.1 \
	"$dialogue_tests" || fail "the Debian package is not as expected"  # not mutated: judged on the real packages, as script/test runs this check
echo "== $packages/sumprod-$version-win64.zip"
export WINEPREFIX=$PWD/build/test/tests/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wine_started=true
tests/start-wine.sh wineserver wineboot "$work/wine-start.log"
zip_right "$PWD/$packages/sumprod-$version-win64.zip" "$windows_exe" "$version" "$dialogue_tests" "$PWD" ||
	fail "the zip is not as expected"  # not mutated: judged on the real packages, as script/test runs this check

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
		cmake --build "$work/distribution" && (cd "$work/distribution" && cpack -G "TGZ;DEB")
) >"$work/distribution.log" 2>&1 || {
	cat "$work/distribution.log"
	fail "the build with Debian's flags failed"  # not mutated: judged on the real packages, as script/test runs this check
}
distribution_deb=$work/distribution/sumprod_${version}_amd64.deb
deb_right "$distribution_deb" "$another" packaging/changelog man/sumprod.1 "$dialogue_tests" ||
	fail "the Debian package built with Debian's flags is not as expected"  # not mutated: judged on the real packages, as script/test runs this check
same_whoever_packages "$packages/sumprod_${version}_amd64.deb" "$distribution_deb" ||
	fail "the Debian package's contents depend on who packages it ($maintainer, $another)"  # not mutated: judged on the real packages, as script/test runs this check

echo "check-release: all packages are as expected"
