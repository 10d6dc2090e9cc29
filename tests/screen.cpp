/*
 * Turns bytes written to a terminal into rows of text that tests can compare. The emulator passes
 * them to libvterm, collects the rows that scroll off the top through a callback, and on request
 * copies cells, cursor and collected rows into a Screen. An expected Screen is built from plain
 * text instead, without libvterm. Both ways drop trailing spaces from rows, so padding alone makes
 * no difference.
 */
#include "screen.hpp"

#include <cstdint>
#include <vterm.h>

namespace screen {
namespace {

// The lead byte holds the high bits and each byte after it six more: 0xe9 becomes 0xc3 0xa9.
void append_utf8(std::string &text, std::uint32_t code_point)
{
	if (code_point < 0x80) {
		text += static_cast<char>(code_point);
	} else if (code_point < 0x800) {
		text += static_cast<char>(0xc0 | (code_point >> 6));
		text += static_cast<char>(0x80 | (code_point & 0x3f));
	} else if (code_point < 0x10000) {
		text += static_cast<char>(0xe0 | (code_point >> 12));
		text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
		text += static_cast<char>(0x80 | (code_point & 0x3f));
	} else {
		text += static_cast<char>(0xf0 | (code_point >> 18));
		text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
		text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
		text += static_cast<char>(0x80 | (code_point & 0x3f));
	}
}

void drop_trailing_blanks(std::string &row)
{
	// For an empty or all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole
	// row is erased.
	row.erase(row.find_last_not_of(' ') + 1);
}

std::string row_text(const VTermScreenCell *cells, int columns)
{
	std::string text;
	for (int column = 0; column < columns; ++column) {
		// Only a cell's first code point is kept; combining marks after it are left out.
		const std::uint32_t code_point = cells[column].chars[0];
		if (code_point == 0)
			text += ' ';
		else if (code_point <= 0x10ffff) // not the second half of a wide character
			append_utf8(text, code_point);
	}
	drop_trailing_blanks(text);
	return text;
}

constexpr std::string_view erase_scrollback = "\033[3J";

} // namespace

void PrintTo(const Screen &screen, std::ostream *os)
{
	*os << "cursor at row " << screen.cursor_row << ", column " << screen.cursor_column;
	// Blank rows at the bottom are counted, not printed: 24 rows with text in the first 4 end with
	// "20 blank rows below".
	std::size_t shown = screen.rows.size();
	while (shown > 0 && screen.rows[shown - 1].empty())
		--shown;
	for (std::size_t row = 0; row < shown; ++row)
		*os << "\n    |" << screen.rows[row] << '|';
	*os << "\n    (" << screen.rows.size() - shown << " blank rows below)";
	if (screen.scrollback.empty())
		*os << "\n    scrollback: empty";
	else
		*os << "\n    scrollback, oldest first:";
	for (const std::string &row : screen.scrollback)
		*os << "\n    |" << row << '|';
}

Screen showing(std::string_view text, int rows)
{
	Screen screen;
	screen.rows.assign(static_cast<std::size_t>(rows), "");
	for (const char c : text) {
		if (c == '\n') {
			++screen.cursor_row;
			screen.cursor_column = 0;
		} else {
			// Text on a row past the last makes at() throw. Columns count bytes, so they match
			// cells only for ASCII text.
			screen.rows.at(static_cast<std::size_t>(screen.cursor_row)) += c;
			++screen.cursor_column;
		}
	}
	// Trimmed only now, so a cursor after a prompt's trailing space keeps its column.
	for (std::string &row : screen.rows)
		drop_trailing_blanks(row);
	return screen;
}

Emulator::Emulator(int rows, int columns)
    : terminal_(vterm_new(rows, columns)), rows_(rows), columns_(columns)
{
	// Static because libvterm keeps the pointer, not a copy.
	static const VTermScreenCallbacks callbacks = [] {
		VTermScreenCallbacks only_scrollback{};
		only_scrollback.sb_pushline = [](int width, const VTermScreenCell *cells,
		                                 void *user) {
			static_cast<Emulator *>(user)->scrollback_.push_back(
			        row_text(cells, width));
			return 1;
		};
		return only_scrollback;
	}();
	vterm_set_utf8(terminal_, 1);
	VTermScreen *cells = vterm_obtain_screen(terminal_);
	// The callback gets this pointer back, so the emulator must stay at its address while it is
	// fed.
	vterm_screen_set_callbacks(cells, &callbacks, this);
	vterm_screen_reset(cells, 1);
}

Emulator::~Emulator()
{
	vterm_free(terminal_);
}

// libvterm 0.1.4 ignores ESC[3J (erase the scrollback) without a word, since
// it keeps no scrollback of its own; so the sequence is looked for here, also
// when it arrives split between two feeds, and the rows pushed before it are
// dropped. Everything is fed in order, so rows that scroll off after it stay.
void Emulator::feed(std::string_view bytes)
{
	std::size_t fed = 0;
	for (std::size_t i = 0; i < bytes.size(); ++i) {
		// ESC occurs only at the start of the sequence, so a byte that breaks a match can at most
		// begin a new one.
		if (bytes[i] == erase_scrollback[erase_scrollback_matched_])
			++erase_scrollback_matched_;
		else
			erase_scrollback_matched_ = bytes[i] == erase_scrollback[0] ? 1 : 0;
		if (erase_scrollback_matched_ == erase_scrollback.size()) {
			// Written before the clear, so that rows these bytes push are dropped too. In "a",
			// ESC[3J, "b" this writes 5 bytes and leaves 1 for the last write.
			vterm_input_write(terminal_, bytes.data() + fed, i + 1 - fed);
			fed = i + 1;
			scrollback_.clear();
			erase_scrollback_matched_ = 0;
		}
	}
	vterm_input_write(terminal_, bytes.data() + fed, bytes.size() - fed);
}

Screen Emulator::screen() const
{
	const VTermScreen *cells = vterm_obtain_screen(terminal_);
	Screen screen;
	std::vector<VTermScreenCell> row_cells(static_cast<std::size_t>(columns_));
	for (int row = 0; row < rows_; ++row) {
		for (int column = 0; column < columns_; ++column)
			vterm_screen_get_cell(cells, VTermPos{row, column},
			                      &row_cells[static_cast<std::size_t>(column)]);
		screen.rows.push_back(row_text(row_cells.data(), columns_));
	}
	screen.scrollback = scrollback_;
	VTermPos cursor;
	vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &cursor);
	screen.cursor_row = cursor.row;
	screen.cursor_column = cursor.col;
	return screen;
}

} // namespace screen
