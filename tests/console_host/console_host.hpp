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

// The host's source history (microsoft/terminal), as far as the rules below
// differ along it: each value is a period, from the commit where a rule the
// clear meets changed to the next such commit, named after the date of the
// commit it starts at. Which commit a given build of Windows carries is not
// public; a rule that names no period holds for all of them.
enum class Version {
	from_2019_05_02, // d4d59fa339, the first public source, to 381b11521a; read at 53b6f143b3
	from_2019_12_10, // 381b11521a, erases in the erase colours, to 2fec1787a0
	from_2020_01_16, // 2fec1787a0, CUP's column from the buffer's edge, to 2d6b8bc33d
	from_2020_02_10, // 2d6b8bc33d, ESC[3J passed to a pseudo-console's terminal, to 9fe624ffbc
	from_2020_05_04, // 9fe624ffbc, ESC[2J passed on too, to 90316be322
	from_2020_11_30, // 90316be322, MoveToBottom keeps the window's left edge, to 5238235268
	from_2022_02_04, // 5238235268, ESC[3J moves the window down first, to 7f5caa1ba7
	from_2022_04_14, // 7f5caa1ba7, sequences work on the virtual viewport, to e3f4ec88ec
	from_2022_05_02, // e3f4ec88ec, SetConsoleCursorPosition snaps to it, to f4e0d9f2bd
	from_2022_05_04, // f4e0d9f2bd, ESC[2J of an empty buffer stays, to 5f71cf3e94
	from_2024_01_29, // 5f71cf3e94, ESC[3J with no scrollback keeps it, to 8a05910e3c
	from_2025_08_12, // 8a05910e3c with e97388cb27, the window follows output; head 20588130d8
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
	// of rows window_top to window_top + window_rows - 1. A user's scrolling
	// and panning set window_top and window_left alone, as the host's
	// scroll bars do (SetViewportOrigin with updateBottom false).
	int window_columns = 0;
	int window_rows = 0;
	int window_left = 0;
	int window_top = 0;
	// The largest window the screen has room for, whatever the buffer.
	int largest_window_columns = 160;
	int largest_window_rows = 50;
	int cursor_column = 0;
	int cursor_row = 0;
	// The last row of the part of the buffer that sequences address, which
	// a user's scrolling does not move (the host's virtual bottom); the
	// virtual viewport is the window's size ending there, at the window's
	// left edge (GetVirtualViewport; at column 0 until 90316be322).
	int virtual_bottom = 0;
	// The colours the buffer was made in. ESC[3J blanks in the default
	// colours (TextAttribute{}) until 5f71cf3e94, since then in the
	// buffer's initial attributes: as a WORD, which is all a cell holds
	// here, both read back as the console's fill attribute
	// (Settings::GenerateLegacyAttributes), the colours a console is made
	// in; they part only when the defaults change after, which the clear
	// never meets.
	std::uint16_t initial_attributes = 0;
	// What new text takes: colours, and flags such as reverse video. Set it
	// with set_attributes, as a program can, for a state a host reaches.
	std::uint16_t attributes = 0;
	std::uint32_t mode = 0;
	Version version = Version::from_2025_08_12;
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
	// What SetConsoleTextAttribute (and an SGR sequence) leave as the
	// current attributes.
	void set_attributes(std::uint16_t attributes);
	// SetConsoleCursorPosition: false, and nothing moved, outside the buffer.
	bool set_cursor_position(int row, int column);

      private:
	int virtual_top() const;
	void put(char character);
	void new_line();
	void control(char character);
	void output_cursor(int row, int column);
	void run_sequence();
	bool set_origin(int top, int left, bool update_bottom);
	void set_window(int top, int left);
	void move_to_bottom();
	void cursor_position(int row, int column);
	void erase_display();
	void erase_scrollback();
};

extern Console console;

} // namespace console_host
