// The program under test, as named on the test program's command line:
//   <tests> [gtest options] [--windows] [-- command...]
// With no command the tests run the program just built. --windows says the
// command runs the Windows executable through Wine: its lines end in CR LF,
// its console host reads the terminal itself, and it is given longer to start.
#pragma once

#include <string>
#include <vector>

namespace program {

extern std::vector<std::string> command;
extern bool windows;

std::vector<std::string> with_arguments(const std::vector<std::string> &arguments);

// Names each row of a table of cases after its name field.
inline constexpr auto case_name = [](const auto &info) { return std::string(info.param.name); };

} // namespace program
