// A Windows console is shared with the shell that started the program and
// with what runs after it: the program must leave the console's output mode
// as it found it. The command under test is the console_mode helper, which
// runs sumprod.exe in its own console on a terminal and reports the mode
// before and after each run.
#include "child_process.hpp"
#include "program.hpp"
#include "screen.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(ConsoleMode, IsLeftAsFound)
{
	constexpr child::TerminalSize size = {24, 80};
	child::Process process = child::start_on_terminal(program::command, size);
	const child::Outcome outcome = child::finish(process);
	screen::Emulator emulator(size.rows, size.columns);
	emulator.feed(outcome.output);
	EXPECT_EQ(outcome.signal, 0);
	EXPECT_EQ(outcome.exit_status, EXIT_SUCCESS) << testing::PrintToString(emulator.screen());
}

} // namespace
