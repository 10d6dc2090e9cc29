// A Windows helper for the Wine tests: runs a console program in this
// program's own console, with its answers on a pipe, after setting the
// console's output mode (or with the mode as found), and writes the mode
// before and after the run. Exits 0 only when the run left the mode as it
// found it and the program exited 0.
//   console_mode.exe program.exe [mode]     (mode as a number, such as 0x2)
#include <cstdio>
#include <cstdlib>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main(int argc, char **argv)
{
	if (argc != 2 && argc != 3) {
		std::fprintf(stderr, "usage: console_mode program.exe [mode]\n");
		return EXIT_FAILURE;
	}
	// A path from the Linux side names a file on Wine's drive Z:.
	std::string program = argv[1];
	if (program.front() == '/') {
		program.insert(0, "Z:");
		for (char &c : program)
			if (c == '/')
				c = '\\';
	}
	const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
	DWORD mode_before;
	if (argc == 3 && !SetConsoleMode(console, std::strtoul(argv[2], nullptr, 0))) {
		std::fprintf(stderr, "console_mode: cannot set the mode %s: error %lu\n", argv[2],
		             GetLastError());
		return EXIT_FAILURE;
	}
	if (!GetConsoleMode(console, &mode_before)) {
		std::fprintf(stderr, "console_mode: standard output is not a console\n");
		return EXIT_FAILURE;
	}

	SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
	HANDLE answers_read, answers_write;
	if (!CreatePipe(&answers_read, &answers_write, &inheritable, 0))
		return EXIT_FAILURE;
	SetHandleInformation(answers_write, HANDLE_FLAG_INHERIT, 0);
	const char answers[] = "3 4\r\n";
	DWORD written;
	WriteFile(answers_write, answers, sizeof answers - 1, &written, nullptr);
	CloseHandle(answers_write);

	STARTUPINFOA startup = {};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = answers_read;
	startup.hStdOutput = console;
	startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	std::string command_line = '"' + program + '"';
	PROCESS_INFORMATION child;
	if (!CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
	                    nullptr, nullptr, &startup, &child)) {
		std::fprintf(stderr, "console_mode: could not run %s: error %lu\n", program.c_str(),
		             GetLastError());
		return EXIT_FAILURE;
	}
	CloseHandle(answers_read);
	WaitForSingleObject(child.hProcess, INFINITE);
	DWORD exit_status = 1;
	GetExitCodeProcess(child.hProcess, &exit_status);
	DWORD mode_after;
	if (!GetConsoleMode(console, &mode_after))
		return EXIT_FAILURE;
	// Processed output, so that the line below reads as text.
	SetConsoleMode(console, mode_before | ENABLE_PROCESSED_OUTPUT);
	std::printf("\nmode 0x%lx before, 0x%lx after, exit status %lu\n", mode_before, mode_after,
	            exit_status);
	return mode_after == mode_before && exit_status == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
