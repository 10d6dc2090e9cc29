# shellcheck shell=bash disable=SC2154 # status and output are set by bats' run
# What the checks' tests share: the subjects CTest gives them, and helpers
# to judge a run and to make wrong subjects.
# CTest runs the files with:
#   SUMPROD_SOURCE_DIR       the sources
#   SUMPROD_PROGRAM          the program the test build made
#   SUMPROD_DIALOGUE_TESTS   the test build's dialogue_tests
#   SUMPROD_PACKAGES         the test build's tarball, the Debian package with
#                            its source package and build in debian/, and a
#                            program that gets the sum wrong (fixtures/make-packages.sh)
#   SUMPROD_VERSION          their version
#   SUMPROD_WINDOWS_EXE      the Windows executable the Wine tests ran, if any
#   SUMPROD_VERDICTS         the library under test (default: verdicts.sh)
# Fixtures too large for a line or two are in fixtures/.

# The repositories the cases make are the cases' own: no setting of the
# contributor's git (a signing key, hooks, a name or none) reaches them.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 \
	GIT_AUTHOR_NAME=sumprod GIT_AUTHOR_EMAIL=sumprod@localhost \
	GIT_COMMITTER_NAME=sumprod GIT_COMMITTER_EMAIL=sumprod@localhost

subjects() {
	export SOURCE=$SUMPROD_SOURCE_DIR FIXTURES=$SUMPROD_SOURCE_DIR/packaging/checks/fixtures
	export VERSION=$SUMPROD_VERSION
	export DEB=$SUMPROD_PACKAGES/sumprod_${VERSION}_amd64.deb
	export TARBALL=$SUMPROD_PACKAGES/sumprod-$VERSION-Linux.tar.gz
	export DSC=$SUMPROD_PACKAGES/debian/sumprod_$VERSION.dsc
	# Made by fixtures/make-packages.sh beside them.
	export WRONG_SUM=$SUMPROD_PACKAGES/wrong-sum
}

setup() {
	# shellcheck disable=SC1090,SC1091 # the library under test, which shellcheck reads on its own
	. "${SUMPROD_VERDICTS:-$SUMPROD_SOURCE_DIR/packaging/checks/verdicts.sh}"
	mkdir "$BATS_TEST_TMPDIR/tmp"
	export TMPDIR=$BATS_TEST_TMPDIR/tmp
	cd "$BATS_TEST_TMPDIR" || return
}

# The last run rejected its subject (status 1, not 2, which is no verdict),
# saying each reason.
rejected_for() { # reason...
	local reason
	if [[ $status -ne 1 ]]; then
		echo "status $status, not a rejection: $output"
		return 1
	fi
	for reason in "$@"; do
		if [[ $output != *"$reason"* ]]; then
			echo "rejected, but without saying '$reason': $output"
			return 1
		fi
	done
}
accepted() {
	[[ $status -eq 0 ]] || {
		echo "status $status: $output"
		return 1
	}
}
cannot_judge() { # tool
	[[ $status -eq 2 && $output == *"cannot judge: $1 is not installed"* ]] || {
		echo "status $status: $output"
		return 1
	}
}

# This PATH, with each folder that holds the command named replaced by one
# of links to all else it holds.
path_without() { # command
	local dir path=() copy
	IFS=: read -ra folders <<<"$PATH"
	for dir in "${folders[@]}"; do
		if [[ -e $dir/$1 ]]; then
			copy=$(mktemp -d "$BATS_TEST_TMPDIR/path.XXXXXX")
			find "$dir" -mindepth 1 -maxdepth 1 ! -name "$1" -exec ln -s -t "$copy" {} +
			dir=$copy
		fi
		path+=("$dir")
	done
	(IFS=: && echo "${path[*]}")
}

# The files of the zip, as packaging makes them: the exe the Wine tests
# ran and its texts for Windows.
right_zip() { # folder
	mkdir -p "$1"
	cp "$SUMPROD_WINDOWS_EXE" "$1/sumprod.exe"
	sed 's/$/\r/' "$SOURCE/LICENSE" >"$1/LICENSE.txt"
	printf 'sumprod %s for Windows (x86-64)\r\n' "$VERSION" >"$1/README.txt"
}
zip_of() { # folder (the zip beside it)
	(cd "$1" && cmake -E tar cf ../"${1##*/}.zip" --format=zip -- *)
}
needs_windows_exe() {
	[[ -n ${SUMPROD_WINDOWS_EXE:-} ]] || skip "no Windows executable: the Wine tests are off"
}

# The Debian package unpacked whole, to be changed and packed again.
unpack_deb() { # folder
	dpkg-deb --raw-extract "$DEB" "$1"
}
pack_deb() { # folder (its md5sums made again)
	(cd "$1" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
	dpkg-deb --root-owner-group -b "$1" "$1.deb" >/dev/null
}
# The packaged program built again with the given flags, and stripped.
program_with() { # file flags...
	local file=$1
	shift
	g++ -std=c++20 -O2 "$@" -o "$file" "$SOURCE/src/main.cpp"
	strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
}
# shellcheck disable=SC2054,SC2034 # the linker's options have commas; used by the suites
all_hardening=(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fcf-protection -fPIE -pie -Wl,-z,relro -Wl,-z,now)
