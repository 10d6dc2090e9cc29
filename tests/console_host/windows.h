// The part of <windows.h> that the program's console code uses, for a build
// of src/main.cpp on Linux whose console is the model in console_host.hpp.
// The types have the widths Windows gives them. As in older SDK and MinGW-w64
// headers, ENABLE_VIRTUAL_TERMINAL_PROCESSING is left out, so that the
// program's own definition of it is the one that reaches the model.
#pragma once

#include <cstdint>

using BOOL = int;
using CHAR = char;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using HANDLE = void *;

#define TRUE 1
#define FALSE 0
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define ENABLE_PROCESSED_OUTPUT 0x0001
#define ENABLE_WRAP_AT_EOL_OUTPUT 0x0002

struct COORD {
	SHORT X;
	SHORT Y;
};

struct SMALL_RECT {
	SHORT Left;
	SHORT Top;
	SHORT Right;
	SHORT Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
	COORD dwSize;
	COORD dwCursorPosition;
	WORD wAttributes;
	SMALL_RECT srWindow;
	COORD dwMaximumWindowSize;
};

HANDLE GetStdHandle(DWORD std_handle);
BOOL GetConsoleMode(HANDLE console, DWORD *mode);
BOOL SetConsoleMode(HANDLE console, DWORD mode);
BOOL WriteConsoleA(HANDLE console, const void *buffer, DWORD length, DWORD *written,
                   void *reserved);
BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO *info);
BOOL FillConsoleOutputCharacterA(HANDLE console, CHAR character, DWORD length, COORD start,
                                 DWORD *written);
BOOL FillConsoleOutputAttribute(HANDLE console, WORD attributes, DWORD length, COORD start,
                                DWORD *written);
BOOL SetConsoleCursorPosition(HANDLE console, COORD position);
