// The harness itself: what a child writes to each stream, and how it ends,
// reaches the test as it happened. A harness that lost standard error, say,
// would let every check that the program writes nothing there pass.
#include "child_process.hpp"
#include "program.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct HarnessCase : program::Case {
	std::string script; // run by sh -c
	std::string input;
	std::string output;
	std::string errors;
	int exit_status;
	int signal;
	std::string diagnostics = "";
};

const HarnessCase harness_cases[] = {
        {"both_streams_and_a_status", "printf out; printf err >&2; exit 3", "", "out", "err", 3, 0},
        {"input_passed_through", "cat; cat >&2", "typed\n", "typed\n", "", 0, 0},
        {"errors_after_output_closes", "exec >&-; sleep 0.1; printf late >&2", "", "", "late", 0,
         0},
        {"ended_by_a_signal", "printf before; kill -TERM $$", "", "before", "", -1, SIGTERM},
        {"wine_lines_kept_apart",
         "printf '0024:err:module:import_dll not found\\nown\\n0030:fixme:x:y z' >&2", "", "",
         "own\n", 0, 0, "0024:err:module:import_dll not found\n0030:fixme:x:y z"},
        {"wine_line_lookalikes_stay", "printf 'err:no number\\n0024:note:x\\n' >&2", "", "",
         "err:no number\n0024:note:x\n", 0, 0},
};

class Harness : public testing::TestWithParam<HarnessCase> {};

TEST_P(Harness, ReportsWhatTheChildDid)
{
	const HarnessCase &c = GetParam();
	child::Process process = child::start({"/bin/sh", "-c", c.script});
	const child::Outcome outcome = child::finish(process, c.input);
	EXPECT_EQ(outcome.output, c.output);
	EXPECT_EQ(outcome.errors, c.errors);
	EXPECT_EQ(outcome.exit_status, c.exit_status);
	EXPECT_EQ(outcome.signal, c.signal);
	EXPECT_EQ(outcome.diagnostics, c.diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Cases, Harness, testing::ValuesIn(harness_cases),
                         testing::PrintToStringParamName());

// A program that cannot start says why on standard error (Wine: "wine:
// failed to open ..."); a wait for its prompt that fails reports it, and the
// run's outcome still holds all of it.
TEST(Waiting, ReportsStandardErrorWhenOutputEnds)
{
	child::Process process = child::start(
	        {"/bin/sh", "-c", "echo 'wine: failed to open \"x.exe\": c0000135' >&2; exit 53"});
	EXPECT_NONFATAL_FAILURE(child::wait_for(process, "Enter Number1 : "),
	                        "wine: failed to open \"x.exe\": c0000135");
	const child::Outcome outcome = child::finish(process, "");
	EXPECT_EQ(outcome.errors, "wine: failed to open \"x.exe\": c0000135\n");
	EXPECT_EQ(outcome.exit_status, 53);
}

// A wait that gives up on a child that neither writes nor ends reports what
// it wrote on standard error (Wine's reason, when it hangs starting).
TEST(Waiting, ReportsStandardErrorWhenItGivesUp)
{
	const auto hang_limit = std::exchange(child::hang_limit, std::chrono::seconds(1));
	child::Process process = child::start(
	        {"/bin/sh", "-c", "echo 'wine: could not load kernel32.dll' >&2; exec sleep 30"});
	EXPECT_NONFATAL_FAILURE(child::wait_for(process, "Enter Number1 : "),
	                        "standard error: \"wine: could not load kernel32.dll\n\"");
	child::hang_limit = hang_limit;
}

// A run under Wine that fails before any output is tried once more; one that
// writes something, or runs natively, is taken as it ended.
class WineRetry : public testing::Test {
      protected:
	// In a folder of this test's own, made afresh: tests run side by side,
	// and so may whole test runs.
	std::string folder;
	std::string tries;
	void SetUp() override
	{
		std::string name = testing::TempDir() + "sumprod-retry-XXXXXX";
		ASSERT_NE(mkdtemp(name.data()), nullptr) << std::strerror(errno);
		folder = name;
		tries = folder + "/tries";
	}
	void TearDown() override
	{
		std::remove(tries.c_str());
		rmdir(folder.c_str());
	}

	// Fails without output on the first try and works on the second,
	// writing how many tries it took.
	std::vector<std::string> flaky(const std::string &output_on_failure = "")
	{
		return {"/bin/sh", "-c",
		        "echo x >>\"$0\"; n=$(wc -l <\"$0\"); [ $n -ge 2 ] && { echo \"try $n\"; "
		        "exit 0; };"
		        " printf '" +
		                output_on_failure + "'; exit 1",
		        tries};
	}

	// The same on a terminal, where the program's first bytes are its clear;
	// the first try runs first_try.
	std::vector<std::string>
	flaky_on_terminal(const std::string &first_try = "echo 'could not start'; exit 1")
	{
		return {"/bin/sh", "-c",
		        "echo x >>\"$0\"; n=$(wc -l <\"$0\"); [ $n -ge 2 ] && { printf "
		        "'\\033[H\\033[2J\\033[3Jtry %s' $n; exit 0; }; " +
		                first_try,
		        tries};
	}
};

TEST_F(WineRetry, FailureBeforeOutputIsTriedAgain)
{
	const child::Outcome outcome = child::run(flaky(), "", true);
	EXPECT_EQ(outcome.output, "try 2\n");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

TEST_F(WineRetry, FailureAfterOutputIsTheProgramsOwn)
{
	const child::Outcome outcome = child::run(flaky("Enter"), "", true);
	EXPECT_EQ(outcome.output, "Enter");
	EXPECT_EQ(outcome.exit_status, EXIT_FAILURE);
}

TEST_F(WineRetry, NativeRunIsNeverTriedAgain)
{
	const child::Outcome outcome = child::run(flaky(), "", false);
	EXPECT_EQ(outcome.output, "");
	EXPECT_EQ(outcome.exit_status, EXIT_FAILURE);
}

TEST_F(WineRetry, SecondFailureFailsTheTestWithWinesDiagnostics)
{
	EXPECT_NONFATAL_FAILURE(
	        child::run({"/bin/sh", "-c", "echo '0048:err:module:load_dll gone' >&2; exit 1"},
	                   "", true),
	        "0048:err:module:load_dll gone");
}

TEST_F(WineRetry, TerminalRunEndedBeforeTheClearIsTriedAgain)
{
	child::Process process = child::start_program(flaky_on_terminal(), child::Stream::terminal,
	                                              child::Stream::terminal, true);
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, "\033[H\033[2J\033[3Jtry 2");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

TEST_F(WineRetry, TerminalRunThatClearedIsTheProgramsOwn)
{
	child::Process process =
	        child::start_program({"/bin/sh", "-c", "printf '\\033[H\\033[2J\\033[3J'; exit 1"},
	                             child::Stream::terminal, child::Stream::terminal, true);
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, "\033[H\033[2J\033[3J");
	EXPECT_EQ(outcome.exit_status, EXIT_FAILURE);
}

TEST_F(WineRetry, SecondTerminalRunEndedBeforeTheClearFailsTheTestWithBothReports)
{
	EXPECT_NONFATAL_FAILURE(
	        {
		        child::Process process = child::start_program(
		                {"/bin/sh", "-c", "printf 'could not\\033[1Cstart'; exit 1"},
		                child::Stream::terminal, child::Stream::terminal, true);
	        },
	        "the terminal showed:\ncould not start\nsecond run: exit status 1");
}

// Without its clear, a terminal run shows that the program ran when its
// console reads the terminal raw, as Wine's does for a program that reads,
// or when it ends with status 0, which Wine does not when it fails: such a
// run is taken as it ended, not tried again.
struct ShownCase : program::Case {
	std::string first_try;
	int exit_status;
};

const ShownCase shown_cases[] = {
        {"read_the_terminal_raw", "stty -icanon; sleep 0.5; exit 1", EXIT_FAILURE},
        {"ended_with_status_0", "exit 0", EXIT_SUCCESS},
};

class RanWithoutTheClear : public WineRetry, public testing::WithParamInterface<ShownCase> {};

TEST_P(RanWithoutTheClear, IsNotTriedAgain)
{
	child::Process process =
	        child::start_program(flaky_on_terminal(GetParam().first_try),
	                             child::Stream::terminal, child::Stream::terminal, true);
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, "");
	EXPECT_EQ(outcome.exit_status, GetParam().exit_status);
}

INSTANTIATE_TEST_SUITE_P(Cases, RanWithoutTheClear, testing::ValuesIn(shown_cases),
                         testing::PrintToStringParamName());

TEST_F(WineRetry, PipeRunEndedBeforeOutputIsTriedAgain)
{
	child::Process process =
	        child::start_program(flaky(), child::Stream::pipe, child::Stream::pipe, true);
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, "try 2\n");
}

} // namespace
