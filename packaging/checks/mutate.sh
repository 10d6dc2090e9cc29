#!/usr/bin/env bash
# A mutation run of the release checks: makes each rejecting line accept,
# one at a time (a return 1 or 2 returns 0, a die of the copyright parser
# warns, a fail or exit 1 exits 0, a reason added to a list of problems or
# of what is missing is not added), runs the named cases of the function or
# script the line is in, and names every change that no case notices. A
# line that no case can reach says why at its end, in a comment beginning
# "not mutated:", and is listed.
#   packaging/checks/mutate.sh build/test [file...]
# The test build gives the suites what CTest gives them; the files default
# to every file of the checks.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:?usage: mutate.sh build/test [file...]}")
shift
files=("$@")
((${#files[@]})) || files=(packaging/checks/verdicts.sh packaging/check-version.sh
	packaging/check-release.sh packaging/check-reproducible.sh)

find_one() { # name
	find "$build" -maxdepth 3 -type f -name "$1" -perm -u+x -print -quit
}
export SUMPROD_PROGRAM SUMPROD_DIALOGUE_TESTS SUMPROD_VERSION SUMPROD_BUILD_DIR=$build SUMPROD_CONFIG=Release
SUMPROD_PROGRAM=$(find_one sumprod)
SUMPROD_DIALOGUE_TESTS=$(find_one dialogue_tests)
SUMPROD_VERSION=$(dpkg-parsechangelog -l packaging/changelog -S Version)
export SUMPROD_PACKAGES=$build/tests/check-packages
[[ -x $SUMPROD_PROGRAM && -x $SUMPROD_DIALOGUE_TESTS && -f $SUMPROD_PACKAGES/wrong-sum ]] || {
	echo "mutate.sh: $build has no test build with the checks' packages: cmake --workflow --preset test" >&2
	exit 1
}
work=$(mktemp -d)
wine_started=false
cleanup() {
	! $wine_started || wineserver -k 2>/dev/null || true
	rm -rf "$work" || true
}
trap cleanup EXIT
if [[ -f $build/tests/windows-program/sumprod.exe && -d $build/tests/wine-prefix ]]; then
	export SUMPROD_WINDOWS_EXE=$build/tests/windows-program/sumprod.exe
	export WINEPREFIX=$build/tests/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
	wine_started=true
	tests/start-wine.sh wineserver wineboot "$work/wine-start.log"
fi

# The mutants: file, line, and the sed expression that makes the line accept.
mutants=$work/mutants
untested=$work/untested
: >"$mutants"
: >"$untested"
for file in "${files[@]}"; do
	number=0
	while IFS= read -r line; do
		number=$((number + 1))
		change=
		case $line in
		*'# not mutated:'*)
			[[ $line != *'return 1'* && $line != *'return 2'* && $line != *fail* && $line != *die* ]] ||
				echo "$file:$number: ${line##*# not mutated: }" >>"$untested"
			continue
			;;
		*'return 1'*) change='s/return 1/return 0/' ;;
		*'return 2'*) change='s/return 2/return 0/' ;;
		*'|| return') change='s/|| return$/|| return 0/' ;;
		*'die "'*) change='s/die "/warn "/' ;;
		*'exit 1'*) change='s/exit 1/exit 0/' ;;
		*'problems+=('* | *'missing+=('*) change='s/\(problems\|missing\)+=(/true || &/' ;;
		*'fail() {'*) ;;
		*'fail "'*) change='s/fail "/true "/' ;;
		esac
		[[ -n $change ]] && printf '%s\t%s\t%s\n' "$file" "$number" "$change" >>"$mutants"
	done <"$file"
done

# The cases that see a line, as a pattern of their names: those named after
# the function it is in, or, outside a function, after its script; a
# function of the checks' own plumbing names the cases that reach it.
cases_for() { # file line
	local function
	function=$(head -n "$2" "$1" | sed -n 's/^\([a-z_]*\)() {.*/\1/p' | tail -n 1)
	if [[ $1 == packaging/checks/verdicts.sh ]]; then
		case $function in
		needs) echo "^[a-z_]*: cannot judge" ;;
		missing_tools) echo "^check-re[a-z]*[.]sh: names a missing" ;;
		*) echo "^$function: (rejects|not|no verdict|cannot)" ;;
		esac
	elif [[ -n $function && $function != fail ]]; then
		echo "^${1##*/}: "
	else
		echo "^${1##*/}: (rejects|names)"
	fi
}

# Runs one mutant in a copy of the tree; prints it if no case fails.
run_mutant() { # file line change
	local tree pattern suite name
	tree=$(mktemp -d "$work/tree.XXXXXX")
	tar -c --exclude=./build --exclude=./.git . | tar -x -C "$tree"
	sed -i "$2$3" "$tree/$1"
	if cmp -s "$1" "$tree/$1"; then
		echo "$1:$2: the change '$3' changed nothing"
		return
	fi
	pattern=$(cases_for "$1" "$2")
	for suite in packaging/checks/*.bats; do
		while IFS= read -r name; do
			# One case at a time, stopping at the first that notices; its
			# name as a regular expression of its own.
			# shellcheck disable=SC2016 # the $ is sed's
			name=$(printf '%s' "$name" | sed 's/[][\.*^$()+?{}|]/\\&/g')
			if ! SUMPROD_SOURCE_DIR=$tree bats -f "^$name\$" "$tree/$suite" >/dev/null 2>&1; then
				rm -rf "$tree"
				return
			fi
		done < <(sed -n 's/^@test "\(.*\)" {.*/\1/p' "$suite" | grep -E -- "$pattern")
	done
	echo "$1:$2: no case notices '$3' in: $(sed -n "$2p" "$1" | sed 's/^[[:space:]]*//')"
	rm -rf "$tree"
}
export -f run_mutant cases_for
export work

count=$(wc -l <"$mutants")
echo "mutate.sh: $count rejecting lines in ${files[*]}, each made to accept in turn"
survivors=$(tr '\t' '\n' <"$mutants" | xargs -d '\n' -n 3 -P "$(nproc)" bash -c 'run_mutant "$@"' _)
if [[ -s $untested ]]; then
	echo "mutate.sh: lines left alone, with their reasons:"
	sed 's/^/  /' "$untested"
fi
if [[ -n $survivors ]]; then
	echo "$survivors" >&2
	echo "mutate.sh: $(wc -l <<<"$survivors") of $count changes went unnoticed" >&2
	exit 1
fi
echo "mutate.sh: every one of the $count changes fails a case"
