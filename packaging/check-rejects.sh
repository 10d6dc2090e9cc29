# shellcheck shell=bash
# Sourced by the release checks, which define fail. Fails the check unless
# the verdict rejects the wrong input it is given, and for the reason
# expected: each line of the expected text must be in what it says. A
# verdict that would pass anything, or that rejects a wrong input only for
# another of its faults, must not be left to judge the packages.
rejects() { # what expected verdict argument...
	local what=$1 expected=$2 output line
	shift 2
	if output=$("$@" 2>&1); then
		echo "$output"
		fail "the check of $what accepted a wrong input: $*"
	fi
	while IFS= read -r line; do
		grep -qF -- "$line" <<<"$output" || {
			echo "$output"
			fail "the check of $what rejected a wrong input, but without saying '$line': $*"
		}
	done <<<"$expected"
	echo "rejected, as it must be: $what ($(grep -F -- "$(head -n 1 <<<"$expected")" <<<"$output" | head -n 1))"
}
