// The console host model itself, held to the host: each row is one rule of
// the host's that the program's clear relies on, taken from its documentation
// or its source, and what the model must show of it; where the rule changed
// along the host's history, a row for each period. A model that broke one of
// them would pass a program that fails on Windows.
#include "console_host.hpp"
#include "program.hpp"
#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

using console_host::Cell;
using console_host::Console;
using console_host::console;
using console_host::Version;

// What a row does to the fixture's console, and what it reads back.
struct RuleCase : program::Case {
	std::string (*observe)();
	std::string expected;
};

HANDLE output()
{
	return GetStdHandle(STD_OUTPUT_HANDLE);
}

std::string place()
{
	return "cursor " + std::to_string(console.cursor_row) + "," +
	       std::to_string(console.cursor_column) + " window " +
	       std::to_string(console.window_top) + "," + std::to_string(console.window_left);
}

// Writes the bytes with processed output and VT processing on.
void write_vt(std::string_view bytes)
{
	console.mode = 0x5;
	console.write(bytes);
}

std::string colours(int row, int column)
{
	return std::to_string(console.at(row, column).attributes);
}

// A console of the given version 120 columns wide, its window panned 40
// columns right and the cursor in it, 10 columns from its left edge.
void pan_right(Version version)
{
	console = Console(120, 100, 80, 25, 0x0c);
	console.version = version;
	console.window_left = 40;
	console.cursor_column = 50;
}

// Attributes in hexadecimal, as Windows' headers write them.
std::string hex(unsigned attributes)
{
	char text[8];
	std::snprintf(text, sizeof text, "%04x", attributes);
	return text;
}

// A console of the given version 120 columns wide, with 40 lines of text,
// its window scrolled up to the top by the user and panned 40 columns right,
// given ESC[3;5H.
void cup_in_a_scrolled_window(Version version)
{
	console = Console(120, 100, 80, 25, 0x0c);
	console.version = version;
	for (int line = 1; line <= 40; ++line)
		console.write("line " + std::to_string(line) + "\r\n");
	console.window_top = 0;
	console.window_left = 40;
	write_vt("\033[3;5H");
}

const RuleCase rule_cases[] = {
        // "Console Virtual Terminal Sequences": sequences need processed output too.
        {"vt_without_processed_output_prints_the_escape",
         [] {
	         console.mode = 0x4;
	         console.write("\033[2J");
	         return console.text(console.cursor_row) + " " + place();
         },
         "\033[2J cursor 40,4 window 16,0"},
        {"vt_with_processed_output_parses_it",
         [] {
	         write_vt("\033[2J");
	         return place();
         },
         "cursor 64,0 window 40,0"},
        // SetConsoleMode: a host without VT processing refuses the whole mode.
        {"legacy_host_refuses_vt",
         [] {
	         console.refuses_vt = true;
	         const BOOL set = SetConsoleMode(output(), 0x7);
	         return std::to_string(set) + " " + std::to_string(console.mode);
         },
         "0 3"},
        {"bits_beyond_the_output_modes_are_refused",
         [] { return std::to_string(SetConsoleMode(output(), 0x23)); }, "0"},
        // SetConsoleOutputModeImpl: VT off resets the parser.
        {"vt_turned_off_drops_a_half_sequence",
         [] {
	         write_vt("\033[");
	         SetConsoleMode(output(), 0x1);
	         SetConsoleMode(output(), 0x5);
	         console.write("2J");
	         return console.text(console.cursor_row) + " " + place();
         },
         "2J cursor 40,2 window 16,0"},
        // CursorPosition: the row from the virtual viewport's top, the column from
        // the buffer's edge.
        {"cup_counts_rows_from_the_window",
         [] {
	         write_vt("\033[3;5H");
	         const std::string first = place();
	         console.write("\033[H");
	         return first + " " + place();
         },
         "cursor 18,4 window 16,0 cursor 16,0 window 16,0"},
        {"cup_leaves_a_panned_window_where_it_is",
         [] {
	         console = Console(120, 100, 80, 25, 0x0c);
	         console.window_left = 40;
	         write_vt("\033[H");
	         return place();
         },
         "cursor 0,0 window 0,40"},
        {"cup_since_2022_05_leaves_a_scrolled_window_where_it_is",
         [] {
	         cup_in_a_scrolled_window(Version::until_2024_01);
	         return place();
         },
         "cursor 18,4 window 0,40"},
        // Until 2022-04: back to the virtual bottom first (MoveToBottom), then
        // the column from the window's left edge, set as SetConsoleCursorPosition
        // sets it; until 2020-11 that window is at the left edge.
        {"cup_until_2020_11_goes_back_down_to_the_left_edge",
         [] {
	         cup_in_a_scrolled_window(Version::until_2019_12);
	         const std::string first = place();
	         cup_in_a_scrolled_window(Version::until_2020_11);
	         return first + " " + place();
         },
         "cursor 18,4 window 16,0 cursor 18,4 window 16,0"},
        {"cup_until_2022_04_goes_back_down_and_counts_columns_from_the_window",
         [] {
	         cup_in_a_scrolled_window(Version::until_2022_04);
	         return place();
         },
         "cursor 18,44 window 16,40"},
        // _EraseAll: past the last character, blanked without the high byte's flags.
        {"erase_display_moves_the_window_below_the_last_character",
         [] {
	         console.attributes = 0x801f;
	         write_vt("\033[2J");
	         return place() + " " + colours(40, 0) + " " + console.text(39);
         },
         "cursor 64,0 window 40,0 31 line 40"},
        // Until 2022-04: to the left edge too, the column counted from the old one.
        {"erase_display_of_an_empty_buffer_until_2022_04_moves_down_and_left",
         [] {
	         pan_right(Version::until_2020_11);
	         write_vt("\033[2J");
	         return place();
         },
         "cursor 1,10 window 1,0"},
        {"erase_display_of_an_empty_buffer_until_2022_05_moves_down",
         [] {
	         pan_right(Version::until_2022_05);
	         write_vt("\033[2J");
	         return place();
         },
         "cursor 1,50 window 1,40"},
        // Until 2019-12 (VtEraseAll): the current attributes, flags kept, over
        // the window's columns only.
        {"erase_display_until_2019_12_writes_the_window_alone",
         [] {
	         pan_right(Version::until_2019_12);
	         console.attributes = 0x801f;
	         write_vt("\033[2J");
	         return place() + " " + hex(console.at(1, 79).attributes) + " " +
	                hex(console.at(1, 80).attributes);
         },
         "cursor 1,10 window 1,0 801f 000c"},
        {"erase_display_of_an_empty_buffer_stays_at_the_top",
         [] {
	         console = Console(80, 100, 80, 25, 0x0c);
	         write_vt("\033[2J");
	         return place();
         },
         "cursor 0,0 window 0,0"},
        // TextBuffer::ClearScrollback.
        {"erase_scrollback_moves_the_window_to_the_top",
         [] {
	         write_vt("\033[3J");
	         return place() + " " + console.text(0) + " " + colours(25, 0) + " " +
	                console.text(25) + colours(99, 79);
         },
         "cursor 24,0 window 0,0 line 17 12 12"},
        {"erase_scrollback_at_the_top_does_nothing",
         [] {
	         console = Console(80, 100, 80, 25, 0x0c);
	         console.attributes = 0x1f;
	         console.write("line 1\r\n");
	         console.at(50, 0) = Cell{'x', 0x1f};
	         write_vt("\033[3J");
	         return place() + " " + console.text(0) + " " + console.text(50) + " " +
	                colours(50, 0);
         },
         "cursor 1,0 window 0,0 line 1 x 31"},
        {"erase_scrollback_keeps_a_panned_window_across",
         [] {
	         console = Console(120, 100, 80, 25, 0x0c);
	         for (int line = 1; line <= 40; ++line)
		         console.write("line " + std::to_string(line) + "\r\n");
	         console.window_left = 40;
	         console.cursor_column = 50;
	         write_vt("\033[3J");
	         return place();
         },
         "cursor 24,50 window 0,40"},
        // 2019-12 to 2024-01: the rows below are reset at the top too.
        {"erase_scrollback_at_the_top_resets_the_rows_below_2019_12_to_2024_01",
         [] {
	         console = Console(80, 100, 80, 25, 0x0c);
	         console.version = Version::until_2024_01;
	         console.attributes = 0x1f;
	         console.write("line 1\r\n");
	         console.at(50, 0) = Cell{'x', 0x1f};
	         write_vt("\033[3J");
	         return place() + " " + console.text(0) + " [" + console.text(50) + "] " +
	                colours(50, 0) + " " + colours(99, 79);
         },
         "cursor 1,0 window 0,0 line 1 [] 12 12"},
        // Until 2019-12 (_EraseScrollback): the window scrolled to the top-left
        // corner, every other cell blank in the current attributes.
        {"erase_scrollback_until_2019_12_blanks_all_but_the_window",
         [] {
	         console.version = Version::until_2019_12;
	         console.at(60, 0) = Cell{'x', 0x0c};
	         write_vt("\033[3J");
	         return place() + " " + console.text(0) + " [" + console.text(30) + "] " +
	                colours(30, 0) + " [" + console.text(60) + "] " + colours(99, 0);
         },
         "cursor 24,0 window 0,0 line 17 [] 31 [] 31"},
        {"erase_scrollback_until_2019_12_goes_back_down_to_the_left_edge_first",
         [] {
	         cup_in_a_scrolled_window(Version::until_2019_12);
	         console.window_top = 0;
	         console.window_left = 40;
	         console.attributes = 0x851f;
	         write_vt("\033[3J");
	         return place() + " " + console.text(0) + " " + hex(console.at(0, 100).attributes);
         },
         "cursor 2,4 window 0,0 line 17 841f"},
        {"erase_scrollback_ignored_on_windows_10_1607",
         [] {
	         console.ignores_erase_scrollback = true;
	         write_vt("\033[3J");
	         return place() + " " + console.text(0);
         },
         "cursor 40,0 window 16,0 line 1"},
        // GetScreenBufferInformation: the window as it stands, the largest the screen allows.
        {"buffer_info_reports_the_window_and_the_largest_window",
         [] {
	         CONSOLE_SCREEN_BUFFER_INFO info;
	         GetConsoleScreenBufferInfo(output(), &info);
	         const auto n = [](int value) { return std::to_string(value) + " "; };
	         return n(info.dwSize.X) + n(info.dwSize.Y) + n(info.srWindow.Left) +
	                n(info.srWindow.Top) + n(info.srWindow.Right) + n(info.srWindow.Bottom) +
	                n(info.dwMaximumWindowSize.X) + n(info.dwMaximumWindowSize.Y) +
	                n(info.dwCursorPosition.Y) + n(info.wAttributes);
         },
         "80 100 0 16 79 40 80 50 40 31 "},
        // GetLegacyAttributes: the current attributes with their flags, which text takes too.
        {"buffer_info_and_text_keep_reverse_video",
         [] {
	         console.attributes = console_host::reverse_video | 0x1f;
	         console.write("x");
	         CONSOLE_SCREEN_BUFFER_INFO info;
	         GetConsoleScreenBufferInfo(output(), &info);
	         return hex(info.wAttributes) + " " + hex(console.at(40, 0).attributes);
         },
         "401f 401f"},
        // WriteConsole: a write may take fewer bytes than it is given, and says how many.
        {"write_takes_what_it_can",
         [] {
	         console.write_limit = 3;
	         DWORD written = 0;
	         const BOOL wrote = WriteConsoleA(output(), "abcdef", 6, &written, nullptr);
	         return std::to_string(wrote) + " " + std::to_string(written) + " " +
	                console.text(40);
         },
         "1 3 abc"},
        {"write_that_fails_takes_nothing",
         [] {
	         console.write_fails = true;
	         DWORD written = 7;
	         const BOOL wrote = WriteConsoleA(output(), "abcdef", 6, &written, nullptr);
	         return std::to_string(wrote) + " " + std::to_string(written) + " [" +
	                console.text(40) + "] " + place();
         },
         "0 0 [] cursor 40,0 window 16,0"},
        // SetConsoleCursorPositionImpl: the window follows the cursor, across as well.
        {"cursor_position_brings_the_window_with_it",
         [] {
	         console = Console(120, 100, 80, 25, 0x0c);
	         console.window_left = 40;
	         console.window_top = 50;
	         const BOOL set = SetConsoleCursorPosition(output(), COORD{0, 0});
	         return std::to_string(set) + " " + place();
         },
         "1 cursor 0,0 window 0,0"},
        {"cursor_position_outside_the_buffer_fails",
         [] {
	         const BOOL set = SetConsoleCursorPosition(output(), COORD{0, 100});
	         return std::to_string(set) + " " + place();
         },
         "0 cursor 40,0 window 16,0"},
        // FillConsoleImpl: cut at the buffer's end; from outside it, nothing, and success.
        {"fill_stops_at_the_end_of_the_buffer",
         [] {
	         DWORD written = 0;
	         const BOOL filled =
	                 FillConsoleOutputCharacterA(output(), 'x', 1000, COORD{0, 99}, &written);
	         return std::to_string(filled) + " " + std::to_string(written) + " " +
	                console.text(99).substr(78);
         },
         "1 80 xx"},
        {"fill_of_attributes_drops_the_lead_byte_flags",
         [] {
	         DWORD written = 0;
	         const auto flags = console_host::reverse_video | console_host::underscore |
	                            console_host::grid_horizontal | console_host::leading_byte;
	         FillConsoleOutputAttribute(output(), static_cast<WORD>(flags | 0x1f), 2,
	                                    COORD{0, 0}, &written);
	         return hex(console.at(0, 1).attributes) + " " + hex(console.at(0, 2).attributes);
         },
         "c41f 001f"},
        {"fill_from_outside_the_buffer_fills_nothing",
         [] {
	         DWORD written = 1;
	         const BOOL filled =
	                 FillConsoleOutputAttribute(output(), 0x1f, 10, COORD{0, 100}, &written);
	         return std::to_string(filled) + " " + std::to_string(written);
         },
         "1 0"},
};

class HostRule : public testing::TestWithParam<RuleCase> {
      protected:
	// A console made in light red on black, now writing in white on blue:
	// 40 lines of text in a buffer of 100 rows, a window of 25 scrolled down
	// to the cursor below them (window rows 16 to 40), the mode as a console
	// starts. "line N" is on row N - 1.
	void SetUp() override
	{
		console = Console(80, 100, 80, 25, 0x0c);
		console.attributes = 0x1f;
		for (int line = 1; line <= 40; ++line)
			console.write("line " + std::to_string(line) + "\r\n");
	}
};

TEST_P(HostRule, HoldsInTheModel)
{
	EXPECT_EQ(GetParam().observe(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Host, HostRule, testing::ValuesIn(rule_cases),
                         testing::PrintToStringParamName());

} // namespace
