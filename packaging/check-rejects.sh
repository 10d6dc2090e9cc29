# Sourced by the release checks, which define fail. Fails the check unless
# the verdict rejects the wrong input it is given: a verdict that would pass
# anything must not be left to judge the packages.
rejects() { # what verdict argument...
	local what=$1 output
	shift
	if output=$("$@" 2>&1); then
		echo "$output"
		fail "the check of $what accepted a wrong input: $*"
	fi
	echo "rejected, as it must be: $what ($(tail -n 1 <<<"$output"))"
}
