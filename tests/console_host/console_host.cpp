// The console host model, and the console API of console_host/windows.h on it.
#include "console_host.hpp"

#include "windows.h"

#include <algorithm>
#include <stdexcept>

namespace console_host {

Console console(80, 300, 80, 25, 0x07);

Console::Console(int columns_, int rows_, int window_columns_, int window_rows_,
                 std::uint16_t attributes_)
    : columns(columns_), rows(rows_), window_columns(window_columns_), window_rows(window_rows_),
      virtual_bottom(window_rows_ - 1), initial_attributes(attributes_), attributes(attributes_),
      mode(processed_output | wrap_at_end_of_line),
      cells(static_cast<std::size_t>(columns_ * rows_), Cell{' ', attributes_})
{
}

Cell &Console::at(int row, int column)
{
	return cells[static_cast<std::size_t>(row * columns + column)];
}

std::string Console::text(int row) const
{
	std::string characters;
	for (int column = 0; column < columns; ++column)
		characters += cells[static_cast<std::size_t>(row * columns + column)].character;
	return characters.erase(characters.find_last_not_of(' ') + 1);
}

// The window moves as little as it must to show the cursor, across as well as
// down (SetConsoleCursorPositionImpl; text output does the same).
void Console::move_cursor(int row, int column)
{
	cursor_row = row;
	cursor_column = column;
	if (cursor_row < window_top)
		window_top = cursor_row;
	else if (cursor_row >= window_top + window_rows)
		window_top = cursor_row - window_rows + 1;
	if (cursor_column < window_left)
		window_left = cursor_column;
	else if (cursor_column >= window_left + window_columns)
		window_left = cursor_column - window_columns + 1;
	virtual_bottom = window_top + window_rows - 1;
}

// Sequences are parsed only with both processed output and VT processing
// set at the time of the write; otherwise ESC is a character like any other
// (WriteChars).
void Console::write(std::string_view bytes)
{
	const bool parse_vt =
	        (mode & (processed_output | vt_processing)) == (processed_output | vt_processing);
	for (const char byte : bytes) {
		if (parse_vt && !sequence.empty()) {
			sequence += byte;
			if (sequence.size() == 2 && byte != '[')
				throw std::logic_error("the model has no escape sequence ESC " +
				                       std::string(1, byte));
			if (sequence.size() > 2 && byte >= 0x40 && byte <= 0x7e)
				run_sequence();
		} else if (parse_vt && byte == '\033') {
			sequence = byte;
		} else if ((mode & processed_output) &&
		           (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' ||
		            byte == '\a')) {
			control(byte);
		} else {
			put(byte);
		}
	}
}

// Without wrapping, the last cell of the row takes each further character.
void Console::put(char character)
{
	at(cursor_row, cursor_column) = Cell{character, attributes};
	if (cursor_column + 1 < columns)
		move_cursor(cursor_row, cursor_column + 1);
	else if (mode & wrap_at_end_of_line)
		new_line();
}

// Past the last row, the whole buffer moves up a row and its top row is lost.
void Console::new_line()
{
	if (cursor_row + 1 < rows) {
		move_cursor(cursor_row + 1, 0);
		return;
	}
	cells.erase(cells.begin(), cells.begin() + columns);
	cells.resize(cells.size() + static_cast<std::size_t>(columns), Cell{' ', attributes});
	move_cursor(cursor_row, 0);
}

// A line feed also returns the carriage: DISABLE_NEWLINE_AUTO_RETURN is not modelled.
void Console::control(char character)
{
	switch (character) {
	case '\r':
		move_cursor(cursor_row, 0);
		break;
	case '\n':
		new_line();
		break;
	case '\b':
		move_cursor(cursor_row, std::max(cursor_column - 1, 0));
		break;
	case '\t':
		move_cursor(cursor_row, std::min((cursor_column / 8 + 1) * 8, columns - 1));
		break;
	default: // the bell rings; the buffer is unchanged
		break;
	}
}

// CSI sequences: CUP (H), and ED (J) 2 and 3; any other stops the test, so
// that the model never passes what it cannot show.
// Behind a pseudo-console, the erases reach the terminal from 2d6b8bc33d
// (2020-02-10; ESC[2J only from 9fe624ffbc, taken here as from the same
// date): before, nothing a program writes clears the terminal's scrollback.
void Console::run_sequence()
{
	const char final_byte = sequence.back();
	std::vector<int> parameters{0};
	for (const char c : sequence.substr(2, sequence.size() - 3)) {
		if (c == ';')
			parameters.push_back(0);
		else if (c >= '0' && c <= '9')
			parameters.back() = parameters.back() * 10 + (c - '0');
		else
			throw std::logic_error("the model has no escape sequence " +
			                       sequence.substr(1));
	}
	const std::string name = sequence.substr(1);
	sequence.clear();
	sequences_parsed.push_back(name);
	if (final_byte == 'H') {
		cursor_position(parameters[0], parameters.size() > 1 ? parameters[1] : 0);
		return;
	}
	if (final_byte != 'J' || (parameters[0] != 2 && parameters[0] != 3))
		throw std::logic_error("the model has no escape sequence " + name);
	if (pseudo_console && version >= Version::until_2020_11)
		erases_forwarded.push_back(name);
	if (parameters[0] == 2)
		erase_display();
	else if (!ignores_erase_scrollback)
		erase_scrollback();
}

// MoveToBottom: the window goes back down to the virtual bottom, which a
// user's scrolling does not move. Until 90316be322 (2020-11-30) also back to
// the left edge, as the virtual viewport (GetVirtualViewport, read at
// 53b6f143b3) starts at column 0; from then on it keeps its place across.
void Console::move_to_bottom()
{
	window_top = virtual_bottom - window_rows + 1;
	if (version < Version::until_2022_04)
		window_left = 0;
}

// CUP (CursorPosition), its parameters counted from 1, 0 taken as 1.
//  - Until 7f5caa1ba7 (2022-04-14; _CursorMovePosition, read at 53b6f143b3
//    and 9fe624ffbc): MoveToBottom first; then the row counts from the
//    window's top and the column from its left edge, and the cursor is set
//    as SetConsoleCursorPosition sets it, moving the window where it must.
//  - Since then: no MoveToBottom; the row counts from the virtual viewport's
//    top and the column from the buffer's left edge, and the window stays
//    where it is.
void Console::cursor_position(int row, int column)
{
	if (version < Version::until_2022_05) {
		move_to_bottom();
		move_cursor(window_top + std::clamp(row, 1, window_rows) - 1,
		            std::min(window_left + std::max(column, 1) - 1, columns - 1));
		return;
	}
	cursor_row = virtual_bottom - window_rows + 1 + std::clamp(row, 1, window_rows) - 1;
	cursor_column = std::clamp(column, 1, columns) - 1;
}

// ED 2 as the host does it (_EraseAll): the window moves down to the row
// after the last character, so that what was on the screen goes into the
// scrollback; past the buffer's end its top rows are lost. The cursor keeps
// its row in the window.
//  - Until 381b11521a (2019-12-10; SCREEN_INFORMATION::VtEraseAll, read at
//    53b6f143b3): the new window is written in the current attributes,
//    flags kept, over the window's columns only.
//  - Since then, the standard erase: the window's rows, full width, blank
//    in the current colours with the flags of the high byte cleared
//    (_GetEraseAttributes).
//  - Until 7f5caa1ba7 (2022-04-14; read at 9fe624ffbc, and taken for
//    2019-11 too): the window's left edge goes back to 0, and the cursor's
//    column counts from the old one (ConvertToOrigin, ConvertFromOrigin).
//    Since then the left edge stays and the column is the buffer's.
//  - Until f4e0d9f2bd (2022-05-04) the window moves down even in an empty
//    buffer; since then, a buffer whose only character is in its very first
//    cell (or that has none) keeps its window at the top.
void Console::erase_display()
{
	int last_row = 0;
	int last_column = 0;
	for (int row = 0; row < rows; ++row)
		if (const std::string characters = text(row); !characters.empty()) {
			last_row = row;
			last_column = static_cast<int>(characters.size()) - 1;
		}
	const int row_in_window = cursor_row - window_top;
	const bool empty_stays = version >= Version::until_2024_01;
	int new_top = empty_stays && last_row == 0 && last_column == 0 ? 0 : last_row + 1;
	const int overflow = new_top + window_rows - rows;
	if (overflow > 0) {
		cells.erase(cells.begin(), cells.begin() + overflow * columns);
		cells.resize(static_cast<std::size_t>(rows * columns), Cell{' ', attributes});
		new_top -= overflow;
	}
	if (version < Version::until_2022_05) {
		cursor_column -= window_left;
		window_left = 0;
	}
	if (version == Version::until_2019_12) {
		for (int row = new_top; row < new_top + window_rows; ++row)
			for (int column = window_left; column < window_left + window_columns;
			     ++column)
				at(row, column) = Cell{' ', attributes};
	} else {
		const auto erase_attributes = static_cast<std::uint16_t>(attributes & colours);
		std::fill(cells.begin() + new_top * columns,
		          cells.begin() + (new_top + window_rows) * columns,
		          Cell{' ', erase_attributes});
	}
	window_top = new_top;
	cursor_row = new_top + row_in_window;
	virtual_bottom = window_top + window_rows - 1;
}

// ED 3 as the host does it.
//  - Until 381b11521a (2019-12-10; AdaptDispatch::_EraseScrollback, read at
//    53b6f143b3): MoveToBottom; the window's rectangle is scrolled to the
//    top-left corner (ScrollConsoleScreenBuffer), every other cell of the
//    buffer is blanked in the current attributes (what the scroll leaves,
//    the rows below the window's height and the columns right of its
//    width), the window goes to the top-left corner, and the cursor keeps
//    its place in the window. Attributes stored that way lose the lead and
//    trail byte flags, as every store of a WORD does (TextAttribute).
//  - Since then (TextBuffer::ClearScrollback): the window's rows move to
//    the top of the buffer, and the window and the cursor move up with
//    them; every row below the window is reset to blanks in the colours the
//    buffer was made in, not the current ones, and the window keeps its
//    place across.
//  - Until 5f71cf3e94 (2024-01-29; read at 9fe624ffbc and d11ea72639) that
//    happens even when the window is already at the top; since then,
//    nothing happens then.
void Console::erase_scrollback()
{
	if (version == Version::until_2019_12) {
		move_to_bottom();
		const Cell blank{' ', static_cast<std::uint16_t>(attributes &
		                                                 ~(leading_byte | trailing_byte))};
		std::vector<Cell> kept(cells.size(), blank);
		for (int row = 0; row < window_rows; ++row)
			for (int column = 0; column < window_columns; ++column)
				kept[static_cast<std::size_t>(row * columns + column)] =
				        at(window_top + row, window_left + column);
		cells = std::move(kept);
		const int row = cursor_row - window_top;
		const int column = cursor_column - window_left;
		window_top = 0;
		window_left = 0;
		move_cursor(row, column);
		return;
	}
	if (window_top <= 0 && version == Version::since_2024_01)
		return;
	scroll_to_top(window_top, window_rows, Cell{' ', initial_attributes});
	std::fill(cells.begin() + window_rows * columns, cells.end(),
	          Cell{' ', initial_attributes});
	cursor_row -= window_top;
	window_top = 0;
	virtual_bottom = window_rows - 1;
}

void Console::scroll_to_top(int first, int count, Cell blank)
{
	if (first == 0)
		return;
	std::copy(cells.begin() + first * columns, cells.begin() + (first + count) * columns,
	          cells.begin());
	std::fill(cells.begin() + std::max(first, count) * columns,
	          cells.begin() + (first + count) * columns, blank);
}

} // namespace console_host

using console_host::console;

namespace {

bool is_console(HANDLE handle)
{
	return handle == &console;
}

bool in_buffer(COORD position)
{
	return position.X >= 0 && position.X < console.columns && position.Y >= 0 &&
	       position.Y < console.rows;
}

// Fills count cells from start, row after row, stopping at the end of the
// buffer; from a start outside the buffer, none, and that succeeds
// (FillConsoleImpl).
template <typename Change>
BOOL fill(HANDLE handle, DWORD length, COORD start, DWORD *written, Change change)
{
	if (!is_console(handle))
		return FALSE;
	*written = 0;
	if (!in_buffer(start))
		return TRUE;
	const auto first = static_cast<std::size_t>(start.Y * console.columns + start.X);
	const std::size_t count = std::min<std::size_t>(length, console.cells.size() - first);
	for (std::size_t i = first; i < first + count; ++i)
		change(console.cells[i]);
	*written = static_cast<DWORD>(count);
	return TRUE;
}

} // namespace

HANDLE GetStdHandle(DWORD std_handle)
{
	return std_handle == STD_OUTPUT_HANDLE ? &console : nullptr;
}

BOOL GetConsoleMode(HANDLE handle, DWORD *mode)
{
	if (!is_console(handle))
		return FALSE;
	*mode = console.mode;
	return TRUE;
}

// The output mode bits a host takes: processed output, wrap at end of line,
// VT processing, no automatic return, the grid; without VT, only the first
// two. Turning VT processing off drops a sequence begun but not ended
// (SetConsoleOutputModeImpl).
BOOL SetConsoleMode(HANDLE handle, DWORD mode)
{
	const DWORD valid = console.refuses_vt ? 0x3 : 0x1f;
	if (!is_console(handle) || (mode & ~valid) != 0)
		return FALSE;
	if (!(mode & console_host::vt_processing))
		console.sequence.clear();
	console.mode = mode;
	return TRUE;
}

BOOL WriteConsoleA(HANDLE handle, const void *buffer, DWORD length, DWORD *written, void *)
{
	*written = 0;
	if (!is_console(handle) || console.write_fails)
		return FALSE;
	const std::size_t taken = std::min<std::size_t>(length, console.write_limit);
	console.write(std::string_view(static_cast<const char *>(buffer), taken));
	*written = static_cast<DWORD>(taken);
	return TRUE;
}

BOOL GetConsoleScreenBufferInfo(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO *info)
{
	if (!is_console(handle))
		return FALSE;
	const auto columns = static_cast<SHORT>(console.columns);
	const auto rows = static_cast<SHORT>(console.rows);
	info->dwSize = {columns, rows};
	info->dwCursorPosition = {static_cast<SHORT>(console.cursor_column),
	                          static_cast<SHORT>(console.cursor_row)};
	info->wAttributes = console.attributes;
	info->srWindow = {static_cast<SHORT>(console.window_left),
	                  static_cast<SHORT>(console.window_top),
	                  static_cast<SHORT>(console.window_left + console.window_columns - 1),
	                  static_cast<SHORT>(console.window_top + console.window_rows - 1)};
	// The largest window the screen has room for, no larger than the buffer
	// (GetMaxWindowSizeInCharacters): not the buffer's size.
	info->dwMaximumWindowSize = {
	        static_cast<SHORT>(std::min(console.columns, console.largest_window_columns)),
	        static_cast<SHORT>(std::min(console.rows, console.largest_window_rows))};
	return TRUE;
}

BOOL FillConsoleOutputCharacterA(HANDLE handle, CHAR character, DWORD length, COORD start,
                                 DWORD *written)
{
	return fill(handle, length, start, written,
	            [character](console_host::Cell &cell) { cell.character = character; });
}

// As given, but for the lead and trail byte flags, which TextAttribute(WORD)
// clears: reverse video, underscore and grid lines stay (FillConsoleImpl).
BOOL FillConsoleOutputAttribute(HANDLE handle, WORD attributes, DWORD length, COORD start,
                                DWORD *written)
{
	const auto stored = static_cast<std::uint16_t>(
	        attributes & ~(console_host::leading_byte | console_host::trailing_byte));
	return fill(handle, length, start, written,
	            [stored](console_host::Cell &cell) { cell.attributes = stored; });
}

BOOL SetConsoleCursorPosition(HANDLE handle, COORD position)
{
	if (!is_console(handle) || !in_buffer(position))
		return FALSE;
	console.move_cursor(position.Y, position.X);
	return TRUE;
}
