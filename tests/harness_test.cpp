// The harness itself: what a child writes to each stream, and how it ends,
// reaches the test as it happened. A harness that lost standard error, say,
// would let every check that the program writes nothing there pass.
#include "child_process.hpp"
#include "program.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

struct HarnessCase : program::Case {
	std::string script; // run by sh -c
	std::string input;
	std::string output;
	std::string errors;
	int exit_status;
	int signal;
};

const HarnessCase harness_cases[] = {
        {"both_streams_and_a_status", "printf out; printf err >&2; exit 3", "", "out", "err", 3, 0},
        {"input_passed_through", "cat; cat >&2", "typed\n", "typed\n", "", 0, 0},
        {"errors_after_output_closes", "exec >&-; sleep 0.1; printf late >&2", "", "", "late", 0,
         0},
        {"ended_by_a_signal", "printf before; kill -TERM $$", "", "before", "", -1, SIGTERM},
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
}

INSTANTIATE_TEST_SUITE_P(Cases, Harness, testing::ValuesIn(harness_cases),
                         testing::PrintToStringParamName());

} // namespace
