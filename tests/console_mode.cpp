// A helper for the Windows tests: runs a console program in this program's
// own console, with its answers on a pipe, once with the console's output
// mode as found and once with virtual terminal processing turned on, and
// writes the mode before and after each run. Exits 0 only when each run left
// the mode as it found it and exited 0 itself.
//   console_mode.exe program.exe
#include <cstdio>
#include <cstdlib>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

struct Run {
	DWORD mode_before;
	DWORD mode_after;
	DWORD exit_status;
};

bool run_in_console(const std::string &program, HANDLE console, DWORD mode, Run &run)
{
	run.mode_before = mode;
	if (!SetConsoleMode(console, mode) || !GetConsoleMode(console, &run.mode_before))
		return false;

	SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
	HANDLE answers_read, answers_write;
	if (!CreatePipe(&answers_read, &answers_write, &inheritable, 0))
		return false;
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
	const bool started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr,
	                                    TRUE, 0, nullptr, nullptr, &startup, &child);
	CloseHandle(answers_read);
	if (!started)
		return false;
	WaitForSingleObject(child.hProcess, INFINITE);
	GetExitCodeProcess(child.hProcess, &run.exit_status);
	CloseHandle(child.hProcess);
	CloseHandle(child.hThread);
	return GetConsoleMode(console, &run.mode_after) != 0;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: console_mode program.exe\n");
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
	DWORD mode_found;
	if (!GetConsoleMode(console, &mode_found)) {
		std::fprintf(stderr, "console_mode: standard output is not a console\n");
		return EXIT_FAILURE;
	}
	Run runs[2];
	const DWORD modes[2] = {mode_found, mode_found | ENABLE_VIRTUAL_TERMINAL_PROCESSING};
	for (int i = 0; i < 2; ++i) {
		if (!run_in_console(program, console, modes[i], runs[i])) {
			std::fprintf(stderr, "console_mode: could not run %s: error %lu\n",
			             program.c_str(), GetLastError());
			return EXIT_FAILURE;
		}
	}
	SetConsoleMode(console, mode_found);
	bool as_found = true;
	for (const Run &run : runs) {
		std::printf("\nmode 0x%lx before, 0x%lx after, exit status %lu", run.mode_before,
		            run.mode_after, run.exit_status);
		as_found = as_found && run.mode_after == run.mode_before && run.exit_status == 0;
	}
	std::printf("\n");
	return as_found ? EXIT_SUCCESS : EXIT_FAILURE;
}
