// The whole dialogue through pipes: input bytes in, exact output and exit
// status out; and what happens when standard output fails.
#include "child_process.hpp"
#include "program.hpp"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using program::plain_output;

struct DialogueCase : program::Case {
	std::string input;
	std::int32_t sum;
	std::int32_t product;
	int exit_status;
};

constexpr int ok = EXIT_SUCCESS;
constexpr int failed = EXIT_FAILURE;

const DialogueCase dialogue_cases[] = {
        {"two_lines", "3\n4\n", 7, 12, ok},
        {"negative_entry", "-5\n3\n", -2, -15, ok},
        {"plus_sign_and_minus_zero", "+7\n-0\n", 7, 0, ok},
        {"both_on_one_line", "3 4\n", 7, 12, ok},
        {"blank_lines_tabs_and_crlf", "\n\n \t3\r\n\r\n\v\f4\r\n", 7, 12, ok},
        {"input_ends_right_after_digits", "3\n4", 7, 12, ok},
        {"leading_zeros_are_in_range", "0000000000002147483647\n-00000000002147483648\n", -1,
         -2147483647 - 1, ok},
        {"sum_wraps_past_the_maximum", "2147483647\n1\n", -2147483647 - 1, 2147483647, ok},
        {"product_wraps_to_zero", "65536\n65536\n", 131072, 0, ok},
        {"product_wraps_to_minus_one", "65537\n65535\n", 131072, -1, ok},
        {"minimum_times_minus_one", "-2147483648\n-1\n", 2147483647, -2147483647 - 1, ok},
        {"minimum_plus_minimum", "-2147483648\n-2147483648\n", 0, 0, ok},
        {"million_digit_entry", std::string(1'000'000, '0') + "42\n1\n", 43, 42, ok},

        // A read that finds no number leaves its value at 0 and the rest of the
        // input where it was.
        {"letters_after_first_entry", "12abc\n", 12, 0, failed},
        {"empty_input", "", 0, 0, failed},
        {"only_white_space", " \n\t\r\n", 0, 0, failed},
        {"second_entry_missing", "3\n", 3, 0, failed},
        {"letters_first", "abc 5\n", 0, 0, failed},
        {"sign_alone_is_taken", "- 5\n", 5, 0, failed},
        {"double_sign", "+-3\n4\n", -3, 0, failed},
        {"decimal_point_stops_the_number", "2.5\n4\n", 2, 0, failed},
        {"non_ascii_space_is_not_skipped",
         "\xa0"
         "5\n6\n",
         0, 0, failed},
        {"nul_byte_stops_the_number", std::string("3\0 4\n", 5), 3, 0, failed},

        // Out of range: every digit is read and the value held at the limit.
        {"just_above_maximum", "2147483648\n1\n", -2147483647 - 1, 2147483647, failed},
        {"just_below_minimum", "-2147483649\n1\n", -2147483647, -2147483647 - 1, failed},
        {"twenty_digits_then_next_entry", "99999999999999999999 5\n", -2147483644, 2147483643,
         failed},
        {"million_nines", std::string(1'000'000, '9') + " 2\n", -2147483647, -2, failed},
        {"in_range_first_out_of_range_second", "1\n-99999999999\n", -2147483647, -2147483647 - 1,
         failed},
};

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, WritesExactOutputAndStatus)
{
	const DialogueCase &c = GetParam();
	const child::Outcome outcome = child::run(program::command, c.input, program::windows);
	EXPECT_EQ(outcome.output, plain_output(c.sum, c.product));
	EXPECT_EQ(outcome.errors, "");
	EXPECT_EQ(outcome.exit_status, c.exit_status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Dialogue, testing::ValuesIn(dialogue_cases),
                         testing::PrintToStringParamName());

TEST(Arguments, AreIgnored)
{
	for (const auto &arguments :
	     std::vector<std::vector<std::string>>{{"--help"}, {"-x", "7"}, {"", "cls", "%d%n"}}) {
		const child::Outcome outcome =
		        child::run(program::with_arguments(arguments), "-5 3\n", program::windows);
		EXPECT_EQ(outcome.output, plain_output(-2, -15)) << arguments[0];
		EXPECT_EQ(outcome.errors, "");
		EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
	}
}

// A driver that writes each number only once its prompt has arrived: the
// prompts must not wait in a buffer while the program waits for input.
TEST(PromptDriver, GetsEachPromptBeforeItAnswers)
{
	child::Process process = child::start_program(program::command, child::Stream::pipe,
	                                              child::Stream::pipe, program::windows);
	ASSERT_TRUE(child::wait_for(process, "Enter Number1 : "));
	EXPECT_EQ(process.seen, "Enter Number1 : ");
	child::send(process, "6\n");
	ASSERT_TRUE(child::wait_for(process, "Enter Number2 : "));
	EXPECT_EQ(process.seen, "Enter Number1 : Enter Number2 : ");
	child::send(process, "-7\n");
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, plain_output(-1, -42));
	EXPECT_EQ(outcome.errors, "");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

// A test that gives up on a program that hangs kills it and all it started:
// under Wine, the Windows program runs in a process of Wine's, not in the
// child itself. So here the program runs behind a shell that waits for it,
// which a kill of the child alone would leave running. What a killed child
// leaves is handed to this process to reap.
TEST(GivingUp, LeavesNoProcessOfTheProgramBehind)
{
	ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
	std::vector<std::string> behind_a_shell = {"/bin/sh", "-c", "\"$@\"; :", "sh"};
	behind_a_shell.insert(behind_a_shell.end(), program::command.begin(),
	                      program::command.end());
	pid_t group = -1;
	int input_held_open = -1; // so that only the kill can end the program, not end of input
	{
		child::Process process = child::start_program(
		        behind_a_shell, child::Stream::pipe, child::Stream::pipe, program::windows);
		ASSERT_TRUE(child::wait_for(process, "Enter Number1 : "));
		group = process.pid;
		input_held_open = dup(process.input);
	}
	const auto deadline = std::chrono::steady_clock::now() + child::hang_limit;
	while (child::group_alive(group) && std::chrono::steady_clock::now() < deadline) {
		while (waitpid(-group, nullptr, WNOHANG) > 0) {
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	const bool left_behind = child::group_alive(group);
	close(input_held_open);
	EXPECT_FALSE(left_behind);
}

// However standard output fails, the program ends with a failure status and
// keeps quiet about it, even when the entries themselves were fine.
class OutputFailure : public testing::TestWithParam<child::Stream> {};

TEST_P(OutputFailure, EndsWithFailureStatus)
{
	child::Process process = child::start(program::command, child::Stream::pipe, GetParam());
	const child::Outcome outcome = child::finish(process, "3\n4\n");
	EXPECT_EQ(outcome.errors, "");
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.exit_status, EXIT_FAILURE);
}

INSTANTIATE_TEST_SUITE_P(Streams, OutputFailure,
                         testing::Values(child::Stream::full, child::Stream::closed),
                         testing::PrintToStringParamName());

// When the reader of its output has gone, the program ends as a filter does
// on its platform: on Linux it is killed by SIGPIPE, or, where its driver
// ignores that signal, the failed write makes its status 1; on Windows the
// status is 1. The reader may go at a prompt, or just before the results,
// which only the flush at the end can find out.
struct BrokenPipeCase : program::Case {
	bool second_prompt_read; // whether the reader goes after the second prompt, not the first
	bool sigpipe_ignored;
};

const BrokenPipeCase broken_pipe_cases[] = {
        {"at_the_first_prompt", false, false},
        {"at_the_first_prompt_sigpipe_ignored", false, true},
        {"before_the_results", true, false},
        {"before_the_results_sigpipe_ignored", true, true},
};

class BrokenPipe : public testing::TestWithParam<BrokenPipeCase> {};

TEST_P(BrokenPipe, EndsTheProgramAsDocumented)
{
	const BrokenPipeCase &c = GetParam();
	std::vector<std::string> command = program::command;
	if (c.sigpipe_ignored)
		command.insert(command.begin(), {"env", "--ignore-signal=PIPE"});
	child::Process process = child::start_program(command, child::Stream::pipe,
	                                              child::Stream::pipe, program::windows);
	ASSERT_TRUE(child::wait_for(process, "Enter Number1 : "));
	if (c.second_prompt_read) {
		child::send(process, "3\n");
		ASSERT_TRUE(child::wait_for(process, "Enter Number2 : "));
	}
	child::close_output(process);
	const child::Outcome outcome =
	        child::finish(process, c.second_prompt_read ? "4\n" : "3 4\n");
	EXPECT_EQ(outcome.errors, "");
	if (program::windows || c.sigpipe_ignored) {
		EXPECT_EQ(outcome.signal, 0);
		EXPECT_EQ(outcome.exit_status, EXIT_FAILURE);
	} else {
		EXPECT_EQ(outcome.signal, SIGPIPE);
	}
}

INSTANTIATE_TEST_SUITE_P(Streams, BrokenPipe, testing::ValuesIn(broken_pipe_cases),
                         testing::PrintToStringParamName());

} // namespace
