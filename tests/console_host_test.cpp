// The Windows clear, on a model of the console host: src/main.cpp compiled
// as for Windows, with console_host/windows.h in place of the console API, run
// on consoles that Wine cannot give it (every output mode interpreted as the
// host does, a host without VT processing or without the erase of the
// scrollback, a window panned right, a pseudo-console, writes that fail or
// fall short, the current colours with reverse video and underline, hosts
// of earlier years). Whatever the console, once the program has cleared it
// every cell of the buffer is blank in the current colours, without their
// flags, as the host's own erase leaves it, the cursor and the
// window are at the top-left, the mode is as found, and the dialogue starts
// at the top-left. Where the host takes VT processing, it must itself have
// parsed the erase of the screen and then of the scrollback: behind a
// pseudo-console only those reach the terminal's own scrollback.
#include "console_host.hpp"
#include "program.hpp"
#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <stdio_ext.h>
#include <string>
#include <unistd.h>
#include <vector>

int sumprod_main(); // the program's main, renamed in this build

namespace {

using console_host::console;

using console_host::Console;
using console_host::Version;

struct ConsoleCase : program::Case {
	std::uint32_t mode;
	// The period of the host's source whose rules the console follows.
	Version version = Version::from_2025_08_12;
	void (*host)(Console &) = nullptr; // what sets this host apart from the others
	int columns = 80;
	int rows = 300; // a pseudo-console's buffer is its window
	// Behind a pseudo-console: whether the terminal's own scrollback is cleared.
	bool terminal_scrollback_cleared = true;
	// Whether the host's erases leave the window's rows blank in the current
	// colours alone, which the clear that trusts the sequences (below) needs.
	bool sequences_leave_it_clear = true;
};

// The window panned 40 columns right, or scrolled up to the top, by the user.
void panned_right(Console &c)
{
	c.window_left = 40;
}

void scrolled_up(Console &c)
{
	c.window_top = 0;
}

using V = Version;

const ConsoleCase console_cases[] = {
        {"nothing_set", 0x0},
        {"wrap_only", 0x2},
        {"as_a_console_starts", 0x3},
        {"vt_processing_on", 0x7},
        // Before Windows 10, or in legacy mode: no VT processing. Its other
        // rules are taken as the first public source's.
        {"vt_refused", 0x3, V::from_2019_05_02, [](Console &c) { c.refuses_vt = true; }},
        // Windows 10 1607 (build 14393), older than the public source: VT
        // processing, but ESC[3J ignored.
        {"erase_scrollback_ignored", 0x3, V::from_2019_05_02,
         [](Console &c) { c.ignores_erase_scrollback = true; }},
        {"window_panned_right", 0x3, V::from_2025_08_12, panned_right, 120},
        {"window_scrolled_up", 0x3, V::from_2025_08_12, scrolled_up},
        {"pseudo_console", 0x3, V::from_2025_08_12, [](Console &c) { c.pseudo_console = true; }, 80,
         25},
        {"write_fails", 0x3, V::from_2025_08_12, [](Console &c) { c.write_fails = true; }},
        // ESC[H ESC[2J taken by the first write, ESC[3J by the next.
        {"short_write", 0x3, V::from_2025_08_12, [](Console &c) { c.write_limit = 7; }},
        // A program before it left reverse video and underline on.
        {"reverse_video_and_underline", 0x3, V::from_2025_08_12,
         [](Console &c) {
	         c.set_attributes(c.attributes | console_host::reverse_video |
	                          console_host::underscore);
         }},
        // Grid lines; a program that asks for the lead-byte flag too does not
        // get it (TextAttribute(WORD) drops it).
        {"grid_lines", 0x3, V::from_2025_08_12,
         [](Console &c) {
	         c.set_attributes(c.attributes | console_host::grid_horizontal |
	                          console_host::leading_byte);
         }},
        // Hosts of each earlier period of the host's source, each also with its
        // window panned right.
        {"host_from_2019_05", 0x3, V::from_2019_05_02},
        {"host_from_2019_05_panned_right", 0x3, V::from_2019_05_02, panned_right, 120},
        {"host_from_2019_12", 0x3, V::from_2019_12_10},
        {"host_from_2019_12_panned_right", 0x3, V::from_2019_12_10, panned_right, 120},
        {"host_from_2020_01", 0x3, V::from_2020_01_16},
        {"host_from_2020_01_panned_right", 0x3, V::from_2020_01_16, panned_right, 120},
        {"host_from_2020_02", 0x3, V::from_2020_02_10},
        {"host_from_2020_02_panned_right", 0x3, V::from_2020_02_10, panned_right, 120},
        {"host_from_2020_05", 0x3, V::from_2020_05_04},
        {"host_from_2020_05_panned_right", 0x3, V::from_2020_05_04, panned_right, 120},
        {"host_from_2020_11", 0x3, V::from_2020_11_30},
        {"host_from_2020_11_panned_right", 0x3, V::from_2020_11_30, panned_right, 120},
        {"host_from_2022_02", 0x3, V::from_2022_02_04},
        {"host_from_2022_02_panned_right", 0x3, V::from_2022_02_04, panned_right, 120},
        {"host_from_2022_04", 0x3, V::from_2022_04_14},
        {"host_from_2022_04_panned_right", 0x3, V::from_2022_04_14, panned_right, 120},
        {"host_from_2022_05_02", 0x3, V::from_2022_05_02},
        {"host_from_2022_05_02_panned_right", 0x3, V::from_2022_05_02, panned_right, 120},
        {"host_from_2022_05_04", 0x3, V::from_2022_05_04},
        {"host_from_2022_05_04_panned_right", 0x3, V::from_2022_05_04, panned_right, 120},
        {"host_from_2024_01", 0x3, V::from_2024_01_29},
        {"host_from_2024_01_panned_right", 0x3, V::from_2024_01_29, panned_right, 120},
        // Where ESC[3J's rows are the window's, or the virtual viewport's, with
        // the window scrolled away from it.
        {"host_from_2019_05_scrolled_up", 0x3, V::from_2019_05_02, scrolled_up},
        {"host_from_2019_12_scrolled_up", 0x3, V::from_2019_12_10, scrolled_up},
        {"host_from_2022_02_scrolled_up", 0x3, V::from_2022_02_04, scrolled_up},
        {"host_from_2022_04_scrolled_up", 0x3, V::from_2022_04_14, scrolled_up},
        // Until 381b11521a ESC[2J writes the new window in the current
        // attributes with their flags (VtEraseAll): the sequences leave reverse
        // video on the screen.
        {"host_from_2019_05_reverse_video", 0x3, V::from_2019_05_02,
         [](Console &c) { c.set_attributes(c.attributes | console_host::reverse_video); }, 80, 300,
         true, false},
        // Until 2d6b8bc33d no erase reached the terminal behind a
        // pseudo-console: the host's buffer is cleared, the terminal's
        // scrollback stays. Then ESC[3J alone until 9fe624ffbc.
        {"pseudo_console_from_2020_01", 0x3, V::from_2020_01_16,
         [](Console &c) { c.pseudo_console = true; }, 80, 25, false},
        {"pseudo_console_from_2020_02", 0x3, V::from_2020_02_10,
         [](Console &c) { c.pseudo_console = true; }, 80, 25},
};

constexpr std::uint16_t first_colours = 0x0c;   // light red on black
constexpr std::uint16_t current_colours = 0x1f; // white on blue

// Runs the program with the given standard input, its standard output in a
// file; returns its exit status and sets output to what it wrote there.
int run_program(const std::string &input, std::string &output)
{
	std::FILE *input_file = std::tmpfile();
	std::FILE *output_file = std::tmpfile();
	if (input_file == nullptr || output_file == nullptr)
		throw std::runtime_error("no temporary file");
	std::fputs(input.c_str(), input_file);
	std::rewind(input_file);
	std::fflush(stdout);
	const int saved_input = dup(STDIN_FILENO);
	const int saved_output = dup(STDOUT_FILENO);
	dup2(fileno(input_file), STDIN_FILENO);
	dup2(fileno(output_file), STDOUT_FILENO);
	__fpurge(stdin);
	std::clearerr(stdin);

	const int status = sumprod_main();

	std::fflush(stdout);
	dup2(saved_input, STDIN_FILENO);
	dup2(saved_output, STDOUT_FILENO);
	close(saved_input);
	close(saved_output);
	__fpurge(stdin);
	std::clearerr(stdin);
	std::rewind(output_file);
	output.clear();
	for (int c; (c = std::getc(output_file)) != EOF;)
		output += static_cast<char>(c);
	std::fclose(input_file);
	std::fclose(output_file);
	return status;
}

class ConsoleClear : public testing::TestWithParam<ConsoleCase> {
      protected:
	// A console where a user has worked before: made in other colours than
	// the current ones, with a buffer far taller than the largest window the
	// screen has room for, and more rows of earlier output than that window
	// shows; the window is scrolled down to the last of them and the cursor
	// is below it.
	void SetUp() override
	{
		const ConsoleCase &c = GetParam();
		console = Console(c.columns, c.rows, 80, 25, first_colours);
		console.version = c.version;
		for (int line = 1; line <= 120; ++line)
			console.write("earlier output " + std::to_string(line) + "\r\n");
		console.set_attributes(current_colours);
		console.mode = c.mode;
		if (c.host != nullptr)
			c.host(console);
	}
};

// What is left of the console that a clear should have blanked, listed by
// row: its text (an escape sequence shows as ESC and what followed it), or
// that its blanks have other attributes than the given colours.
std::vector<std::string> rows_left(std::uint16_t colours)
{
	const console_host::Cell blank{' ', colours};
	std::vector<std::string> rows;
	for (int row = 0; row < console.rows; ++row)
		for (int column = 0; column < console.columns; ++column)
			if (console.at(row, column) != blank) {
				const std::string text = console.text(row);
				rows.push_back("row " + std::to_string(row) + ": " +
				               (text.empty() ? "blanks in other attributes"
				                             : "'" + text + "'"));
				break;
			}
	return rows;
}

// Every cell blank in the current colours without their flags, the cursor
// and the window at the top-left, the mode as found; where the host takes VT
// processing, ESC[H, ESC[2J and ESC[3J parsed by the host itself, and behind a
// pseudo-console, the terminal's scrollback cleared where the host passes
// them on.
void expect_cleared(const ConsoleCase &c, std::uint16_t colours)
{
	EXPECT_EQ(rows_left(colours), std::vector<std::string>{});
	EXPECT_EQ(console.cursor_row, 0);
	EXPECT_EQ(console.cursor_column, 0);
	EXPECT_EQ(console.window_top, 0);
	EXPECT_EQ(console.window_left, 0);
	EXPECT_EQ(console.mode, c.mode);
	if (!console.refuses_vt && !console.write_fails) {
		const auto &parsed = console.sequences_parsed;
		const std::vector<std::string> clear = {"[H", "[2J", "[3J"};
		EXPECT_NE(std::search(parsed.begin(), parsed.end(), clear.begin(), clear.end()),
		          parsed.end())
		        << "the host did not parse ESC[H, ESC[2J and ESC[3J in a row: "
		        << testing::PrintToString(parsed);
	}
	if (console.pseudo_console) {
		const auto &forwarded = console.erases_forwarded;
		EXPECT_EQ(std::find(forwarded.begin(), forwarded.end(), "[3J") != forwarded.end(),
		          c.terminal_scrollback_cleared)
		        << "the erases the terminal got: " << testing::PrintToString(forwarded);
	}
}

TEST_P(ConsoleClear, LeavesEveryCellBlankAndTheModeAsFound)
{
	if (console.rows > console.window_rows) {
		ASSERT_GT(console.virtual_bottom, console.window_rows)
		        << "the fixture's output does not scroll the window down";
		CONSOLE_SCREEN_BUFFER_INFO info;
		ASSERT_TRUE(GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info));
		ASSERT_NE(console.text(info.dwMaximumWindowSize.Y), "")
		        << "the fixture's output does not reach below the largest window";
	}
	const auto colours = static_cast<std::uint16_t>(console.attributes & console_host::colours);
	std::string output;
	const int status = run_program("3 4\n", output);
	expect_cleared(GetParam(), colours);

	// Then the dialogue, written to the same console as the C runtime writes it.
	console.write_fails = false;
	console.write_limit = SIZE_MAX;
	console.write(output);
	EXPECT_EQ(console.text(0).substr(0, 16), "Enter Number1 : ") << console.text(0);
	EXPECT_EQ(status, EXIT_SUCCESS);
}

// The model is no harsher than the host: a clear that trusts the sequences
// where they have brought the window and the cursor home, and then paints
// only the colours of the rows below the window, is right on every host
// whose erases leave the window's rows blank in the current colours alone;
// where they have not brought them home, it falls back to the full fill.
void clear_trusting_the_sequences()
{
	const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
	DWORD mode;
	if (!GetConsoleMode(output, &mode))
		return;
	if (SetConsoleMode(output, mode | 0x5)) {
		static const char clear[] = "\033[H\033[2J\033[3J";
		DWORD done = 0;
		DWORD written;
		while (done < sizeof clear - 1 &&
		       WriteConsoleA(output, clear + done, sizeof clear - 1 - done, &written,
		                     nullptr) &&
		       written > 0)
			done += written;
		SetConsoleMode(output, mode);
	}
	CONSOLE_SCREEN_BUFFER_INFO screen;
	if (!GetConsoleScreenBufferInfo(output, &screen))
		return;
	const auto colours = static_cast<WORD>(screen.wAttributes & 0x00ff);
	const SHORT window_rows =
	        static_cast<SHORT>(screen.srWindow.Bottom - screen.srWindow.Top + 1);
	const bool home = screen.srWindow.Top == 0 && screen.srWindow.Left == 0 &&
	                  screen.dwCursorPosition.X == 0 && screen.dwCursorPosition.Y == 0;
	const auto cells = [&](SHORT rows) {
		return static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(rows);
	};
	DWORD cells_written;
	if (home) {
		FillConsoleOutputAttribute(output, colours, cells(screen.dwSize.Y - window_rows),
		                           COORD{0, window_rows}, &cells_written);
		return;
	}
	FillConsoleOutputCharacterA(output, ' ', cells(screen.dwSize.Y), COORD{0, 0},
	                            &cells_written);
	FillConsoleOutputAttribute(output, colours, cells(screen.dwSize.Y), COORD{0, 0},
	                           &cells_written);
	SetConsoleCursorPosition(output, COORD{0, 0});
}

// Where the host's erases leave the window's rows clear, the clear that
// trusts the sequences is as right as the program's; where they do not, the
// cells it trusted show it.
TEST_P(ConsoleClear, TrustingTheSequencesIsRightWhereTheHostMakesItSound)
{
	const auto colours = static_cast<std::uint16_t>(console.attributes & console_host::colours);
	clear_trusting_the_sequences();
	if (GetParam().sequences_leave_it_clear)
		expect_cleared(GetParam(), colours);
	else
		EXPECT_NE(rows_left(colours), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleClear, testing::ValuesIn(console_cases),
                         testing::PrintToStringParamName());

} // namespace
