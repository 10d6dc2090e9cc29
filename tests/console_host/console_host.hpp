// A model of the Windows console host's screen buffer and output rules, as
// Microsoft documents them (SetConsoleMode, WriteConsole, FillConsoleOutput*,
// SetConsoleCursorPosition, GetConsoleScreenBufferInfo, "Console Virtual
// Terminal Sequences") and as the host's public source implements them; each
// rule names the host's function it follows. The console API of
// console_host/windows.h acts on `console_host::console`, the console that
// standard output is on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace console_host {

// The host's source history, as far as the rules below differ along it: each
// value is a period, from the commit where a rule the clear meets changed to
// the next such commit, and is named after the month it ends in; where a
// period's source was read at a commit of its own, that commit is named
// too. Which commit a given build of Windows carries is not public; a rule
// that names no period holds for all of them.
enum class Version {
	until_2019_12, // d4d59fa339 (2019-05) to 381b11521a (2019-12-10); read at 53b6f143b3
	until_2020_02, // 381b11521a to 2d6b8bc33d (2020-02-10)
	until_2020_11, // 2d6b8bc33d to 90316be322 (2020-11-30); read at 9fe624ffbc
	until_2022_04, // 90316be322 to 7f5caa1ba7 (2022-04-14)
	until_2022_05, // 7f5caa1ba7 to f4e0d9f2bd (2022-05-04)
	until_2024_01, // f4e0d9f2bd to 5f71cf3e94 (2024-01-29); read at d11ea72639
	since_2024_01, // 5f71cf3e94 to the head of 2026-08
};

// Output mode bits.
inline constexpr std::uint32_t processed_output = 0x1;
inline constexpr std::uint32_t wrap_at_end_of_line = 0x2;
inline constexpr std::uint32_t vt_processing = 0x4;

// Attribute bits: the colours are the low byte; above them, the flags the
// host keeps with them and reports (COMMON_LVB_*).
inline constexpr std::uint16_t colours = 0x00ff;
inline constexpr std::uint16_t leading_byte = 0x0100;
inline constexpr std::uint16_t trailing_byte = 0x0200;
inline constexpr std::uint16_t grid_horizontal = 0x0400;
inline constexpr std::uint16_t reverse_video = 0x4000;
inline constexpr std::uint16_t underscore = 0x8000;

struct Cell {
	char character = ' ';
	std::uint16_t attributes = 0;

	friend bool operator==(const Cell &, const Cell &) = default;
};

struct Console {
	int columns = 0;
	int rows = 0; // the whole buffer, scrollback included
	// The visible part: columns window_left to window_left + window_columns - 1
	// of rows window_top to window_top + window_rows - 1.
	int window_columns = 0;
	int window_rows = 0;
	int window_left = 0;
	int window_top = 0;
	// The largest window the screen has room for, whatever the buffer.
	int largest_window_columns = 160;
	int largest_window_rows = 50;
	int cursor_column = 0;
	int cursor_row = 0;
	// The window's last row as text output left it, which a user's
	// scrolling does not move (the host's virtual bottom).
	int virtual_bottom = 0;
	std::uint16_t initial_attributes = 0; // the colours the buffer was made in
	// What new text takes: colours, and flags such as reverse video.
	std::uint16_t attributes = 0;
	std::uint32_t mode = 0;
	Version version = Version::since_2024_01;
	std::vector<Cell> cells; // row after row

	// What the host does with what is asked of it.
	bool refuses_vt = false;               // SetConsoleMode fails with VT processing in it
	bool ignores_erase_scrollback = false; // ESC[3J parsed and ignored (Windows 10 1607)
	// Faults injected to test the program's write loop, not rules of the
	// host's: no commit takes part of a buffer of single bytes, or fails a
	// write to a console.
	bool write_fails = false;
	std::size_t write_limit = std::numeric_limits<std::size_t>::max(); // bytes a write takes
	// Behind a pseudo-console (ConPTY) the host draws on a terminal, and
	// only some of the sequences it parses reach that terminal as they are.
	bool pseudo_console = false;

	std::string sequence; // an escape sequence begun but not yet ended
	// Every escape sequence the host has parsed, ESC left out, such as "[2J":
	// behind a pseudo-console these are what reach the terminal.
	std::vector<std::string> sequences_parsed;
	// Of those, the erases that reached the terminal behind a pseudo-console,
	// the only way to clear the terminal's own scrollback.
	std::vector<std::string> erases_forwarded;

	// A buffer of the given size with a window of the given size at its
	// top-left corner, every cell blank in the given colours and the cursor
	// at the top-left corner.
	Console(int columns, int rows, int window_columns, int window_rows,
	        std::uint16_t attributes);

	Cell &at(int row, int column);
	// The characters of a row, trailing blanks dropped.
	std::string text(int row) const;
	// What WriteConsole and WriteFile do with bytes the host takes.
	void write(std::string_view bytes);
	// Moves the cursor, and the window with it where the cursor leaves it.
	void move_cursor(int row, int column);

      private:
	void put(char character);
	void new_line();
	void control(char character);
	void run_sequence();
	void cursor_position(int row, int column);
	void move_to_bottom();
	void scroll_to_top(int first, int count, Cell blank);
	void erase_display();
	void erase_scrollback();
};

extern Console console;

} // namespace console_host
