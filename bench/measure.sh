#!/usr/bin/env bash
# Counts what one run of sumprod costs, against an empty C program built the
# same way: instructions under callgrind (repeatable, unlike seconds) and peak
# resident memory. Needs valgrind and GNU time; builds the release preset's
# program in a folder of its own, build/bench/release, so that a build/release
# of yours stays as you left it.
#   bench/measure.sh [digits]     (digits in the long entry, default 10000000)
set -euo pipefail

cd "$(dirname "$0")/.."
digits=${1:-10000000}
work=$(mktemp -d)
trap 'rm -rf "$work" || true' EXIT

build=build/bench/release
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --config Release --target sumprod >/dev/null
program=$build/sumprod
printf 'int main(void){return 0;}\n' >"$work/empty.c"
cc -O2 "$work/empty.c" -o "$work/empty"
python3 -c "import sys; sys.stdout.write('0' * $digits + '7 5\n')" >"$work/long.txt"

fail() {
	echo "measure.sh: $*" >&2
	exit 1
}
# A run that fails measures nothing, and says so.
instructions() { # command... < input
	local report
	report=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) ||
		fail "$* ended with status $? under callgrind: $(tail -n 5 <<<"$report")"
	sed -n 's/.*Collected : //p' <<<"$report"
}
peak_kib() { # command... < input
	local report
	report=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null) ||
		fail "$* ended with status $? under GNU time: $report"
	tail -n 1 <<<"$report"
}

empty=$(instructions "$work/empty" </dev/null)
dialogue=$(instructions "$program" <<<'3 4')
long=$(instructions "$program" <"$work/long.txt")
empty_kib=$(peak_kib "$work/empty" </dev/null)
long_kib=$(peak_kib "$program" <"$work/long.txt")
bytes=$(stat -c %s "$work/long.txt")
for figure in "$empty" "$dialogue" "$long" "$empty_kib" "$long_kib"; do
	[[ $figure =~ ^[0-9]+$ ]] || fail "a run gave no figure"
done

echo "empty C program:       $empty instructions, $empty_kib KiB peak"
awk -v empty="$empty" -v dialogue="$dialogue" -v long="$long" -v bytes="$bytes" \
	-v digits="$digits" -v long_kib="$long_kib" -v empty_kib="$empty_kib" 'BEGIN {
	printf "dialogue \"3 4\":        %d instructions (%.3f x empty)\n", dialogue, dialogue / empty
	printf "entry of %d digits: %d instructions, %.1f per input byte, %d KiB peak (%d KiB above empty)\n",
		digits, long, (long - dialogue) / bytes, long_kib, long_kib - empty_kib
}'

