// The program under test, as named on the test program's command line:
//   <tests> [gtest options] [--windows] [-- command...]
// With no command the tests run the program just built. --windows says the
// command runs the Windows executable through Wine: its lines end in CR LF,
// its console host reads the terminal itself, and it is given longer to start.
#pragma once

#include <cstdint>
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

// Names each row of a table of cases after its name field.
inline constexpr auto case_name = [](const auto &info) { return std::string(info.param.name); };

} // namespace program
