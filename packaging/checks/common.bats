#!/usr/bin/env bats
# The helpers that judge a run in the other suites (common.bash), each shown
# the outcomes it must take and those it must refuse: a helper that takes
# a wrong outcome would let every case that uses it pass. Cases are named
# "helper: what", so that mutate.sh can run a helper's own. Last, the git
# every suite's repositories are made with.

# shellcheck disable=SC2034 # status and output are read by the helpers
load common

# The helper given, on the status and output set, takes the run.
takes() { # helper [argument...]
	"$@" >/dev/null || {
		echo "$1 refused status $status with output '$output'"
		return 1
	}
}
# ... or refuses it.
refuses() { # helper [argument...]
	if "$@" >/dev/null; then
		echo "$1 took status $status with output '$output'"
		return 1
	fi
}

@test "accepted: takes status 0" {
	status=0 output="fine"
	takes accepted
}
@test "accepted: refuses a rejection" {
	status=1 output="wrong"
	refuses accepted
}
@test "accepted: refuses no verdict" {
	status=2 output="cannot judge: lintian is not installed"
	refuses accepted
}

@test "rejected_for: takes status 1 saying every reason" {
	status=1 output="a file missing; and a file too many"
	takes rejected_for "a file missing" "a file too many"
}
@test "rejected_for: refuses an acceptance that says the reason" {
	status=0 output="a file missing"
	refuses rejected_for "a file missing"
}
@test "rejected_for: refuses no verdict that says the reason" {
	status=2 output="cannot judge: a file missing"
	refuses rejected_for "a file missing"
}
@test "rejected_for: refuses a rejection for another reason" {
	status=1 output="a file too many"
	refuses rejected_for "a file missing"
}
@test "rejected_for: refuses a rejection that says one reason of two" {
	status=1 output="a file missing"
	refuses rejected_for "a file missing" "a file too many"
}

@test "cannot_judge: takes status 2 naming the tool" {
	status=2 output="cannot judge: lintian is not installed"
	takes cannot_judge lintian
}
@test "cannot_judge: refuses a rejection naming the tool" {
	status=1 output="cannot judge: lintian is not installed"
	refuses cannot_judge lintian
}
@test "cannot_judge: refuses no verdict for another tool" {
	status=2 output="cannot judge: hardening-check is not installed"
	refuses cannot_judge lintian
}

@test "git: commits in a case's repository as the suites, whatever the user's and the system's settings" {
	export HOME=$BATS_TEST_TMPDIR/home
	export GIT_CONFIG_SYSTEM=$SUMPROD_SOURCE_DIR/packaging/checks/fixtures/contributor.gitconfig
	mkdir "$HOME"
	cp "$GIT_CONFIG_SYSTEM" "$HOME/.gitconfig"
	cd "$BATS_TEST_TMPDIR" || return
	git init -q repository
	run git -C repository config --get-regexp '^(user|commit)\.'
	[[ -z $output ]] || {
		echo "settings the repository takes: $output"
		return 1
	}
	run git -C repository commit -q --allow-empty -m "a commit"
	[[ $status -eq 0 ]] || {
		echo "git commit failed: $output"
		return 1
	}
	run git -C repository log -1 --format='%an <%ae>, committed by %cn <%ce>'
	[[ $output == "sumprod <sumprod@localhost>, committed by sumprod <sumprod@localhost>" ]] || {
		echo "the commit: $output"
		return 1
	}
}
