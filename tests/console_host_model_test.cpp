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

// Writes "line 1" to "line N", each ending in CR LF.
void write_lines(int lines)
{
	for (int line = 1; line <= lines; ++line)
		console.write("line " + std::to_string(line) + "\r\n");
}

// A console of the given version 120 columns wide, light red on black, its
// window 80 wide.
void wide_console(Version version)
{
	console = Console(120, 100, 80, 25, 0x0c);
	console.version = version;
}

// An empty console 120 columns wide, the cursor at column 50 of its first
// row, the window then panned 40 columns right by the user.
void pan_right(Version version)
{
	wide_console(version);
	console.set_cursor_position(0, 50);
	console.window_left = 40;
}

// Attributes in hexadecimal, as Windows' headers write them.
std::string hex(unsigned attributes)
{
	char text[8];
	std::snprintf(text, sizeof text, "%04x", attributes);
	return text;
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
	         wide_console(Version::from_2025_08_12);
	         console.window_left = 40;
	         write_vt("\033[H");
	         return place();
         },
         "cursor 0,0 window 0,40"},
        // _EraseAll: past the last character, blanked without the high byte's flags.
        {"erase_display_moves_the_window_below_the_last_character",
         [] {
	         console.set_attributes(0x801f);
	         write_vt("\033[2J");
	         return place() + " " + colours(40, 0) + " " + console.text(39);
         },
         "cursor 64,0 window 40,0 31 line 40"},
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
        {"erase_scrollback_keeps_a_panned_window_across",
         [] {
	         wide_console(Version::from_2025_08_12);
	         write_lines(40);
	         console.set_cursor_position(40, 50);
	         console.window_left = 40;
	         write_vt("\033[3J");
	         return place();
         },
         "cursor 24,50 window 0,40"},
        {"erase_scrollback_ignored_on_windows_10_1607",
         [] {
	         console.ignores_erase_scrollback = true;
	         write_vt("\033[3J");
	         return place() + " " + console.text(0);
         },
         "cursor 40,0 window 16,0 line 1"},
        // TextAttribute(WORD): the current attributes never keep the lead and
        // trail byte flags, whatever a program sets.
        {"current_attributes_drop_the_lead_byte_flags",
         [] {
	         console.set_attributes(0x851f);
	         CONSOLE_SCREEN_BUFFER_INFO info;
	         GetConsoleScreenBufferInfo(output(), &info);
	         return hex(info.wAttributes);
         },
         "841f"},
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
	         console.set_attributes(console_host::reverse_video | 0x1f);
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
	         wide_console(Version::from_2025_08_12);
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
		console.set_attributes(0x1f);
		write_lines(40);
	}
};

TEST_P(HostRule, HoldsInTheModel)
{
	EXPECT_EQ(GetParam().observe(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Host, HostRule, testing::ValuesIn(rule_cases),
                         testing::PrintToStringParamName());

// The rules that changed along the host's history: one fixture, run on a
// host of a given period, and what the host's source at that period leaves.
struct PeriodCase : program::Case {
	Version version;
	std::string (*observe)(Version);
	std::string expected;
};

// 40 lines in a buffer 80 wide, made in light red on black, now writing in
// white on blue; the user has scrolled the window up to the top, away from
// the cursor on row 40 (the virtual bottom stays on row 40).
void scrolled_to_the_top(Version version)
{
	console = Console(80, 100, 80, 25, 0x0c);
	console.version = version;
	write_lines(40);
	console.set_attributes(0x1f);
	console.window_top = 0;
}

// _CursorMovePosition: ESC[3;5H in a window scrolled up and panned right.
std::string cup_in_a_scrolled_window(Version version)
{
	wide_console(version);
	write_lines(40);
	console.window_top = 0;
	console.window_left = 40;
	write_vt("\033[3;5H");
	return place();
}

// _CursorMovePosition: a column beyond the window's last.
std::string cup_beyond_the_window(Version version)
{
	wide_console(version);
	write_lines(40);
	write_vt("\033[1;100H");
	return place();
}

// _EraseScrollback in a window panned right, the cursor 10 columns into it.
std::string erase_scrollback_panned(Version version)
{
	pan_right(version);
	write_vt("\033[3J");
	return place();
}

// _EraseScrollback with the window scrolled up to the top: which rows are
// kept, the cursor and the window, and the colours of the blanks below.
std::string erase_scrollback_scrolled_up(Version version)
{
	scrolled_to_the_top(version);
	write_vt("\033[3J");
	return place() + " [" + console.text(0) + "] [" + console.text(23) + "] [" +
	       console.text(25) + "] " + colours(25, 0) + " " + colours(99, 79);
}

// _EraseScrollback in a buffer with no scrollback (the window at the top),
// with a character below the window as WriteConsoleOutputCharacter leaves it.
std::string erase_scrollback_without_scrollback(Version version)
{
	console = Console(80, 100, 80, 25, 0x0c);
	console.version = version;
	console.set_attributes(0x1f);
	console.write("line 1\r\n");
	console.at(50, 0) = Cell{'x', 0x1f};
	write_vt("\033[3J");
	return place() + " [" + console.text(0) + "] [" + console.text(50) + "] " + colours(50, 0);
}

// ESC[2J with the window scrolled up to the top: the cursor's row.
std::string erase_display_scrolled_up(Version version)
{
	scrolled_to_the_top(version);
	write_vt("\033[2J");
	return place();
}

// ESC[2J with the cursor left of a panned window, and the colours of the
// new window's rows.
std::string erase_display_left_of_a_panned_window(Version version)
{
	wide_console(version);
	write_lines(40);
	console.set_attributes(0x1f);
	console.window_left = 40;
	write_vt("\033[2J");
	return place() + " " + colours(40, 0) + " " + colours(64, 100);
}

// ESC[2J in an empty buffer, its window panned right; the new window's
// colours at its last column and past it.
std::string erase_display_of_an_empty_buffer(Version version)
{
	pan_right(version);
	console.set_attributes(0x801f);
	write_vt("\033[2J");
	return place() + " " + hex(console.at(console.cursor_row, 79).attributes) + " " +
	       hex(console.at(console.cursor_row, 80).attributes);
}

// SetConsoleCursorPosition to row 10 in a window scrolled up, then ESC[H.
std::string cursor_position_then_cup(Version version)
{
	scrolled_to_the_top(version);
	SetConsoleCursorPosition(output(), COORD{0, 10});
	write_vt("\033[H");
	return place();
}

// Text output past the window's right edge.
std::string text_past_the_window(Version version)
{
	wide_console(version);
	write_lines(3);
	console.write(std::string(100, 'x'));
	return place();
}

// A line feed past the window's last row, the window panned right, the
// cursor left of it.
std::string line_feed_past_a_panned_window(Version version)
{
	wide_console(version);
	write_lines(40);
	console.window_left = 40;
	console.write("\r\n");
	return place();
}

// The clear's three sequences in one write, the window panned right with
// the cursor in it.
std::string clear_sequences_panned(Version version)
{
	wide_console(version);
	write_lines(40);
	console.set_cursor_position(40, 50);
	console.window_left = 40;
	write_vt("\033[H\033[2J\033[3J");
	return place();
}

// Behind a pseudo-console: which of the clear's erases reach the terminal.
std::string pseudo_console_erases(Version version)
{
	console = Console(80, 25, 80, 25, 0x0c);
	console.version = version;
	console.pseudo_console = true;
	write_lines(30);
	write_vt("\033[H\033[2J\033[3J");
	std::string forwarded;
	for (const std::string &erase : console.erases_forwarded)
		forwarded += "[" + erase + "]";
	return forwarded;
}

using V = Version;

const PeriodCase period_cases[] = {
        // Until 2fec1787a0 the column counts from the window's left edge, which
        // MoveToBottom sets to 0 until 90316be322; from then on the column is the
        // buffer's, and SetConsoleCursorPositionImpl brings the window to it.
        // From 7f5caa1ba7 nothing moves the window.
        {"cup_in_a_scrolled_window_2019_05", V::from_2019_05_02, cup_in_a_scrolled_window,
         "cursor 18,4 window 16,0"},
        {"cup_in_a_scrolled_window_2020_01", V::from_2020_01_16, cup_in_a_scrolled_window,
         "cursor 18,4 window 16,0"},
        {"cup_in_a_scrolled_window_2020_11", V::from_2020_11_30, cup_in_a_scrolled_window,
         "cursor 18,4 window 16,4"},
        {"cup_in_a_scrolled_window_2022_02", V::from_2022_02_04, cup_in_a_scrolled_window,
         "cursor 18,4 window 16,4"},
        {"cup_in_a_scrolled_window_2022_04", V::from_2022_04_14, cup_in_a_scrolled_window,
         "cursor 18,4 window 0,40"},
        {"cup_in_a_scrolled_window_2025_08", V::from_2025_08_12, cup_in_a_scrolled_window,
         "cursor 18,4 window 0,40"},
        {"cup_beyond_the_window_2019_12", V::from_2019_12_10, cup_beyond_the_window,
         "cursor 16,79 window 16,0"},
        {"cup_beyond_the_window_2020_01", V::from_2020_01_16, cup_beyond_the_window,
         "cursor 16,99 window 16,20"},
        {"cup_beyond_the_window_2022_04", V::from_2022_04_14, cup_beyond_the_window,
         "cursor 16,99 window 16,0"},
        // From 8a05910e3c the write began with the cursor in the window.
        {"cup_beyond_the_window_2025_08", V::from_2025_08_12, cup_beyond_the_window,
         "cursor 16,99 window 16,20"},
        // Until 381b11521a the window is read before MoveToBottom and the cursor
        // keeps its place in it; from then on it keeps its column.
        {"erase_scrollback_panned_2019_05", V::from_2019_05_02, erase_scrollback_panned,
         "cursor 0,10 window 0,0"},
        {"erase_scrollback_panned_2019_12", V::from_2019_12_10, erase_scrollback_panned,
         "cursor 0,50 window 0,40"},
        {"erase_scrollback_panned_2022_02", V::from_2022_02_04, erase_scrollback_panned,
         "cursor 0,50 window 0,40"},
        {"erase_scrollback_panned_2025_08", V::from_2025_08_12, erase_scrollback_panned,
         "cursor 0,50 window 0,40"},
        // Until 5238235268 the rows kept are the window's as the user left it,
        // and the cursor's return to row 40 brings the window back down; from
        // then on they are the virtual viewport's (rows 16 to 40). The blanks
        // below are in the current attributes until 381b11521a, then in the
        // colours the console was made in.
        {"erase_scrollback_scrolled_up_2019_05", V::from_2019_05_02, erase_scrollback_scrolled_up,
         "cursor 40,0 window 16,0 [line 1] [line 24] [] 31 31"},
        {"erase_scrollback_scrolled_up_2019_12", V::from_2019_12_10, erase_scrollback_scrolled_up,
         "cursor 40,0 window 16,0 [line 1] [line 24] [] 12 12"},
        {"erase_scrollback_scrolled_up_2020_11", V::from_2020_11_30, erase_scrollback_scrolled_up,
         "cursor 40,0 window 16,0 [line 1] [line 24] [] 12 12"},
        {"erase_scrollback_scrolled_up_2022_02", V::from_2022_02_04, erase_scrollback_scrolled_up,
         "cursor 24,0 window 0,0 [line 17] [line 40] [] 12 12"},
        {"erase_scrollback_scrolled_up_2022_04", V::from_2022_04_14, erase_scrollback_scrolled_up,
         "cursor 24,0 window 0,0 [line 17] [line 40] [] 12 12"},
        {"erase_scrollback_scrolled_up_2022_05", V::from_2022_05_04, erase_scrollback_scrolled_up,
         "cursor 24,0 window 0,0 [line 17] [line 40] [] 12 12"},
        // ClearScrollback's early return looks at the virtual viewport's top.
        {"erase_scrollback_scrolled_up_2024_01", V::from_2024_01_29, erase_scrollback_scrolled_up,
         "cursor 24,0 window 0,0 [line 17] [line 40] [] 12 12"},
        {"erase_scrollback_scrolled_up_2025_08", V::from_2025_08_12, erase_scrollback_scrolled_up,
         "cursor 24,0 window 0,0 [line 17] [line 40] [] 12 12"},
        // The rows below the window are blanked all the same until 5f71cf3e94;
        // from then on ClearScrollback leaves the buffer alone.
        {"erase_scrollback_without_scrollback_2019_05", V::from_2019_05_02,
         erase_scrollback_without_scrollback, "cursor 1,0 window 0,0 [line 1] [] 31"},
        {"erase_scrollback_without_scrollback_2019_12", V::from_2019_12_10,
         erase_scrollback_without_scrollback, "cursor 1,0 window 0,0 [line 1] [] 12"},
        {"erase_scrollback_without_scrollback_2022_05", V::from_2022_05_04,
         erase_scrollback_without_scrollback, "cursor 1,0 window 0,0 [line 1] [] 12"},
        {"erase_scrollback_without_scrollback_2024_01", V::from_2024_01_29,
         erase_scrollback_without_scrollback, "cursor 1,0 window 0,0 [line 1] [x] 31"},
        // VtEraseAll reads the cursor's row from the window; from 7f5caa1ba7
        // _EraseAll reads it from the virtual viewport.
        {"erase_display_scrolled_up_2019_05", V::from_2019_05_02, erase_display_scrolled_up,
         "cursor 80,0 window 40,0"},
        {"erase_display_scrolled_up_2022_02", V::from_2022_02_04, erase_display_scrolled_up,
         "cursor 80,0 window 40,0"},
        {"erase_display_scrolled_up_2022_04", V::from_2022_04_14, erase_display_scrolled_up,
         "cursor 64,0 window 40,0"},
        {"erase_display_scrolled_up_2025_08", V::from_2025_08_12, erase_display_scrolled_up,
         "cursor 64,0 window 40,0"},
        // VtEraseAll: the cursor's column would be -40; SetCursorPosition fails
        // after the window moved, and nothing is erased.
        {"erase_display_left_of_a_panned_window_2019_05", V::from_2019_05_02,
         erase_display_left_of_a_panned_window, "cursor 40,0 window 40,0 12 12"},
        {"erase_display_left_of_a_panned_window_2022_02", V::from_2022_02_04,
         erase_display_left_of_a_panned_window, "cursor 40,0 window 40,0 12 12"},
        {"erase_display_left_of_a_panned_window_2022_04", V::from_2022_04_14,
         erase_display_left_of_a_panned_window, "cursor 64,0 window 40,40 31 31"},
        {"erase_display_left_of_a_panned_window_2025_08", V::from_2025_08_12,
         erase_display_left_of_a_panned_window, "cursor 64,0 window 40,40 31 31"},
        // Until 381b11521a the current attributes, flags kept, over the window's
        // columns only; until 7f5caa1ba7 the window goes to the left edge and the
        // cursor's column counts from the old one; from f4e0d9f2bd an empty
        // buffer keeps its window at the top.
        {"erase_display_of_an_empty_buffer_2019_05", V::from_2019_05_02,
         erase_display_of_an_empty_buffer, "cursor 1,10 window 1,0 801f 000c"},
        {"erase_display_of_an_empty_buffer_2019_12", V::from_2019_12_10,
         erase_display_of_an_empty_buffer, "cursor 1,10 window 1,0 001f 001f"},
        {"erase_display_of_an_empty_buffer_2022_04", V::from_2022_04_14,
         erase_display_of_an_empty_buffer, "cursor 1,50 window 1,40 001f 001f"},
        {"erase_display_of_an_empty_buffer_2022_05", V::from_2022_05_04,
         erase_display_of_an_empty_buffer, "cursor 0,50 window 0,40 001f 001f"},
        // Until e3f4ec88ec the snap looks at the window, which shows row 10, and
        // SetViewportOrigin, not moving it, leaves the virtual bottom on row 40;
        // until 7f5caa1ba7 ESC[H then goes back down with MoveToBottom. From
        // e3f4ec88ec the snap looks at the virtual viewport and moves it up.
        {"cursor_position_then_cup_2019_05", V::from_2019_05_02, cursor_position_then_cup,
         "cursor 16,0 window 16,0"},
        {"cursor_position_then_cup_2022_02", V::from_2022_02_04, cursor_position_then_cup,
         "cursor 16,0 window 16,0"},
        {"cursor_position_then_cup_2022_04", V::from_2022_04_14, cursor_position_then_cup,
         "cursor 16,0 window 0,0"},
        {"cursor_position_then_cup_2022_05", V::from_2022_05_02, cursor_position_then_cup,
         "cursor 10,0 window 10,0"},
        {"cursor_position_then_cup_2025_08", V::from_2025_08_12, cursor_position_then_cup,
         "cursor 10,0 window 10,0"},
        // AdjustCursorPosition scrolls the window down only, keeping its left
        // edge; from 8a05910e3c a write that began with the cursor in the
        // window brings the window to it, across as well.
        {"text_past_the_window_2019_05", V::from_2019_05_02, text_past_the_window,
         "cursor 3,100 window 0,0"},
        {"text_past_the_window_2024_01", V::from_2024_01_29, text_past_the_window,
         "cursor 3,100 window 0,0"},
        {"text_past_the_window_2025_08", V::from_2025_08_12, text_past_the_window,
         "cursor 3,100 window 0,21"},
        {"line_feed_past_a_panned_window_2019_05", V::from_2019_05_02,
         line_feed_past_a_panned_window, "cursor 41,0 window 17,40"},
        {"line_feed_past_a_panned_window_2024_01", V::from_2024_01_29,
         line_feed_past_a_panned_window, "cursor 41,0 window 17,40"},
        {"line_feed_past_a_panned_window_2025_08", V::from_2025_08_12,
         line_feed_past_a_panned_window, "cursor 41,0 window 16,40"},
        // Until 7f5caa1ba7 ESC[H brings the window to the left edge; from then
        // on the sequences keep it panned, until 8a05910e3c brings it back.
        {"clear_sequences_panned_2019_05", V::from_2019_05_02, clear_sequences_panned,
         "cursor 0,0 window 0,0"},
        {"clear_sequences_panned_2022_02", V::from_2022_02_04, clear_sequences_panned,
         "cursor 0,0 window 0,0"},
        {"clear_sequences_panned_2022_04", V::from_2022_04_14, clear_sequences_panned,
         "cursor 0,0 window 0,40"},
        {"clear_sequences_panned_2024_01", V::from_2024_01_29, clear_sequences_panned,
         "cursor 0,0 window 0,40"},
        {"clear_sequences_panned_2025_08", V::from_2025_08_12, clear_sequences_panned,
         "cursor 0,0 window 0,0"},
        // ESC[3J reaches the terminal from 2d6b8bc33d, ESC[2J from 9fe624ffbc.
        {"pseudo_console_erases_2020_01", V::from_2020_01_16, pseudo_console_erases, ""},
        {"pseudo_console_erases_2020_02", V::from_2020_02_10, pseudo_console_erases, "[[3J]"},
        {"pseudo_console_erases_2020_05", V::from_2020_05_04, pseudo_console_erases, "[[2J][[3J]"},
        {"pseudo_console_erases_2025_08", V::from_2025_08_12, pseudo_console_erases, "[[2J][[3J]"},
};

class HostPeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(HostPeriod, HoldsInTheModel)
{
	EXPECT_EQ(GetParam().observe(GetParam().version), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Host, HostPeriod, testing::ValuesIn(period_cases),
                         testing::PrintToStringParamName());

} // namespace
