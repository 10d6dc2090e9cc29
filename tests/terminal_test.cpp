// The dialogue on a terminal, and what happens when standard output fails.
#include "child_process.hpp"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const std::vector<std::string> program_command = {SUMPROD_PATH};
const std::string clear_screen = "\033[H\033[2J\033[3J";

// What is typed once a marker has appeared on the terminal.
struct Keystrokes {
	const char *after;
	const char *keys;
};

struct TerminalCase {
	const char *name;
	std::vector<Keystrokes> typing;
	std::string screen; // everything the terminal shows, clear sequence aside
	int exit_status;
};

// The terminal echoes what is typed and shows each "\n" as "\r\n".
const TerminalCase terminal_cases[] = {
        {"one_number_a_line",
         {{"Enter Number1 : ", "3\n"}, {"Enter Number2 : ", "4\n"}},
         "Enter Number1 : 3\r\nEnter Number2 : 4\r\nsum = 7\r\nMulti of SUM = 12\r\n",
         EXIT_SUCCESS},
        {"enter_alone_writes_no_new_prompt",
         {{"Enter Number1 : ", "\n\n5\n"}, {"Enter Number2 : ", "\n-2\n"}},
         "Enter Number1 : \r\n\r\n5\r\nEnter Number2 : \r\n-2\r\nsum = 3\r\nMulti of SUM = -10\r\n",
         EXIT_SUCCESS},
        {"both_on_one_line_put_the_sum_behind_the_second_prompt",
         {{"Enter Number1 : ", "3 4\n"}},
         "Enter Number1 : 3 4\r\nEnter Number2 : sum = 7\r\nMulti of SUM = 12\r\n",
         EXIT_SUCCESS},
        {"end_of_input_at_the_first_prompt",
         {{"Enter Number1 : ", "\x04"}}, // Ctrl-D on an empty line
         "Enter Number1 : Enter Number2 : sum = 0\r\nMulti of SUM = 0\r\n",
         EXIT_FAILURE},
};

class Terminal : public testing::TestWithParam<TerminalCase> {};

// Each time the program waits, the screen must show exactly what the final
// screen shows up to that point: a prompt written late, or one too many,
// shows up here.
TEST_P(Terminal, ClearsThenShowsEachPromptBeforeWaiting)
{
	const TerminalCase &c = GetParam();
	const std::string screen = clear_screen + c.screen;
	child::Process process = child::start_on_terminal(program_command);
	for (const Keystrokes &step : c.typing) {
		ASSERT_TRUE(child::wait_for(process, step.after));
		const std::size_t shown = process.seen.find(step.after) + std::strlen(step.after);
		EXPECT_EQ(process.seen, screen.substr(0, shown));
		child::send(process, step.keys);
	}
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, screen);
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.exit_status, c.exit_status);
}

INSTANTIATE_TEST_SUITE_P(Typing, Terminal, testing::ValuesIn(terminal_cases),
                         [](const auto &case_info) { return std::string(case_info.param.name); });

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
