#!/usr/bin/env bats
# The mutation run itself (mutate.sh): it takes every check and the helpers
# that judge, names a change that no case notices, and stops when a case
# fails before any change. Each case runs it on a copy of the sources,
# changed where the case says, with the test build's programs and the
# checks' packages (but not the Windows executable, so that it starts no
# Wine server of the Wine tests' prefix). CTest gives SUMPROD_SOURCE_DIR
# and SUMPROD_BUILD_DIR, the test build.

# shellcheck disable=SC2154 # what common.bash sets, and bats' run
load common

setup_file() {
	export BUILD=$BATS_FILE_TMPDIR/build
	mkdir -p "$BUILD/tests"
	cp "$(find "$SUMPROD_BUILD_DIR" -maxdepth 2 -type f -name sumprod -perm -u+x -print -quit)" "$BUILD/"
	cp "$(find "$SUMPROD_BUILD_DIR/tests" -maxdepth 2 -type f -name dialogue_tests -perm -u+x -print -quit)" \
		"$BUILD/tests/"
	ln -s "$SUMPROD_BUILD_DIR/tests/check-packages" "$BUILD/tests/check-packages"
}

setup() {
	cd "$BATS_TEST_TMPDIR" || return
	mkdir tree
	tar -c --exclude=./build --exclude=./.git -C "$SUMPROD_SOURCE_DIR" . | tar -x -C tree
}

@test "mutate.sh: takes every check and the helpers that judge" {
	run tree/packaging/checks/mutate.sh --list
	accepted
	for file in tree/packaging/check-*.sh tree/packaging/checks/verdicts.sh; do
		[[ $output =~ (^|$'\n')${file#tree/}:\ [1-9][0-9]*\ changes ]] || {
			echo "no changes to ${file#tree/}: $output"
			return 1
		}
	done
	for helper in accepted rejected_for cannot_judge; do
		[[ $output =~ common.bash:$helper:\ [1-9][0-9]*\ changes ]] || {
			echo "no changes to $helper: $output"
			return 1
		}
	done
}
@test "mutate.sh: fails naming a change that no case notices" {
	# Without the cases that show a last line without its end.
	sed -i '/^@test "crlf_text: rejects a last line without an end"/,/^}/d
		/^@test "crlf_text: rejects an empty file"/,/^}/d' tree/packaging/checks/verdicts.bats
	run tree/packaging/checks/mutate.sh "$BUILD" packaging/checks/verdicts.sh:crlf_text
	rejected_for "no case notices the line changed to: [[ \$crlf_lines -eq \$lines ]] && return 0" \
		"1 of"
}
@test "mutate.sh: stops at a case that fails before any change, naming it" {
	# check-version.sh made to accept everything.
	sed -i '0,/^cd /s/^cd .*/&\nexit 0/' tree/packaging/check-version.sh
	run tree/packaging/checks/mutate.sh "$BUILD" packaging/check-version.sh
	rejected_for "these cases fail before any change" \
		"packaging/checks/scripts.bats: check-version.sh: rejects a build configured for another version"
}
