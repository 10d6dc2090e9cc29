// The dialogue on a terminal, and what happens when standard output fails.
#include "child_process.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const std::vector<std::string> program_command = {SUMPROD_PATH};
const std::string clear_screen = "\033[H\033[2J\033[3J";

// The terminal echoes what is typed and shows each "\n" as "\r\n".
TEST(Terminal, ClearsTheScreenThenPromptsBeforeAnyInput)
{
	child::Process process = child::start_on_terminal(program_command);
	ASSERT_TRUE(child::wait_for(process, "Enter Number1 : "));
	EXPECT_EQ(process.seen, clear_screen + "Enter Number1 : ");
	child::send(process, "3\n");
	ASSERT_TRUE(child::wait_for(process, "Enter Number2 : "));
	child::send(process, "4\n");
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, clear_screen + "Enter Number1 : 3\r\n"
	                                         "Enter Number2 : 4\r\n"
	                                         "sum = 7\r\n"
	                                         "Multi of SUM = 12\r\n");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

TEST(Terminal, EnterAloneKeepsWaitingWithoutANewPrompt)
{
	child::Process process = child::start_on_terminal(program_command);
	ASSERT_TRUE(child::wait_for(process, "Enter Number1 : "));
	child::send(process, "\n");
	child::send(process, "\n");
	child::send(process, "5\n");
	ASSERT_TRUE(child::wait_for(process, "Enter Number2 : "));
	EXPECT_EQ(process.seen, clear_screen + "Enter Number1 : \r\n\r\n5\r\nEnter Number2 : ");
	child::send(process, "\n-2\n");
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, clear_screen + "Enter Number1 : \r\n\r\n5\r\n"
	                                         "Enter Number2 : \r\n-2\r\n"
	                                         "sum = 3\r\n"
	                                         "Multi of SUM = -10\r\n");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

TEST(Terminal, TwoNumbersOnOneLinePutTheSumBehindTheSecondPrompt)
{
	child::Process process = child::start_on_terminal(program_command);
	ASSERT_TRUE(child::wait_for(process, "Enter Number1 : "));
	child::send(process, "3 4\n");
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, clear_screen + "Enter Number1 : 3 4\r\n"
	                                         "Enter Number2 : sum = 7\r\n"
	                                         "Multi of SUM = 12\r\n");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

TEST(Terminal, EndOfInputAtTheFirstPromptStillWritesBothResults)
{
	child::Process process = child::start_on_terminal(program_command);
	ASSERT_TRUE(child::wait_for(process, "Enter Number1 : "));
	child::send(process, "\x04"); // Ctrl-D on an empty line
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, clear_screen + "Enter Number1 : Enter Number2 : sum = 0\r\n"
	                                         "Multi of SUM = 0\r\n");
	EXPECT_EQ(outcome.exit_status, EXIT_FAILURE);
}

// However standard output fails, the program ends with a failure status and
// keeps quiet about it, even when the entries themselves were fine.
struct OutputFailureCase {
	const char *name;
	child::Output output;
};

class OutputFailure : public testing::TestWithParam<OutputFailureCase> {};

TEST_P(OutputFailure, EndsWithFailureStatus)
{
	const child::Outcome outcome = child::run(program_command, "3\n4\n", GetParam().output);
	EXPECT_EQ(outcome.errors, "");
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.exit_status, EXIT_FAILURE);
}

INSTANTIATE_TEST_SUITE_P(Streams, OutputFailure,
                         testing::Values(OutputFailureCase{"device_full",
                                                           child::Output::device_full},
                                         OutputFailureCase{"closed", child::Output::closed}),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

} // namespace
