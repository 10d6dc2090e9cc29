// The program under test, as named on the test program's command line:
//   <tests> [gtest options] [--windows] [-- command...]
// With no command the tests run the program just built. --windows says the
// command runs the Windows executable through Wine: its lines end in CR LF,
// its console host reads the terminal itself, and it is given longer to start.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace program {

extern std::vector<std::string> command;
extern bool windows;

std::vector<std::string> with_arguments(const std::vector<std::string> &arguments);

// The exact bytes the program writes when its standard output is not a
// terminal; a Windows text-mode stream ends its lines in CR LF.
inline std::string plain_output(std::int32_t sum, std::int32_t product)
{
	const std::string eol = windows ? "\r\n" : "\n";
	return "Enter Number1 : Enter Number2 : sum = " + std::to_string(sum) + eol +
	       "Multi of SUM = " + std::to_string(product) + eol;
}

// A row of a table of cases. Its name is what gtest prints of it, so that
// testing::PrintToStringParamName() names each test after its row.
struct Case {
	const char *name;
};

inline std::ostream &operator<<(std::ostream &os, const Case &row)
{
	return os << row.name;
}

} // namespace program
