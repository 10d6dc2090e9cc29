// A terminal emulator (libvterm) to see the program's output as a user's
// terminal shows it: the visible rows, where the cursor is, and the rows that
// have scrolled off the top into the terminal's scrollback.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace screen {

struct Screen {
	std::vector<std::string> rows;       // every visible row, trailing blanks dropped
	std::vector<std::string> scrollback; // rows scrolled off the top, oldest first
	int cursor_row = 0;
	int cursor_column = 0;

	friend bool operator==(const Screen &, const Screen &) = default;
};

void PrintTo(const Screen &screen, std::ostream *os);

// A screen of the given height that shows text from its top-left corner, a
// '\n' starting each new row, with the cursor right behind the text and
// nothing in the scrollback.
Screen showing(std::string_view text, int rows);

class Emulator {
      public:
	Emulator(int rows, int columns);
	~Emulator();
	Emulator(const Emulator &) = delete;
	Emulator &operator=(const Emulator &) = delete;

	// What the terminal receives from the program.
	void feed(std::string_view bytes);
	Screen screen() const;

      private:
	VTerm *terminal_;
	int rows_;
	int columns_;
	std::vector<std::string> scrollback_;
	std::size_t erase_scrollback_matched_ = 0; // how much of ESC[3J the input ends with
};

} // namespace screen
