// The entry of every test program: reads which program is under test, then
// runs the tests.
#include "child_process.hpp"
#include "program.hpp"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace program {

std::vector<std::string> command = {SUMPROD_PATH};
bool windows = false;

std::vector<std::string> with_arguments(const std::vector<std::string> &arguments)
{
	std::vector<std::string> full_command = command;
	full_command.insert(full_command.end(), arguments.begin(), arguments.end());
	return full_command;
}

} // namespace program

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	for (int i = 1; i < argc; ++i) {
		const std::string argument = argv[i];
		if (argument == "--windows") {
			program::windows = true;
		} else if (argument == "--" && i + 1 < argc) {
			program::command.assign(argv + i + 1, argv + argc);
			break;
		} else {
			std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
			return EXIT_FAILURE;
		}
	}
	// Wine's own start-up takes a good part of a second, and more on a busy machine.
	child::hang_limit = std::chrono::seconds(program::windows ? 30 : 5);
	const int status = RUN_ALL_TESTS();
	// A filter that selects no test would pass otherwise.
	if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
		std::fprintf(stderr, "%s: no test matches the filter\n", argv[0]);
		return EXIT_FAILURE;
	}
	return status;
}
