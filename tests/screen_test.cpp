// The terminal emulator the screen tests look through: it must see an erase
// of the scrollback wherever the sequence falls, or the screen tests would
// pass a program that leaves the scrollback full.
#include "program.hpp"
#include "screen.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct ScrollbackCase : program::Case {
	std::vector<std::string> feeds;      // fed one after the other
	std::vector<std::string> scrollback; // what the scrollback holds afterwards
};

const std::vector<std::string> before = {"old 1", "old 2"};

const ScrollbackCase scrollback_cases[] = {
        {"erase_whole", {"\033[3J"}, {}},
        {"erase_split_after_esc", {"\033", "[3J"}, {}},
        {"erase_split_after_bracket", {"\033[", "3J"}, {}},
        {"erase_split_before_final", {"\033[3", "J"}, {}},
        {"erase_split_between_text", {"x\033[", "3Jy"}, {}},
        {"erase_split_over_three_feeds", {"\033", "[3", "J"}, {}},
        {"partial_match_then_erase", {"\033[\033[3J"}, {}},
        {"partial_match_across_feeds_then_erase", {"\033[3", "\033[3J"}, {}},
        {"rows_scrolled_off_after_the_erase_stay",
         {"\033[3J1\r\n2\r\n3\r\n4\r\n"},
         {"old 3", "old 4", "1", "2"}},
        {"rows_scrolled_off_before_the_erase_go", {"1\r\n2\r\n\033[3J3\r\n"}, {"1"}},
        {"erase_of_the_screen_alone_keeps_it", {"\033[2J"}, before},
        {"erase_of_the_screen_split_keeps_it", {"\033[", "2J"}, before},
        {"nothing_erased", {"x"}, before},
};

class Scrollback : public testing::TestWithParam<ScrollbackCase> {};

TEST_P(Scrollback, HoldsWhatScrolledOffSinceTheLastErase)
{
	// Three rows, so that two of the four old lines are in the scrollback and
	// the cursor is on the empty last row.
	screen::Emulator emulator(3, 20);
	emulator.feed("old 1\r\nold 2\r\nold 3\r\nold 4\r\n");
	ASSERT_EQ(emulator.screen().scrollback, before);
	for (const std::string &bytes : GetParam().feeds)
		emulator.feed(bytes);
	EXPECT_EQ(emulator.screen().scrollback, GetParam().scrollback);
}

INSTANTIATE_TEST_SUITE_P(Emulator, Scrollback, testing::ValuesIn(scrollback_cases),
                         testing::PrintToStringParamName());

} // namespace
