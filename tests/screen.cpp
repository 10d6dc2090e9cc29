#include "screen.hpp"

#include <cstdint>
#include <vterm.h>

namespace screen {
namespace {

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
	row.erase(row.find_last_not_of(' ') + 1);
}

} // namespace

void PrintTo(const Screen &screen, std::ostream *os)
{
	*os << "cursor at row " << screen.cursor_row << ", column " << screen.cursor_column;
	std::size_t shown = screen.rows.size();
	while (shown > 0 && screen.rows[shown - 1].empty())
		--shown;
	for (std::size_t row = 0; row < shown; ++row)
		*os << "\n    |" << screen.rows[row] << '|';
	*os << "\n    (" << screen.rows.size() - shown << " blank rows below)";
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
			screen.rows.at(static_cast<std::size_t>(screen.cursor_row)) += c;
			++screen.cursor_column;
		}
	}
	for (std::string &row : screen.rows)
		drop_trailing_blanks(row);
	return screen;
}

Emulator::Emulator(int rows, int columns)
    : terminal_(vterm_new(rows, columns)), rows_(rows), columns_(columns)
{
	vterm_set_utf8(terminal_, 1);
	vterm_screen_reset(vterm_obtain_screen(terminal_), 1);
}

Emulator::~Emulator()
{
	vterm_free(terminal_);
}

void Emulator::feed(std::string_view bytes)
{
	vterm_input_write(terminal_, bytes.data(), bytes.size());
}

Screen Emulator::screen() const
{
	const VTermScreen *cells = vterm_obtain_screen(terminal_);
	Screen screen;
	for (int row = 0; row < rows_; ++row) {
		std::string text;
		for (int column = 0; column < columns_; ++column) {
			VTermScreenCell cell;
			vterm_screen_get_cell(cells, VTermPos{row, column}, &cell);
			const std::uint32_t code_point = cell.chars[0];
			if (code_point == 0)
				text += ' ';
			else if (code_point <= 0x10ffff) // not the second half of a wide character
				append_utf8(text, code_point);
		}
		drop_trailing_blanks(text);
		screen.rows.push_back(std::move(text));
	}
	VTermPos cursor;
	vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &cursor);
	screen.cursor_row = cursor.row;
	screen.cursor_column = cursor.col;
	return screen;
}

} // namespace screen
