// A Windows console is shared with the shell that started the program and
// with what runs after it: the program must leave the console's output mode
// as it found it, whatever that was. The command under test is the
// console_mode helper, which runs sumprod.exe in its own console on a
// terminal, with the mode given, and reports the mode before and after.
#include "child_process.hpp"
#include "program.hpp"
#include "screen.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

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

TEST_P(ConsoleMode, IsLeftAsFound)
{
	child::Process process = child::start(program::with_arguments(GetParam().mode),
	                                      child::Stream::terminal, child::Stream::terminal);
	const child::Outcome outcome = child::finish(process);
	screen::Emulator emulator(child::terminal_rows, child::terminal_columns);
	emulator.feed(outcome.output);
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS) << testing::PrintToString(emulator.screen());
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsoleMode, testing::ValuesIn(mode_cases),
                         testing::PrintToStringParamName());

} // namespace
