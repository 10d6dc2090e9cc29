// sumprod: clear the console, ask for two whole numbers, write their sum and product.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING // older SDK and MinGW-w64 headers
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <unistd.h>
#endif

// The tests also compile the Windows part natively against a model of the
// console host (tests/console_host/), with main renamed.
static void clear_console()
{
#ifdef _WIN32
	// First the sequences the console host's own cls writes: in Windows
	// Terminal only they reach the terminal's own scrollback. The host
	// interprets them only with processed output on as well, and the mode is
	// shared with the shell, so it is put back as found. A pipe or file has
	// no mode and gets nothing.
	const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
	DWORD mode;
	if (!GetConsoleMode(console, &mode))
		return;
	if (SetConsoleMode(console,
	                   mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
		// ESC[3J last: before ESC[2J it would leave the old screen in a new scrollback.
		static const char clear[] = "\033[H\033[2J\033[3J";
		DWORD done = 0;
		DWORD written;
		while (done < sizeof clear - 1 &&
		       WriteConsoleA(console, clear + done, sizeof clear - 1 - done, &written,
		                     nullptr) &&
		       written > 0)
			done += written;
		SetConsoleMode(console, mode);
	}
	// Then, whatever became of them, the console API: the sequences alone
	// leave too much. ESC[3J blanks the rows below the window in the colours
	// the console was made in, Windows 10 1607 ignores it, a window panned
	// right stays panned, and a host without VT processing (before Windows
	// 10, or in legacy mode) or a write that failed did nothing at all. Every
	// cell of the screen buffer, scrollback included, becomes a blank in the
	// current colours, and the cursor goes home, taking the window with it.
	// Only the colours, as the host's own erase takes them: the current
	// attributes may also hold reverse video, underline or grid lines
	// (COMMON_LVB_*), which would spread to every cell.
	CONSOLE_SCREEN_BUFFER_INFO screen;
	if (!GetConsoleScreenBufferInfo(console, &screen))
		return;
	const COORD top_left = {0, 0};
	const DWORD cells =
	        static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
	DWORD cells_written;
	FillConsoleOutputCharacterA(console, ' ', cells, top_left, &cells_written);
	const auto colours = static_cast<WORD>(screen.wAttributes & 0x00ff);
	FillConsoleOutputAttribute(console, colours, cells, top_left, &cells_written);
	SetConsoleCursorPosition(console, top_left);
#else
	// Cursor home, erase the screen, erase the scrollback; no shell needed.
	if (isatty(STDOUT_FILENO))
		std::fputs("\033[H\033[2J\033[3J", stdout);
#endif
}

// scanf("%d") has undefined behaviour on an entry out of range, and runtimes differ on it
// (glibc keeps the low bits: 99999999999 gives 1215752191), so the digits are read here.
//
// Reads one number as "%d" does: white space, an optional sign, digits.
// The character that ends the number is left in standard input. An entry
// beyond the 32-bit range is read whole and held at the nearest limit.
// Returns false, and leaves number alone, when no digit was found; returns
// false, with number at the limit, when the entry was out of range.
static bool read_number(std::int32_t &number)
{
	int c;
	do
		c = std::getc(stdin);
	while (c == ' ' || (c >= '\t' && c <= '\r'));

	bool negative = false;
	if (c == '+' || c == '-') {
		negative = c == '-';
		c = std::getc(stdin);
	}
	if (c < '0' || c > '9') {
		if (c != EOF)
			std::ungetc(c, stdin);
		return false;
	}

	const std::uint32_t limit = negative ? 2147483648U : 2147483647U;
	std::uint32_t magnitude = 0;
	bool in_range = true;
	do {
		const auto digit = static_cast<std::uint32_t>(c - '0');
		if (magnitude > (limit - digit) / 10) {
			magnitude = limit;
			in_range = false;
		} else {
			magnitude = magnitude * 10 + digit;
		}
		c = std::getc(stdin);
	} while (c >= '0' && c <= '9');
	if (c != EOF)
		std::ungetc(c, stdin);

	// Negating in unsigned and converting back is exact, -2^31 included.
	number = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
	return in_range;
}

int main()
{
	std::int32_t num1 = 0;
	std::int32_t num2 = 0;

	clear_console();
	std::fputs("Enter Number1 : ", stdout);
	std::fflush(stdout);
	const bool num1_read = read_number(num1);
	std::fputs("Enter Number2 : ", stdout);
	std::fflush(stdout);
	const bool num2_read = read_number(num2);

	// Wrap-around is the intended result: do it in unsigned, where it is defined.
	const auto bits1 = static_cast<std::uint32_t>(num1);
	const auto bits2 = static_cast<std::uint32_t>(num2);
	std::int32_t SUM = static_cast<std::int32_t>(bits1 + bits2);
	std::printf("sum = %d\n", SUM);
	SUM = static_cast<std::int32_t>(bits1 * bits2);
	std::printf("Multi of SUM = %d\n", SUM);

	if (std::fflush(stdout) != 0 || std::ferror(stdout))
		return EXIT_FAILURE;
	return num1_read && num2_read ? EXIT_SUCCESS : EXIT_FAILURE;
}
