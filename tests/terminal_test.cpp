// The dialogue on a terminal as its user sees it: the program runs on a
// pseudo-terminal whose output goes to a terminal emulator, and the tests
// look at the emulator's screen and scrollback.
#include "child_process.hpp"
#include "program.hpp"
#include "screen.hpp"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr int rows = child::terminal_rows;
constexpr std::size_t prompt_length = 16; // "Enter Number1 : "
constexpr std::string_view clear_sequence = "\033[H\033[2J\033[3J";

// Whatever ran before: taller than the screen, so that its first rows have
// already scrolled into the terminal's scrollback. The clear must take it
// away from both.
const std::string old_text = [] {
	std::string text;
	for (int line = 1; line <= 40; ++line)
		text += "old line " + std::to_string(line) + "\r\n";
	return text + "$ sumprod\r\n";
}();

// Whether the program waits for input: natively, blocked in a read, so all
// it wrote before is out; under Wine, its console host reads the terminal raw.
bool waiting_for_input(const child::Process &process)
{
	return program::windows ? child::terminal_reads_raw(process)
	                        : child::blocked_reading_input(process);
}

// Reads what the program writes until it waits for input and shows_expected()
// says that what it wrote is complete; false if its output ends or the hang
// limit passes before.
template <typename Predicate>
bool wait_until_waiting(child::Process &process, Predicate shows_expected)
{
	const auto deadline = std::chrono::steady_clock::now() + child::hang_limit;
	for (;;) {
		const bool waiting = waiting_for_input(process);
		const bool output_open = child::read_for(process, std::chrono::milliseconds(20));
		if (waiting && shows_expected())
			return true;
		if (!output_open || std::chrono::steady_clock::now() > deadline)
			return false;
	}
}

// The program started on a terminal whose screen already shows old text;
// standard input may be a pipe instead.
class OnTerminal {
      public:
	// The program's output reaches the emulator only behind the old text.
	explicit OnTerminal(child::Stream input = child::Stream::terminal)
	    : emulator_(rows, child::terminal_columns),
	      process_(child::start_program(program::command, input, child::Stream::terminal,
	                                    program::windows))
	{
		emulator_.feed(old_text);
	}

	screen::Screen screen()
	{
		emulator_.feed(std::string_view(process_.seen).substr(fed_));
		fed_ = process_.seen.size();
		return emulator_.screen();
	}

	// Every byte the terminal has had from the program so far.
	const std::string &seen() const
	{
		return process_.seen;
	}

	// Waits until the program waits for input with the expected screen; fails
	// the test if that has not happened within the hang limit.
	bool wait_until_waiting_with(const screen::Screen &expected)
	{
		if (wait_until_waiting(process_, [&] { return screen() == expected; }))
			return true;
		ADD_FAILURE() << "not waiting for input with the expected screen\n"
		              << testing::PrintToString(expected) << "\nit shows\n"
		              << testing::PrintToString(screen());
		return false;
	}

	void type(std::string_view keys)
	{
		child::send(process_, keys);
	}

	// Feeds the rest of the input, reads the program's output to its end
	// and returns how it ended.
	child::Outcome finish(std::string_view input = {})
	{
		return child::finish(process_, input);
	}

      private:
	screen::Emulator emulator_;
	child::Process process_;
	std::size_t fed_ = 0;
};

struct TypingCase : program::Case {
	std::vector<std::string> answers; // typed each time the program waits, one per prompt
	std::string screen;               // the final screen, a '\n' ending each row
	int exit_status;
};

// Enter is "\r", as a terminal sends it; the screen shows what is typed.
const TypingCase typing_cases[] = {
        {"one_number_a_line",
         {"3\r", "4\r"},
         "Enter Number1 : 3\nEnter Number2 : 4\nsum = 7\nMulti of SUM = 12\n",
         EXIT_SUCCESS},
        {"negative_entry",
         {"-5\r", "3\r"},
         "Enter Number1 : -5\nEnter Number2 : 3\nsum = -2\nMulti of SUM = -15\n",
         EXIT_SUCCESS},
        {"enter_alone_writes_no_new_prompt",
         {"\r\r5\r", "\r-2\r"},
         "Enter Number1 : \n\n5\nEnter Number2 : \n-2\nsum = 3\nMulti of SUM = -10\n",
         EXIT_SUCCESS},
        {"both_on_one_line_put_the_sum_behind_the_second_prompt",
         {"3 4\r"},
         "Enter Number1 : 3 4\nEnter Number2 : sum = 7\nMulti of SUM = 12\n",
         EXIT_SUCCESS},
        {"letters_after_the_first_entry_answer_the_second_prompt",
         {"12abc\r"},
         "Enter Number1 : 12abc\nEnter Number2 : sum = 12\nMulti of SUM = 0\n",
         EXIT_FAILURE},
};

// Ctrl-D on an empty line ends the input on a Linux terminal.
const TypingCase end_of_input_cases[] = {
        {"at_the_first_prompt",
         {"\x04"},
         "Enter Number1 : Enter Number2 : sum = 0\nMulti of SUM = 0\n",
         EXIT_FAILURE},
        {"at_the_second_prompt",
         {"8\r", "\x04"},
         "Enter Number1 : 8\nEnter Number2 : sum = 8\nMulti of SUM = 0\n",
         EXIT_FAILURE},
};

class Screen : public testing::TestWithParam<TypingCase> {};

TEST_P(Screen, ShowsOnlyTheDialogueFromTheTopLeftEachTimeItWaits)
{
	const TypingCase &c = GetParam();
	OnTerminal terminal;
	std::size_t prompt_end = 0;
	for (const std::string &answer : c.answers) {
		prompt_end = c.screen.find("Enter Number", prompt_end) + prompt_length;
		ASSERT_TRUE(terminal.wait_until_waiting_with(
		        screen::showing(std::string_view(c.screen).substr(0, prompt_end), rows)));
		terminal.type(answer);
	}
	const child::Outcome outcome = terminal.finish();
	EXPECT_EQ(terminal.screen(), screen::showing(c.screen, rows));
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.exit_status, c.exit_status);
}

INSTANTIATE_TEST_SUITE_P(Typing, Screen, testing::ValuesIn(typing_cases),
                         testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(EndOfInput, Screen, testing::ValuesIn(end_of_input_cases),
                         testing::PrintToStringParamName());

// Only standard output decides whether the screen is cleared: typed at a
// terminal with the output sent elsewhere, the output is exactly what a pipe
// gets, with no clear in it.
class TypedOutputRedirected : public testing::TestWithParam<child::Stream> {};

TEST_P(TypedOutputRedirected, GetsNoClear)
{
	child::Process process = child::start_program(program::command, child::Stream::terminal,
	                                              GetParam(), program::windows);
	for (const char *answer : {"6\r", "-7\r"}) {
		ASSERT_TRUE(wait_until_waiting(process, [] { return true; }))
		        << "never waited for input";
		child::send(process, answer);
	}
	const child::Outcome outcome = child::finish(process);
	EXPECT_EQ(outcome.output, program::plain_output(-1, -42));
	EXPECT_EQ(outcome.errors, "");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(MixedStreams, TypedOutputRedirected,
                         testing::Values(child::Stream::pipe, child::Stream::file),
                         testing::PrintToStringParamName());

// And with the input from a pipe, a terminal on standard output is cleared.
TEST(MixedStreams, PipedInputClearsTheTerminal)
{
	OnTerminal terminal(child::Stream::pipe);
	const child::Outcome outcome = terminal.finish("3 4\n");
	EXPECT_EQ(terminal.screen(),
	          screen::showing("Enter Number1 : Enter Number2 : sum = 7\nMulti of SUM = 12\n",
	                          rows));
	EXPECT_EQ(outcome.errors, "");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

// The screen is cleared by a fixed sequence, the first bytes the terminal
// gets: cursor home, erase the screen, erase the scrollback. In this order:
// erased before the screen, the scrollback would take in the old screen
// again on a terminal that keeps what an erase of the screen scrolls away.
// Under Wine the console host passes it on unchanged, then repaints the rows
// that the program's fill through the console API blanked again, each update
// between a hide and a show of the cursor; what that shows is the screen
// tests' to judge.
TEST(ClearSequence, IsTheFirstThingTheTerminalGets)
{
	OnTerminal terminal;
	ASSERT_TRUE(terminal.wait_until_waiting_with(screen::showing("Enter Number1 : ", rows)));
	std::string before_prompt = terminal.seen().substr(0, terminal.seen().find('E'));
	if (program::windows) {
		for (const std::string_view cursor : {"\033[?25l", "\033[?25h"})
			for (auto at = before_prompt.find(cursor); at != std::string::npos;
			     at = before_prompt.find(cursor))
				before_prompt.erase(at, cursor.size());
		before_prompt.resize(std::min(before_prompt.size(), clear_sequence.size()));
	} else {
		EXPECT_EQ(terminal.seen(), std::string(clear_sequence) + "Enter Number1 : ");
	}
	EXPECT_EQ(before_prompt, clear_sequence);
	const child::Outcome outcome = terminal.finish("1 2\r");
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS);
}

} // namespace
