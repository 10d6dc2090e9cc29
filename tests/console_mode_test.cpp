// A Windows console is shared with the shell that started the program and
// with what runs after it: the program must leave the console's output mode
// as it found it, whatever that was. The command under test is the
// console_mode helper, which runs sumprod.exe in its own console on a
// terminal, with the mode given, and reports the mode before and after, and
// sumprod.exe's exit status.
#include "child_process.hpp"
#include "program.hpp"
#include "screen.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

struct ModeCase : program::Case {
	std::vector<std::string> mode; // the helper's mode argument; none: as the console starts
};

// Output mode bits: 0x1 processed output, 0x2 wrap at the end of a line,
// 0x4 virtual terminal processing.
const ModeCase mode_cases[] = {
        {"as_found", {}},
        {"vt_processing_on", {"0x7"}},
        {"processed_output_off", {"0x2"}},
        {"nothing_set", {"0x0"}},
};

class ConsoleMode : public testing::TestWithParam<ModeCase> {};

// Everything the terminal showed, scrollback first, a line a row.
std::string terminal_text(const child::Outcome &outcome)
{
	screen::Emulator emulator(child::terminal_rows, child::terminal_columns);
	emulator.feed(outcome.output);
	const screen::Screen shown = emulator.screen();
	std::string text;
	for (const auto *rows : {&shown.scrollback, &shown.rows})
		for (const std::string &row : *rows)
			text += row + '\n';
	return text;
}

// The helper's report decides, not Wine's exit status: Wine has been seen to
// crash on its way out (status 127) after the helper had reported.
TEST_P(ConsoleMode, IsLeftAsFound)
{
	child::Process process = child::start_program(program::with_arguments(GetParam().mode),
	                                              child::Stream::terminal,
	                                              child::Stream::terminal, program::windows);
	const std::string text = terminal_text(child::finish(process));

	std::smatch report;
	ASSERT_TRUE(std::regex_search(
	        text, report,
	        std::regex("mode (0x[0-9a-f]+) before, (0x[0-9a-f]+) after, exit status ([0-9]+)")))
	        << "the helper did not report; the terminal showed:\n"
	        << text;
	if (!GetParam().mode.empty()) {
		EXPECT_EQ(report[1], GetParam().mode[0]) << "the helper could not set the mode";
	}
	EXPECT_EQ(report[2], report[1]) << "the mode after the run is not the mode before";
	EXPECT_EQ(report[3], "0") << "sumprod.exe's exit status";
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsoleMode, testing::ValuesIn(mode_cases),
                         testing::PrintToStringParamName());

// A helper that could not start the program (Wine has been seen to fail its
// CreateProcess with error 1359 now and then) never ran it: the run is tried
// again, and a second such failure fails the test with both reports. Here
// the program is not there, so both runs fail.
TEST(ConsoleModeHelper, ThatCannotStartTheProgramIsTriedAgainThenFails)
{
	std::vector<std::string> command = program::command;
	command.back() += ".missing";
	testing::TestPartResultArray failures;
	{
		testing::ScopedFakeTestPartResultReporter reporter(
		        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
		        &failures);
		child::Process process =
		        child::start_program(command, child::Stream::terminal,
		                             child::Stream::terminal, program::windows);
		child::finish(process);
	}
	ASSERT_EQ(failures.size(), 1);
	const std::string message = failures.GetTestPartResult(0).message();
	const auto second = message.find("second run:");
	ASSERT_NE(second, std::string::npos) << message;
	EXPECT_NE(message.substr(0, second).find("could not run"), std::string::npos) << message;
	EXPECT_NE(message.find("could not run", second), std::string::npos) << message;
}

} // namespace
