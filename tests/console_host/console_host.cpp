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

int Console::virtual_top() const
{
	return virtual_bottom - window_rows + 1;
}

// TextAttribute(WORD) drops the lead and trail byte flags
// (WI_ClearAllFlags(..., COMMON_LVB_SBCSDBCS), since 1ce22a87e6 the mask
// USED_META_ATTRS): the current attributes never hold them.
void Console::set_attributes(std::uint16_t new_attributes)
{
	attributes = static_cast<std::uint16_t>(new_attributes & ~(leading_byte | trailing_byte));
}

// SetViewportOrigin (absolute): nothing when the origin is where it is,
// failure past the buffer's edges; with update_bottom, the virtual bottom
// goes to the window's last row. (From e3f4ec88ec only downwards; but there
// every caller here that moves it up sets the virtual bottom itself next.)
bool Console::set_origin(int top, int left, bool update_bottom)
{
	if (top == window_top && left == window_left)
		return true;
	if (top < 0 || left < 0 || top + window_rows > rows || left + window_columns > columns)
		return false;
	window_top = top;
	window_left = left;
	const int bottom = top + window_rows - 1;
	if (update_bottom)
		virtual_bottom = bottom;
	return true;
}

// SetConsoleWindowInfoImpl with the window's own size: SetViewport, which
// does nothing when the window is already there and otherwise moves the
// virtual bottom with it. (From 741633ef7a, 2023-09-18, the sequences' own
// moves set the virtual bottom even then; the clear reads nothing that
// depends on it.)
void Console::set_window(int top, int left)
{
	if (top == window_top && left == window_left)
		return;
	window_top = top;
	window_left = left;
	virtual_bottom = top + window_rows - 1;
}

// MoveToBottom: the window goes to the virtual viewport.
void Console::move_to_bottom()
{
	set_origin(virtual_top(), version >= Version::from_2020_11_30 ? window_left : 0, true);
}

// SetConsoleCursorPositionImpl: the cursor is set, then the window moved as
// little as it must to show it, across as well as down, from where it is;
// from e3f4ec88ec from the virtual viewport instead, and the virtual bottom
// then follows the window up as well as down (UpdateBottom).
// (SCREEN_INFORMATION::SetCursorPosition also moves the virtual bottom down
// to a cursor below it from 348f46866a, 2020-04-14: after the snap it is
// never below it here.)
bool Console::set_cursor_position(int row, int column)
{
	if (row < 0 || row >= rows || column < 0 || column >= columns)
		return false;
	cursor_row = row;
	cursor_column = column;
	const bool from_virtual = version >= Version::from_2022_05_02;
	int top = from_virtual ? virtual_top() : window_top;
	int left = window_left;
	top = std::clamp(top, row - window_rows + 1, row);
	left = std::clamp(left, column - window_columns + 1, column);
	set_origin(top, left, true);
	if (from_virtual)
		virtual_bottom = window_top + window_rows - 1;
	return true;
}

// Sequences are parsed only with both processed output and VT processing
// set at the time of the write; otherwise ESC is a character like any other
// (WriteChars). From 8a05910e3c (SnapOnOutput, with e97388cb27 for a
// cursor that is not blinking off at that moment), a write that began with
// the cursor in the window ends with the window moved as little as it must
// to show it, across as well as down (MakeCursorVisible), the virtual
// bottom left alone.
void Console::write(std::string_view bytes)
{
	const bool snap = version >= Version::from_2025_08_12 && cursor_row >= window_top &&
	                  cursor_row < window_top + window_rows && cursor_column >= window_left &&
	                  cursor_column < window_left + window_columns;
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
	if (snap)
		set_origin(
		        std::clamp(window_top, cursor_row - window_rows + 1, cursor_row),
		        std::clamp(window_left, cursor_column - window_columns + 1, cursor_column),
		        false);
}

// Text output moves the cursor as AdjustCursorPosition does (the rules of
// WriteCharsLegacy; text written with VT processing on is taken by the same
// ones here). Until 8a05910e3c, a cursor past the window's last row scrolls
// the window down to it (SetViewportOrigin, relative, with updateBottom), its
// left edge kept; the window never moves across. From 8a05910e3c the window
// stays, and the virtual bottom follows the cursor down
// (SCREEN_INFORMATION::SetCursorPosition); the write's snap moves the window.
void Console::output_cursor(int row, int column)
{
	const int bottom = window_top + window_rows - 1;
	if (version < Version::from_2025_08_12 && row > bottom)
		set_origin(window_top + row - bottom, window_left, true);
	cursor_row = row;
	cursor_column = column;
	if (version >= Version::from_2025_08_12)
		virtual_bottom = std::max(virtual_bottom, row);
}

// Without wrapping, the last cell of the row takes each further character.
void Console::put(char character)
{
	at(cursor_row, cursor_column) = Cell{character, attributes};
	if (cursor_column + 1 < columns)
		output_cursor(cursor_row, cursor_column + 1);
	else if (mode & wrap_at_end_of_line)
		new_line();
}

// Past the last row, the whole buffer moves up a row and its top row is lost
// (StreamScrollRegion).
void Console::new_line()
{
	if (cursor_row + 1 < rows) {
		output_cursor(cursor_row + 1, 0);
		return;
	}
	cells.erase(cells.begin(), cells.begin() + columns);
	cells.resize(cells.size() + static_cast<std::size_t>(columns), Cell{' ', attributes});
	output_cursor(cursor_row, 0);
}

// A line feed also returns the carriage: DISABLE_NEWLINE_AUTO_RETURN is not modelled.
void Console::control(char character)
{
	switch (character) {
	case '\r':
		output_cursor(cursor_row, 0);
		break;
	case '\n':
		new_line();
		break;
	case '\b':
		output_cursor(cursor_row, std::max(cursor_column - 1, 0));
		break;
	case '\t':
		output_cursor(cursor_row, std::min((cursor_column / 8 + 1) * 8, columns - 1));
		break;
	default: // the bell rings; the buffer is unchanged
		break;
	}
}

// CSI sequences: CUP (H), and ED (J) 2 and 3; any other stops the test, so
// that the model never passes what it cannot show.
// Behind a pseudo-console an erase reaches the terminal when its dispatch
// returns false there (AdaptDispatch::EraseInDisplay, "&& !isPty"): ESC[3J
// from 2d6b8bc33d, ESC[2J from 9fe624ffbc; before, nothing a program writes
// clears the terminal's scrollback. (From 450eec48de, 2024-08-01, every
// sequence passes through, these two as before.)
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
	if (pseudo_console &&
	    version >= (parameters[0] == 3 ? Version::from_2020_02_10 : Version::from_2020_05_04))
		erases_forwarded.push_back(name);
	if (parameters[0] == 2)
		erase_display();
	else if (!ignores_erase_scrollback)
		erase_scrollback();
}

// CUP (AdaptDispatch::_CursorMovePosition), its parameters counted from 1, 0
// taken as 1, the row clamped to the window's height.
//  - Until 7f5caa1ba7: MoveToBottom first; the row counts from the window's
//    top, and the cursor is set with SetConsoleCursorPositionImpl, which
//    moves the window where it must. The column counts from the window's
//    left edge, no further than its last column, until 2fec1787a0 (read at
//    53b6f143b3); from then on from the buffer's, no further than its last.
//  - From 7f5caa1ba7: the row counts from the virtual viewport's top
//    (ConhostInternalGetSet::GetViewport), the column from the buffer's
//    edge, and the cursor alone is set: the window stays where it is.
void Console::cursor_position(int row, int column)
{
	const int row_offset = std::clamp(row, 1, window_rows) - 1;
	const int column_in_buffer = std::clamp(column, 1, columns) - 1;
	if (version >= Version::from_2022_04_14) {
		cursor_row = virtual_top() + row_offset;
		cursor_column = column_in_buffer;
		return;
	}
	move_to_bottom();
	const int column_in_window =
	        window_left + std::min(std::max(column, 1), window_columns) - 1;
	set_cursor_position(window_top + row_offset, version >= Version::from_2020_01_16
	                                                     ? column_in_buffer
	                                                     : column_in_window);
}

// ED 2: the window moves down to the row after the last character
// (GetLastNonSpaceCharacter over the whole buffer), so that what was on the
// screen goes into the scrollback; past the buffer's end its top rows are
// lost. The cursor keeps its row in the frame it was read from.
//  - Until 7f5caa1ba7 (SCREEN_INFORMATION::VtEraseAll): the cursor's place
//    is read from the window, column and row; the window goes to the new
//    top at column 0 (SetViewportOrigin, updateBottom), then the cursor to
//    the same place in it. A cursor left of a panned window has no such
//    place: SetCursorPosition fails, and RETURN_IF_FAILED leaves before the
//    erase, the window moved and the cursor where it was.
//    Until 381b11521a (read at 53b6f143b3) the new window is written in the
//    current attributes, flags kept, over the window's columns only; from
//    then on its rows, full width, are blanked in the erase colours: the
//    current ones without the flags of the high byte (SetStandardErase).
//  - From 7f5caa1ba7 (AdaptDispatch::_EraseAll): the cursor's row is read
//    from the virtual viewport and its column stays; the window goes to the
//    new top keeping its left edge (SetViewportPosition, with the virtual
//    bottom), its rows blanked in the erase colours. From f4e0d9f2bd a
//    buffer whose only character is in its very first cell (or that has
//    none) keeps its window at the top. (From 4a243f0445, 2024-05-17, the
//    window is not moved when the new top is the virtual viewport's own,
//    which only a window scrolled away from it shows, and which the clear's
//    ESC[3J then moves anyway.)
void Console::erase_display()
{
	int last_row = 0;
	int last_column = 0;
	for (int row = 0; row < rows; ++row)
		if (const std::string characters = text(row); !characters.empty()) {
			last_row = row;
			last_column = static_cast<int>(characters.size()) - 1;
		}
	const bool from_virtual = version >= Version::from_2022_04_14;
	const int row_in_frame = cursor_row - (from_virtual ? virtual_top() : window_top);
	const int column_in_window = cursor_column - window_left;
	const bool empty_stays = version >= Version::from_2022_05_04;
	int new_top = empty_stays && last_row == 0 && last_column == 0 ? 0 : last_row + 1;
	const int overflow = new_top + window_rows - rows;
	if (overflow > 0) {
		cells.erase(cells.begin(), cells.begin() + overflow * columns);
		cells.resize(static_cast<std::size_t>(rows * columns), Cell{' ', attributes});
		new_top -= overflow;
	}
	const auto erase_attributes = static_cast<std::uint16_t>(attributes & colours);
	if (from_virtual) {
		if (version >= Version::from_2024_01_29) {
			set_origin(new_top, window_left, true);
			virtual_bottom = new_top + window_rows - 1;
		} else {
			set_window(new_top, window_left);
		}
		cursor_row = new_top + row_in_frame;
	} else {
		set_origin(new_top, 0, true);
		if (column_in_window < 0 || column_in_window >= columns ||
		    new_top + row_in_frame < 0 || new_top + row_in_frame >= rows)
			return;
		cursor_row = new_top + row_in_frame;
		cursor_column = column_in_window;
		if (version == Version::from_2019_05_02) {
			for (int row = new_top; row < new_top + window_rows; ++row)
				for (int column = 0; column < window_columns; ++column)
					at(row, column) = Cell{' ', attributes};
			return;
		}
	}
	std::fill(cells.begin() + new_top * columns,
	          cells.begin() + (new_top + window_rows) * columns, Cell{' ', erase_attributes});
}

// ED 3 (AdaptDispatch::_EraseScrollback).
//  - Until 381b11521a (read at 53b6f143b3): the window is read, then
//    MoveToBottom; the window as read is scrolled to the top-left corner
//    (ScrollConsoleScreenBuffer), every other cell of the buffer blanked in
//    the current attributes, flags kept (the rows below the window's height
//    and the columns right of its width); the window goes to the top-left
//    corner (SetConsoleWindowInfo), then the cursor to its old place in the
//    window as read (SetConsoleCursorPosition, which brings the window to
//    it; outside the buffer it fails and the cursor stays).
//  - From 381b11521a: the same, but full width (PrivateScrollRegion): the
//    window's rows go to the top of the buffer, every row below them is
//    blanked in the default colours (PrivateFillRegion, TextAttribute{}),
//    the window goes to the top keeping the left edge it was read with,
//    and the cursor keeps its column and goes to its old row in it.
//  - From 5238235268: MoveToBottom before the window is read, so that the
//    rows kept are the virtual viewport's.
//  - From 7f5caa1ba7: the virtual viewport is read and nothing moves it
//    first; its rows go to the top and those below are blanked
//    (TextBuffer::ScrollRows and _FillRect), the window goes to the top
//    keeping its left edge (SetViewportPosition), and the cursor, its
//    column kept, up with the rows; the window stays where that leaves it.
//  - From 5f71cf3e94 (TextBuffer::ClearScrollback): the same, but in the
//    buffer's initial attributes, and with a virtual viewport already at the
//    top the buffer is left alone: only the window goes to the top.
void Console::erase_scrollback()
{
	if (version >= Version::from_2022_04_14) {
		const int top = virtual_top();
		if (version < Version::from_2024_01_29 || top > 0) {
			std::copy(cells.begin() + top * columns,
			          cells.begin() + (top + window_rows) * columns, cells.begin());
			std::fill(cells.begin() + window_rows * columns, cells.end(),
			          Cell{' ', initial_attributes});
		}
		if (version >= Version::from_2024_01_29) {
			set_origin(0, window_left, true);
			virtual_bottom = window_rows - 1;
		} else {
			set_window(0, window_left);
		}
		cursor_row -= top;
		return;
	}
	if (version >= Version::from_2022_02_04)
		move_to_bottom();
	const int top = window_top;
	const int left = window_left;
	if (version < Version::from_2022_02_04)
		move_to_bottom();
	if (version == Version::from_2019_05_02) {
		std::vector<Cell> kept(cells.size(), Cell{' ', attributes});
		for (int row = 0; row < window_rows; ++row)
			for (int column = 0; column < window_columns; ++column)
				kept[static_cast<std::size_t>(row * columns + column)] =
				        at(top + row, left + column);
		cells = std::move(kept);
		set_window(0, 0);
		set_cursor_position(cursor_row - top, cursor_column - left);
		return;
	}
	std::copy(cells.begin() + top * columns, cells.begin() + (top + window_rows) * columns,
	          cells.begin());
	std::fill(cells.begin() + window_rows * columns, cells.end(),
	          Cell{' ', initial_attributes});
	set_window(0, left);
	set_cursor_position(cursor_row - top, cursor_column);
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
	return is_console(handle) && console.set_cursor_position(position.Y, position.X);
}
