// Times whole dialogues typed on a terminal under Wine, through the tests'
// harness and screen: the median of several runs of an empty Windows
// program, of the floor (bench/floor.c) and of sumprod.exe, in seconds and as
// a ratio to the floor's. The seconds belong to the machine, the ratios to
// the programs. A run that fails fails the benchmark, saying why.
//   wine_terminal_bench [runs]     (runs default 15)
#include "child_process.hpp"
#include "screen.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct Program {
	const char *name;
	const char *exe;
	bool reads; // typed "3 4" and Enter; the empty program is typed nothing
};

// The floor, second, is what the others are measured against.
const Program programs[] = {
        {"empty.exe", BENCH_DIR "/empty.exe", false},
        {"floor.exe", BENCH_DIR "/floor.exe", true},
        {"sumprod.exe", SUMPROD_EXE, true},
};

// The rows a reading program's screen ends in, for "3 4" and Enter.
const std::vector<std::string> dialogue = {"Enter Number1 : 3 4", "Enter Number2 : sum = 7",
                                           "Multi of SUM = 12"};

// The screen's rows down to its last that is not blank.
std::vector<std::string> shown_rows(const screen::Screen &shown)
{
	std::vector<std::string> rows = shown.rows;
	while (!rows.empty() && rows.back().empty())
		rows.pop_back();
	return rows;
}

// One dialogue's seconds, from the child's start to its end; none when the
// run failed, which has been said (by the harness, as a test failure).
// Under Wine, start_program tries a run once more when Wine failed before
// the program; the seconds are the run's that reached it.
std::optional<double> timed_run(const Program &program)
{
	child::Process process = child::start_program({WINE, program.exe}, child::Stream::terminal,
	                                              child::Stream::terminal, true);
	if (testing::Test::HasFailure())
		return std::nullopt;
	screen::Emulator emulator(child::terminal_rows, child::terminal_columns);
	std::size_t fed = 0;
	const auto shown = [&] {
		emulator.feed(std::string_view(process.seen).substr(fed));
		fed = process.seen.size();
		return emulator.screen();
	};
	// Typed once the first prompt is on the screen (its closing blank does
	// not show) and Wine's console reads the terminal raw: keys typed
	// earlier can be lost. Polled often, since the wait is timed.
	const auto deadline = std::chrono::steady_clock::now() + child::hang_limit;
	while (program.reads &&
	       !(child::terminal_reads_raw(process) &&
	         shown_rows(shown()) == std::vector<std::string>{"Enter Number1 :"})) {
		if (!child::read_for(process, std::chrono::milliseconds(1)) ||
		    std::chrono::steady_clock::now() > deadline) {
			std::fprintf(stderr,
			             "no first prompt to type at, with the console reading the "
			             "terminal raw, before the output ended or within %lld s; %s\n",
			             static_cast<long long>(child::hang_limit.count()),
			             testing::PrintToString(shown()).c_str());
			return std::nullopt;
		}
	}
	if (program.reads)
		child::send(process, "3 4\r");
	const child::Outcome outcome = child::finish(process);
	const std::chrono::duration<double> elapsed =
	        std::chrono::steady_clock::now() - process.started;
	if (testing::Test::HasFailure())
		return std::nullopt;
	std::vector<std::string> last_rows = shown_rows(shown());
	last_rows.erase(last_rows.begin(),
	                last_rows.end() - std::min(std::ssize(last_rows), std::ssize(dialogue)));
	if (outcome.exit_status != 0 ||
	    last_rows != (program.reads ? dialogue : std::vector<std::string>{})) {
		std::fprintf(stderr, "exit status %d, signal %d, and a screen that %s; %s\n",
		             outcome.exit_status, outcome.signal,
		             program.reads ? "must end in the dialogue" : "must stay blank",
		             testing::PrintToString(shown()).c_str());
		return std::nullopt;
	}
	return elapsed.count();
}

struct Figures {
	double median, min, max;
};

// The first run is not counted: it loads what the later ones find in the
// page cache.
std::optional<Figures> measure(const Program &program, int runs)
{
	std::vector<double> times;
	for (int run = 0; run <= runs; ++run) {
		const std::optional<double> seconds = timed_run(program);
		if (!seconds) {
			std::fprintf(stderr,
			             "wine_terminal_bench: a run of %s failed, as said above\n",
			             program.name);
			return std::nullopt;
		}
		if (run > 0)
			times.push_back(*seconds);
	}
	std::sort(times.begin(), times.end());
	const std::size_t middle = times.size() / 2;
	const double median =
	        times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
	return Figures{median, times.front(), times.back()};
}

// The prefix made ready, with its server and services left running, as the
// Wine tests' is.
bool start_wine()
{
	const auto hang_limit = std::exchange(child::hang_limit, std::chrono::seconds(180));
	const child::Outcome outcome = child::run(
	        {"sh", START_WINE, WINESERVER, WINEBOOT, BENCH_DIR "/wine-start.log"}, "", false);
	child::hang_limit = hang_limit;
	if (outcome.exit_status == 0 && !testing::Test::HasFailure())
		return true;
	std::fprintf(stderr, "wine_terminal_bench: could not start Wine: %s%s\n",
	             outcome.output.c_str(), outcome.errors.c_str());
	return false;
}

bool benchmark(int runs)
{
	if (!start_wine())
		return false;
	std::vector<Figures> figures;
	for (const Program &program : programs) {
		const std::optional<Figures> measured = measure(program, runs);
		if (!measured)
			return false;
		std::printf("%s: median %.3f s over %d runs (min %.3f, max %.3f)\n", program.name,
		            measured->median, runs, measured->min, measured->max);
		std::fflush(stdout);
		figures.push_back(*measured);
	}
	const double floor = figures[1].median;
	for (std::size_t i = 0; i < figures.size(); ++i)
		std::printf("%s: %.2f x floor\n", programs[i].name, figures[i].median / floor);
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	int runs = 0;
	const std::string_view runs_argument = argc == 2 ? argv[1] : "15";
	const auto parsed = std::from_chars(runs_argument.data(),
	                                    runs_argument.data() + runs_argument.size(), runs);
	if (argc > 2 || parsed.ec != std::errc() ||
	    parsed.ptr != runs_argument.data() + runs_argument.size() || runs < 1) {
		std::fprintf(stderr, "usage: %s [runs]\n", argv[0]);
		return 2;
	}
	setenv("WINEPREFIX", BENCH_DIR "/wine-prefix", 1);
	setenv("WINEDEBUG", "-all", 1);
	// As in the Wine tests: Wine's own start-up takes a good part of a second.
	child::hang_limit = std::chrono::seconds(30);
	const bool measured = benchmark(runs);
	child::run({"sh", STOP_WINE, WINESERVER}, "", false);
	return measured ? EXIT_SUCCESS : EXIT_FAILURE;
}
