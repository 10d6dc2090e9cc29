#!/usr/bin/env bash
# A mutation run of the release checks and of the test helpers that judge
# their cases. Each change is made alone, in a copy of the tree:
#  - a rejecting line made to accept (a return 1 or 2 returns 0, a fail or
#    exit 1 exits 0, a reason added to a list of problems or of what is
#    missing is not added);
#  - a condition weakened: one clause of a [[ ... && ... ]] dropped, or the
#    reference of a comparison replaced by its subject;
# then the named cases of the function or script the line is in run, and
# every change that no case notices is named. Those cases first run once on
# the unchanged files: one that fails already would take every change for
# noticed, so the run stops there, naming it. A line that no case can reach
# says why at its end, in a comment beginning "not mutated:", and is listed.
#   packaging/checks/mutate.sh build/test [file[:function]...]
#   packaging/checks/mutate.sh --list [file[:function]...]
# The test build gives the suites what CTest gives them; the files default
# to every check, its verdicts and the helpers of common.bash that judge,
# and a function narrows a file to that function's lines. --list only
# counts the changes to each, one a line.
set -euo pipefail
cd "$(dirname "$0")/../.."
usage="usage: mutate.sh build/test [file[:function]...], or mutate.sh --list [file[:function]...]"
list=false
if [[ ${1:?$usage} == --list ]]; then
	list=true
else
	build=$(realpath "$1")
fi
shift
targets=("$@")
((${#targets[@]})) || targets=(packaging/check-*.sh packaging/checks/verdicts.sh
	packaging/checks/common.bash:accepted packaging/checks/common.bash:rejected_for
	packaging/checks/common.bash:cannot_judge)

# The mutants, one a file: the file, the line's number, and the line as
# changed. The changes are worked out by perl, from the line alone.
work=$(mktemp -d)
wine_started=false
cleanup() {
	! $wine_started || wineserver -k 2>/dev/null || true
	rm -rf "$work" || true
}
trap cleanup EXIT
mkdir "$work/mutants"
untested=$work/untested
: >"$untested"
changes() { # line: each changed line, one a line
	perl -ne '
		chomp; my $l = $_; my @out;
		# A rejecting line made to accept.
		if ($l =~ /return 1/) { (my $m = $l) =~ s/return 1/return 0/; push @out, $m }
		elsif ($l =~ /return 2/) { (my $m = $l) =~ s/return 2/return 0/; push @out, $m }
		elsif ($l =~ /\|\| return$/) { push @out, "$l 0" }
		elsif ($l =~ /exit 1/) { (my $m = $l) =~ s/exit 1/exit 0/; push @out, $m }
		elsif ($l =~ /(problems|missing)\+=\(/) { (my $m = $l) =~ s/((problems|missing)\+=\()/true || $1/; push @out, $m }
		elsif ($l =~ /\bfail "/ && $l !~ /fail\(\) \{/) { (my $m = $l) =~ s/\bfail "/true "/; push @out, $m }
		# A clause of a [[ ... ]] dropped, where it has more than one.
		my $operand = qr/(?:"[^"]*"|\*"[^"]*"\*|[^\s"]+)/;
		while ($l =~ /\[\[ (.*?) \]\]/g) {
			my ($inner, $start, $end) = ($1, $-[0], $+[0]);
			my @clauses = split / && /, $inner;
			next if @clauses < 2;
			for my $i (0 .. $#clauses) {
				my @kept = @clauses[grep { $_ != $i } 0 .. $#clauses];
				push @out, substr($l, 0, $start) . "[[ " . join(" && ", @kept) . " ]]" . substr($l, $end);
			}
		}
		# The reference of a comparison replaced by its subject.
		while ($l =~ /(\$\{?\w+\}?|"\$[^"]*") (==|!=|-eq|-ne) ($operand)/g) {
			my ($subject, $start, $end) = ($1, $-[3], $+[3]);
			push @out, substr($l, 0, $start) . $subject . substr($l, $end) unless $3 eq $subject;
		}
		while ($l =~ /\b(same_file|same_packages|licence_agrees|cmp -s) ($operand) ($operand)/g) {
			my ($subject, $start, $end) = ($2, $-[3], $+[3]);
			push @out, substr($l, 0, $start) . $subject . substr($l, $end) unless $3 eq $subject;
		}
		print "$_\n" for @out;' <<<"$1"
}
count=0
for target in "${targets[@]}"; do
	file=${target%%:*}
	only=
	[[ $target != *:* ]] || only=${target#*:}
	[[ -f $file ]] || {
		echo "mutate.sh: no such file: $file" >&2
		exit 1
	}
	number=0
	function=
	before=$count
	while IFS= read -r line; do
		number=$((number + 1))
		[[ ! $line =~ ^([a-z_]+)\(\)\ \{ ]] || function=${BASH_REMATCH[1]}
		[[ -z $only || $function == "$only" ]] || continue
		[[ ! $line =~ ^[[:space:]]*# && $line != *'() {'* ]] || continue
		if [[ $line == *'# not mutated:'* ]]; then
			echo "$file:$number: ${line##*# not mutated: }" >>"$untested"
			continue
		fi
		while IFS= read -r changed; do
			count=$((count + 1))
			printf '%s\n%s\n%s\n' "$file" "$number" "$changed" >"$work/mutants/$count"
		done < <(changes "$line")
	done <"$file"
	! $list || echo "$target: $((count - before)) changes"
done
$list && exit 0

find_one() { # name
	find "$build" -maxdepth 3 -type f -name "$1" -perm -u+x -print -quit
}
export SUMPROD_PROGRAM SUMPROD_DIALOGUE_TESTS SUMPROD_VERSION SUMPROD_BUILD_DIR=$build SUMPROD_CONFIG=Release
SUMPROD_PROGRAM=$(find_one sumprod)
SUMPROD_DIALOGUE_TESTS=$(find_one dialogue_tests)
SUMPROD_VERSION=$(dpkg-parsechangelog -l debian/changelog -S Version)
export SUMPROD_PACKAGES=$build/tests/check-packages
[[ -x $SUMPROD_PROGRAM && -x $SUMPROD_DIALOGUE_TESTS && -f $SUMPROD_PACKAGES/wrong-sum ]] || {
	echo "mutate.sh: $build has no test build with the checks' packages: cmake --workflow --preset test" >&2
	exit 1
}
if [[ -f $build/tests/windows-program/sumprod.exe && -d $build/tests/wine-prefix ]]; then
	export SUMPROD_WINDOWS_EXE=$build/tests/windows-program/sumprod.exe
	export WINEPREFIX=$build/tests/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
	wine_started=true
	tests/start-wine.sh wineserver wineboot "$work/wine-start.log"
fi


# The cases that see a line, as a pattern of their names: those named after
# the function it is in, or, outside a function, after its script; a
# function of the checks' own plumbing names the cases that reach it.
cases_for() { # file line
	local function
	function=$(head -n "$2" "$1" | sed -n 's/^\([a-z_]*\)() {.*/\1/p' | tail -n 1)
	if [[ $1 == packaging/checks/verdicts.sh || $1 == packaging/checks/common.bash ]]; then
		case $function in
		needs) echo "^[a-z_]*: cannot judge" ;;
		missing_tools) echo "^check-re[a-z]*[.]sh: names a missing" ;;
		accepted | rejected_for | cannot_judge) echo "^$function: " ;;
		*) echo "^$function: (rejects|not|no verdict|cannot)" ;;
		esac
	elif [[ -n $function && $function != fail ]]; then
		echo "^${1##*/}: "
	elif sed -n "$2p;$(($2 + 1))p" "$1" | grep -q 'missing+='; then
		# What is missing, named before anything is checked.
		echo "^${1##*/}: names"
	else
		echo "^${1##*/}: (rejects|names)"
	fi
}
# The names of a suite's cases that match a pattern, one a line.
cases_in() { # suite pattern
	sed -n 's/^@test "\(.*\)" {.*/\1/p' "$1" | grep -E -- "$2" || true
}
# A case's name as a regular expression that matches it alone.
exactly() { # name
	# shellcheck disable=SC2016 # the $ is sed's
	printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')"
}

# Runs one mutant in a copy of the tree; prints it if no case fails.
run_mutant() { # mutant-file
	local file number changed tree pattern suite name
	{
		IFS= read -r file
		IFS= read -r number
		IFS= read -r changed
	} <"$1"
	tree=$(mktemp -d "$work/tree.XXXXXX")
	tar -c --exclude=./build --exclude=./.git . | tar -x -C "$tree"
	CHANGED=$changed perl -i -pe "\$_ = \"\$ENV{CHANGED}\\n\" if \$. == $number" "$tree/$file"
	if cmp -s "$file" "$tree/$file"; then
		echo "$file:$number: the change changed nothing: $changed"
		rm -rf "$tree"
		return
	fi
	pattern=$(cases_for "$file" "$number")
	for suite in packaging/checks/*.bats; do
		while IFS= read -r name; do
			# One case at a time, stopping at the first that notices.
			if ! SUMPROD_SOURCE_DIR=$tree bats -f "$(exactly "$name")" "$tree/$suite" >/dev/null 2>&1; then
				rm -rf "$tree"
				return
			fi
		done < <(cases_in "$suite" "$pattern")
	done
	echo "$file:$number: no case notices the line changed to: ${changed#"${changed%%[![:space:]]*}"}"
	rm -rf "$tree"
}
export -f run_mutant cases_for cases_in exactly
export work

# The cases the changes are judged by, run once on the unchanged files, in
# a copy as the changes are.
echo "mutate.sh: first the cases that judge the changes, on the unchanged files"
unchanged=$work/unchanged
mkdir "$unchanged"
tar -c --exclude=./build --exclude=./.git . | tar -x -C "$unchanged"
patterns=$(for mutant in "$work"/mutants/*; do
	[[ -e $mutant ]] || continue
	cases_for "$(sed -n 1p "$mutant")" "$(sed -n 2p "$mutant")"
done | sort -u | paste -sd '|')
failing=()
for suite in packaging/checks/*.bats; do
	mapfile -t names < <(cases_in "$suite" "${patterns:-^$}")
	((${#names[@]})) || continue
	filter=$(for name in "${names[@]}"; do
		exactly "$name" | sed 's/^^//; s/[$]$//'
		echo
	done | paste -sd '|')
	report=$(SUMPROD_SOURCE_DIR=$unchanged bats --formatter tap -f "^($filter)\$" "$unchanged/$suite" 2>&1) || true
	# Every case named, no more and no fewer.
	[[ $(sed -n 's/^1\.\.//p' <<<"$report") == "${#names[@]}" ]] || {
		echo "$report" >&2
		echo "mutate.sh: $suite ran other cases than the ${#names[@]} that judge the changes" >&2
		exit 1
	}
	mapfile -t -O "${#failing[@]}" failing < <(sed -n "s|^not ok [0-9]* \(.*\)|$suite: \1|p" <<<"$report")
done
if ((${#failing[@]})); then
	printf 'mutate.sh: these cases fail before any change, so no change can be judged by them:\n' >&2
	printf '  %s\n' "${failing[@]}" >&2
	exit 1
fi

echo "mutate.sh: $count changes to ${targets[*]}, each made in turn"
survivors=$(find "$work/mutants" -type f -print0 | xargs -0 -n 1 -P "$(nproc)" bash -c 'run_mutant "$@"' _)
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
