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

// Output mode bits.
inline constexpr std::uint32_t processed_output = 0x1;
inline constexpr std::uint32_t wrap_at_end_of_line = 0x2;
inline constexpr std::uint32_t vt_processing = 0x4;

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
	std::uint16_t initial_attributes = 0; // the colours the buffer was made in
	std::uint16_t attributes = 0;         // the colours new text and blanks take
	std::uint32_t mode = 0;
	std::vector<Cell> cells; // row after row

	// What the host does with what is asked of it.
	bool refuses_vt = false;               // SetConsoleMode fails with VT processing in it
	bool ignores_erase_scrollback = false; // ESC[3J parsed and ignored (Windows 10 1607)
	bool write_fails = false;
	std::size_t write_limit = std::numeric_limits<std::size_t>::max(); // bytes a write takes

	std::string sequence; // an escape sequence begun but not yet ended
	// Every escape sequence the host has parsed, ESC left out, such as "[2J":
	// behind a pseudo-console these are what reach the terminal.
	std::vector<std::string> sequences_parsed;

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
	void erase_display();
	void erase_scrollback();
};

extern Console console;

} // namespace console_host
