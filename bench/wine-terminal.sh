#!/usr/bin/env bash
# Wall time of one whole dialogue on a terminal under Wine, against two
# Windows programs built here: an empty one, and the floor, a minimal C
# program that does the same dialogue with scanf and printf and no clear.
# Each executable runs on a new pseudo-terminal, "3 4" and Enter are typed
# once the screen shows its first prompt (the empty program is typed nothing),
# and the median of several runs is printed, in seconds and as a ratio to the
# floor's: the seconds belong to the machine, the ratios to the programs. The
# screen is what the terminal draws from what Wine's console wrote. A run that
# has not ended after SUMPROD_BENCH_LIMIT seconds (default 60) is stopped: if
# it had been typed its line, which may not have reached the program, it is
# tried once more, saying so, as is a run that Wine ended before the terminal
# showed anything; a second such run fails the benchmark. A run stopped
# otherwise fails it at once, and so does a run whose screen does not end in
# the dialogue (the empty program's must stay blank).
# Needs MinGW-w64, Wine and python3.
#   bench/wine-terminal.sh [runs] exe...     (runs default 15)
set -euo pipefail

runs=15
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
	runs=$1
	shift
fi
(($#)) || { echo "usage: $0 [runs] exe..." >&2; exit 2; }
exes=()
for exe in "$@"; do
	exes+=("$(realpath "$exe")")
done

cd "$(dirname "$0")/.."
work=$(mktemp -d)
export WINEPREFIX=$PWD/build/bench/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# Wine keeps its server's folder in TMPDIR: in the work folder, it goes with it.
export TMPDIR=$work
# Never fails, so that the benchmark's own verdict is the script's status: the
# Wine server quits by itself a minute after its last program.
cleanup() {
	wineserver -k 2>/dev/null || true
	rm -rf "$work" || true
}
trap cleanup EXIT
printf 'int main(void){return 0;}\n' >"$work/empty.c"
x86_64-w64-mingw32-gcc-posix -O2 -static "$work/empty.c" -o "$work/empty.exe"
cat >"$work/floor.c" <<'C'
#include <stdio.h>
int main(void)
{
	int num1 = 0, num2 = 0;
	printf("Enter Number1 : ");
	fflush(stdout);
	scanf("%d", &num1);
	printf("Enter Number2 : ");
	fflush(stdout);
	scanf("%d", &num2);
	printf("sum = %d\n", num1 + num2);
	printf("Multi of SUM = %d\n", num1 * num2);
	return 0;
}
C
x86_64-w64-mingw32-gcc-posix -O2 -static "$work/floor.c" -o "$work/floor.exe"
tests/start-wine.sh wineserver wineboot "$work/wine-start.log"

for exe in "$work/empty.exe" "$work/floor.exe" "${exes[@]}"; do
	python3 - "$runs" "$exe" "$work/medians" "${SUMPROD_BENCH_LIMIT:-60}" <<'PYTHON'
import os, pty, select, signal, statistics, struct, sys, termios, time, fcntl

runs, exe, medians, limit = int(sys.argv[1]), sys.argv[2], sys.argv[3], float(sys.argv[4])
ROWS, COLUMNS = 24, 80
# The dialogue's last rows as the screen shows them, for "3 4" and Enter.
DIALOGUE = ["Enter Number1 : 3 4", "Enter Number2 : sum = 7", "Multi of SUM = 12"]
# The first prompt, once drawn whole: its closing blank does not show.
PROMPT = "Enter Number1 :"


def screen(shown):
    """The rows a terminal shows after the bytes Wine's console wrote, with
    the sequences that console uses: it draws each character between
    ESC[?25l and ESC[?25h and a blank as ESC[K ESC[1C."""
    grid = [[" "] * COLUMNS for _ in range(ROWS)]
    row = column = 0
    text = shown.decode("latin-1")
    i = 0
    while i < len(text):
        c = text[i]
        i += 1
        if c == "\x1b" and text[i:i + 1] == "[":
            end = i + 1
            while end < len(text) and not "@" <= text[end] <= "~":
                end += 1
            if end == len(text):
                break  # the rest of the sequence has not arrived yet
            parameters, final = text[i + 1:end], text[end:end + 1]
            i = end + 1
            numbers = [int(p) if p.isdigit() else 0 for p in parameters.lstrip("?").split(";")]
            if parameters.startswith("?") or final == "m":
                continue  # the cursor shown or hidden; colours
            if final == "H":
                row = min(max(numbers[0], 1), ROWS) - 1
                column = min(max(numbers[1], 1), COLUMNS) - 1 if len(numbers) > 1 else 0
            elif final == "C":
                column = min(column + max(numbers[0], 1), COLUMNS - 1)
            elif final == "K" and numbers[0] == 0:
                grid[row][column:] = [" "] * (COLUMNS - column)
            elif final == "J" and numbers[0] == 2:
                grid = [[" "] * COLUMNS for _ in range(ROWS)]
            elif final == "J" and numbers[0] == 3:
                pass  # the scrollback, which this screen does not keep
            else:
                sys.exit(f"{exe}: Wine's console wrote ESC[{parameters}{final}, which this screen does not know")
        elif c == "\r":
            column = 0
        elif c == "\n":
            row += 1
            if row == ROWS:
                grid = grid[1:] + [[" "] * COLUMNS]
                row -= 1
        elif c >= " ":
            grid[row][column] = c
            column = min(column + 1, COLUMNS - 1)
    rows = ["".join(characters).rstrip() for characters in grid]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def read_shown(terminal, wait):
    """What the terminal has to show within wait seconds, or nothing."""
    if not select.select([terminal], [], [], wait)[0]:
        return b""
    try:
        return os.read(terminal, 65536)
    except OSError:  # the terminal's last user has gone
        return b""


class NotReached(Exception):
    """A run that may never have reached the program: typed its line at the
    prompt, it did not end in time (the line may have been lost), or it
    failed before the terminal showed anything (Wine, before the program)."""


def one_run():
    start = time.perf_counter()
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp("wine", ["wine", exe])
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    # The empty program reads nothing, so it is typed nothing. The others are
    # typed their line once they show that they are reading: their prompt on
    # the screen, and Wine's console reading the terminal raw (before, Enter
    # would reach it as a line feed). Keys typed earlier can be lost.
    reads = os.path.basename(exe) != "empty.exe"
    prompted = typed = False
    shown = b""
    # Until the program has ended: Wine's services, started by the first
    # program of a session, keep the terminal open for seconds after that.
    while (ended := os.waitpid(pid, os.WNOHANG)) == (0, 0):
        if time.perf_counter() - start > limit:
            os.killpg(pid, signal.SIGKILL)  # the child leads a session of its own
            os.waitpid(pid, 0)
            os.close(terminal)
            report = (f"{exe}: a run did not end within {limit:g} s and was stopped"
                      f" (typed: {typed}); the terminal showed {shown[-200:]!r}")
            if typed:
                raise NotReached(f"{report}; its typed line may not have reached the program")
            sys.exit(report)
        more = read_shown(terminal, 0.001)
        shown += more
        if more and reads and not prompted:
            prompted = screen(shown)[-1:] == [PROMPT]
        if prompted and not typed and not termios.tcgetattr(terminal)[3] & termios.ICANON:
            os.write(terminal, b"3 4\r")
            typed = True
    elapsed = time.perf_counter() - start
    shown += read_shown(terminal, 0)  # what came just before the end
    os.close(terminal)
    # A run that failed measures nothing: the dialogue must have ended well.
    status = os.waitstatus_to_exitcode(ended[1])
    rows = screen(shown)
    # The empty program leaves the screen blank; the others end in the dialogue.
    expected = DIALOGUE if reads else []
    shown_rows = rows if not expected else rows[-len(expected):]
    if status != 0 and not shown:
        raise NotReached(f"{exe}: a run ended with exit status {status} before the terminal"
                         " showed anything, as Wine does where it fails before the program")
    if status != 0 or shown_rows != expected:
        sys.exit(f"{exe}: exit status {status}; the screen ends in {rows[-3:]},"
                 f" not {expected}; the terminal got {shown[-200:]!r}")
    return elapsed


def timed_run():
    """One run's seconds, from a second run if the first one may not have
    reached the program."""
    try:
        return one_run()
    except NotReached as lost:
        first = lost
    print(f"{first}, so the run is tried once more", file=sys.stderr)
    try:
        return one_run()
    except NotReached as second:
        sys.exit(f"{exe}: a run may not have reached the program, twice:\n"
                 f"first run: {first}\nsecond run: {second}")


timed_run()  # the first run loads what the later ones find in the page cache
times = [timed_run() for _ in range(runs)]
print(f"{os.path.basename(exe)}: median {statistics.median(times):.3f} s over {runs} runs"
      f" (min {min(times):.3f}, max {max(times):.3f})")
with open(medians, "a") as file:
    file.write(f"{os.path.basename(exe)} {statistics.median(times)}\n")
PYTHON
done
awk 'NR == 2 { floor = $2 } { name[NR] = $1; median[NR] = $2 }
	END { for (i = 1; i <= NR; i++) printf "%s: %.2f x floor\n", name[i], median[i] / floor }' "$work/medians"
