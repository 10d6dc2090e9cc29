#!/usr/bin/env bash
# Builds the packages of this tree twice, the second time in other
# conditions, and fails if any byte differs: the Debian package with
# debrepro, the tarball and the zip with reprotest. Needs no earlier build.
#   packaging/check-reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# What the builds and their comparison need, each with its Debian package.
missing=()
for tool in debrepro:devscripts faketime:faketime reprotest:reprotest diffoscope:diffoscope-minimal \
	dpkg-buildpackage:dpkg-dev dh:debhelper strip-nondeterminism:strip-nondeterminism cmake:cmake \
	x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix git:git disorderfs:disorderfs; do
	command -v "${tool%:*}" >/dev/null || missing+=("${tool%:*} (Debian package ${tool#*:})")
done
if ((${#missing[@]})); then
	printf 'check-reproducible: %s is missing\n' "${missing[@]}" >&2
	exit 1
fi

work=$(mktemp -d)
# The work folder is kept, for the log and what differs. A tool that fails
# for another reason than a difference between the builds is no fault of
# the packages: the first error in its log says why.
fail() { # log message
	echo "check-reproducible: $2: see $1" >&2
	exit 1
}
failed() { # log tool
	local first
	first=$(grep -m 1 -E '^E: |[Ee]rror: |: No such file or directory|: not found|\*\*\* ' "$1" || tail -n 1 "$1")
	fail "$1" "$2 failed before it could compare the builds, first with: $first"
}

# The sources as a source archive holds them: those committed, with the
# changes not committed yet, or, without a history of their own, the tree.
mkdir "$work/sumprod"
if [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$PWD" ]]; then
	git update-index -q --refresh >/dev/null || true
	stash=$(git -c user.name=sumprod -c user.email=sumprod@localhost stash create)
	git archive "${stash:-HEAD}" | tar -x -C "$work/sumprod"
else
	tar -c --exclude=./build . | tar -x -C "$work/sumprod"
fi

echo "check-reproducible: reprotest does not vary the user and group, which needs users set aside for it"
vary=+all,-user_group
skip=()
if ! { : <>/dev/fuse; } 2>/dev/null; then
	echo "check-reproducible: FUSE is not usable here, so the order of files is not varied"
	vary=$vary,-fileordering
	skip=(--skip filesystem-ordering)
fi

# Without the program's tests, which ran in the package workflow and some
# of which cannot pass under faketime.
echo "== debrepro on the Debian package"
if ! (cd "$work/sumprod" && TMPDIR=$work DEB_BUILD_OPTIONS=nocheck debrepro "${skip[@]}") \
	>"$work/debrepro.log" 2>&1; then
	grep -q '^E: package is not reproducible' "$work/debrepro.log" || failed "$work/debrepro.log" debrepro
	fail "$work/debrepro.log" "debrepro finds the Debian package not reproducible"
fi

echo "== reprotest ($vary) on the tarball and the zip"
build='cmake --preset release && cmake --build --preset release && cpack --preset package -G TGZ &&
	cmake --preset windows && cmake --build --preset windows && cpack --preset package-windows'
(cd "$work/sumprod" && TMPDIR=$work reprotest --vary="$vary" "$build" 'build/packages/*') \
	>"$work/reprotest.log" 2>&1 || case $? in
	1) fail "$work/reprotest.log" "reprotest finds the tarball or the zip not reproducible" ;;
	*) failed "$work/reprotest.log" reprotest ;;
	esac
grep -c '^[0-9a-f]\{64\}  \./build/packages/' "$work/reprotest.log" | grep -qx 4 ||
	fail "$work/reprotest.log" "reprotest did not compare the tarball, the zip and their checksums"
rm -rf "$work"
echo "check-reproducible: the packages are the same when built again"
