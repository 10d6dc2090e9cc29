// A model of the Windows console host's screen buffer and output rules, as
// Microsoft documents them (SetConsoleMode, WriteConsole, FillConsoleOutput*,
// SetConsoleCursorPosition, "Console Virtual Terminal Sequences") and as the
// host's public source implements the sequences the program writes. The
// console API of console_host/windows.h acts on `console_host::console`,
// the console that standard output is on.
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
	int rows = 0;        // the whole buffer, scrollback included
	int window_rows = 0; // the visible part, window_top to window_top + window_rows - 1
	int window_top = 0;
	int cursor_column = 0;
	int cursor_row = 0;
	std::uint16_t attributes = 0; // the colours new text and blanks take
	std::uint32_t mode = 0;
	std::vector<Cell> cells; // row after row

	// What the host does with what is asked of it.
	bool refuses_vt = false; // SetConsoleMode fails with VT processing in it
	bool write_fails = false;
	std::size_t write_limit = std::numeric_limits<std::size_t>::max(); // bytes a write takes

	std::string sequence; // an escape sequence begun but not yet ended

	// A buffer of the given size with the window at its top, every cell blank
	// in the given colours and the cursor at the top-left corner.
	Console(int columns, int rows, int window_rows, std::uint16_t attributes);

	Cell &at(int row, int column);
	// The characters of a row, trailing blanks dropped.
	std::string text(int row) const;
	// What WriteConsole and WriteFile do with bytes the host takes.
	void write(std::string_view bytes);
	// Moves the cursor, and the window with it if it leaves the window.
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
