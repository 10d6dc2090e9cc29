#include "child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace child {
namespace {

// Writing to a child that has already ended must fail with EPIPE, not kill
// the test; each child gets the default back before it starts.
[[maybe_unused]] const bool sigpipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

[[noreturn]] void exec(const std::vector<std::string> &command)
{
	std::signal(SIGPIPE, SIG_DFL);
	std::vector<char *> argv;
	for (const auto &word : command)
		argv.push_back(const_cast<char *>(word.c_str()));
	argv.push_back(nullptr);
	execvp(argv[0], argv.data());
	_exit(127);
}

int milliseconds_left(std::chrono::steady_clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
	        deadline - std::chrono::steady_clock::now());
	return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Appends what one read gives to text; false at end of stream. A terminal's
// master side reports EIO once the child has closed its last descriptor.
bool read_some(int fd, std::string &text)
{
	char buffer[65536];
	for (;;) {
		const ssize_t count = read(fd, buffer, sizeof buffer);
		if (count > 0) {
			text.append(buffer, static_cast<std::size_t>(count));
			return true;
		}
		if (count < 0 && errno == EINTR)
			continue;
		return false;
	}
}

void close_fd(int &fd)
{
	if (fd >= 0)
		close(fd);
	fd = -1;
}

void kill_group(Process &process)
{
	if (process.pid > 0)
		kill(-process.pid, SIGKILL);
}

// Moves input in and output out until both output streams have ended; what
// the terminal shows besides is read and dropped, so that it never fills up.
void pump(Process &process, std::string_view input, std::string &errors)
{
	const auto deadline = std::chrono::steady_clock::now() + hang_limit;
	if (process.input >= 0)
		fcntl(process.input, F_SETFL, fcntl(process.input, F_GETFL) | O_NONBLOCK);
	while (process.output >= 0 || process.errors >= 0) {
		if (input.empty())
			close_fd(process.input);
		pollfd fds[4] = {{process.output, POLLIN, 0},
		                 {process.errors, POLLIN, 0},
		                 {input.empty() ? -1 : process.input, POLLOUT, 0},
		                 {process.terminal, POLLIN, 0}};
		const int ready = poll(fds, 4, milliseconds_left(deadline));
		if (ready == 0) {
			ADD_FAILURE() << "the program neither ended nor wrote for "
			              << hang_limit.count() << " s; killed it";
			kill_group(process);
			break;
		}
		if (ready < 0)
			continue;
		if (fds[0].revents && !read_some(process.output, process.seen))
			close_fd(process.output);
		if (fds[1].revents && !read_some(process.errors, errors))
			close_fd(process.errors);
		std::string shown;
		if (fds[3].revents && !read_some(process.terminal, shown))
			close_fd(process.terminal);
		if (fds[2].revents) {
			const ssize_t written = write(process.input, input.data(), input.size());
			if (written > 0)
				input.remove_prefix(static_cast<std::size_t>(written));
			else if (written < 0 && errno != EAGAIN && errno != EINTR)
				input = {}; // the child stopped reading; the rest is dropped
		}
	}
	close_fd(process.output);
	close_fd(process.errors);
	close_fd(process.input);
	close_fd(process.terminal);
}

} // namespace

Process::Process(Process &&other) noexcept
    : pid(std::exchange(other.pid, -1)), input(std::exchange(other.input, -1)),
      output(std::exchange(other.output, -1)), errors(std::exchange(other.errors, -1)),
      terminal(std::exchange(other.terminal, -1)),
      output_file(std::exchange(other.output_file, -1)), seen(std::move(other.seen)),
      errors_seen(std::move(other.errors_seen)), started(other.started)
{
}

Process::~Process()
{
	close_fd(input);
	close_fd(output);
	close_fd(errors);
	close_fd(terminal);
	close_fd(output_file);
	if (pid > 0) {
		kill_group(*this);
		while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
		}
	}
}

std::ostream &operator<<(std::ostream &os, Stream stream)
{
	switch (stream) {
	case Stream::pipe:
		return os << "pipe";
	case Stream::terminal:
		return os << "terminal";
	case Stream::file:
		return os << "file";
	case Stream::closed:
		return os << "closed";
	case Stream::full:
		return os << "full";
	}
	return os << "stream " << static_cast<int>(stream);
}

Process start(const std::vector<std::string> &command, Stream input, Stream output)
{
	const Stream errors = input == Stream::terminal && output == Stream::terminal
	                              ? Stream::terminal
	                              : Stream::pipe;
	const Stream streams[3] = {input, output, errors};
	Process process;
	int *const test_ends[3] = {&process.input, &process.output, &process.errors};
	int child_ends[3] = {-1, -1, -1}; // -1: the child has that stream closed
	std::vector<int> child_only;      // closed here once the child has them
	int master = -1;
	int slave = -1;
	bool ok = true;
	if (input == Stream::terminal || output == Stream::terminal) {
		winsize window = {};
		window.ws_row = terminal_rows;
		window.ws_col = terminal_columns;
		ok = openpty(&master, &slave, nullptr, nullptr, &window) == 0;
		if (ok) {
			fcntl(master, F_SETFD, FD_CLOEXEC);
			fcntl(slave, F_SETFD, FD_CLOEXEC);
			child_only.push_back(slave);
		}
	}
	for (int fd = 0; ok && fd < 3; ++fd) {
		switch (streams[fd]) {
		case Stream::pipe: {
			int ends[2];
			ok = pipe2(ends, O_CLOEXEC) == 0;
			if (ok) {
				const bool child_reads = fd == STDIN_FILENO;
				child_ends[fd] = ends[child_reads ? 0 : 1];
				*test_ends[fd] = ends[child_reads ? 1 : 0];
				child_only.push_back(child_ends[fd]);
			}
			break;
		}
		case Stream::terminal:
			child_ends[fd] = slave;
			break;
		case Stream::file: {
			char file_name[] = "/tmp/sumprod-output-XXXXXX";
			process.output_file = child_ends[fd] = mkostemp(file_name, O_CLOEXEC);
			ok = process.output_file >= 0 && unlink(file_name) == 0;
			break;
		}
		case Stream::closed:
			break;
		case Stream::full:
			child_ends[fd] = open("/dev/full", O_WRONLY | O_CLOEXEC);
			ok = child_ends[fd] >= 0;
			if (ok)
				child_only.push_back(child_ends[fd]);
			break;
		}
	}
	// Closed by the child's exec: once it reads as ended, the child leads its
	// own session, so that a kill of its group reaches everything it starts.
	int started[2] = {-1, -1};
	ok = ok && pipe2(started, O_CLOEXEC) == 0;
	process.started = std::chrono::steady_clock::now();
	if (ok)
		ok = (process.pid = fork()) >= 0;
	if (process.pid == 0) {
		setsid();
		if (slave >= 0)
			ioctl(slave, TIOCSCTTY, 0);
		// Above 2 first, so that no dup2 below overwrites another's source.
		for (int &end : child_ends)
			if (end >= 0)
				end = fcntl(end, F_DUPFD_CLOEXEC, 3);
		for (int fd = 0; fd < 3; ++fd)
			if (child_ends[fd] < 0)
				close(fd);
			else
				dup2(child_ends[fd], fd);
		exec(command);
	}
	const int error = errno;
	for (int fd : child_only)
		close(fd);
	if (started[1] >= 0)
		close(started[1]);
	if (!ok) {
		ADD_FAILURE() << "could not start " << command.at(0) << ": "
		              << std::strerror(error);
		for (int fd : {master, started[0]})
			if (fd >= 0)
				close(fd);
		return process;
	}
	char byte;
	while (read(started[0], &byte, 1) < 0 && errno == EINTR) {
	}
	close(started[0]);
	if (input == Stream::terminal)
		process.input = dup(master);
	if (output == Stream::terminal)
		process.output = master;
	else if (master >= 0)
		process.terminal = master;
	return process;
}

bool group_alive(pid_t group)
{
	return kill(-group, 0) == 0 || errno == EPERM;
}

void send(Process &process, std::string_view bytes)
{
	while (!bytes.empty()) {
		const ssize_t written = write(process.input, bytes.data(), bytes.size());
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0) {
			ADD_FAILURE() << "could not write to the program: " << std::strerror(errno);
			return;
		}
		bytes.remove_prefix(static_cast<std::size_t>(written));
	}
}

void close_output(Process &process)
{
	close_fd(process.output);
}

// What the child has written to standard error so far, when that is a pipe,
// for a failure's report: Wine says there why a program could not start.
// Waits a moment at most, since Wine's services may hold the pipe open.
static std::string errors_so_far(Process &process)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
	while (process.errors >= 0) {
		pollfd fd = {process.errors, POLLIN, 0};
		if (poll(&fd, 1, milliseconds_left(deadline)) <= 0)
			break;
		if (!read_some(process.errors, process.errors_seen))
			close_fd(process.errors);
	}
	return process.errors_seen;
}

bool wait_for(Process &process, std::string_view marker)
{
	const auto deadline = std::chrono::steady_clock::now() + hang_limit;
	while (process.seen.find(marker) == std::string::npos) {
		pollfd fd = {process.output, POLLIN, 0};
		const int ready = poll(&fd, 1, milliseconds_left(deadline));
		if (ready == 0) {
			ADD_FAILURE() << "no \"" << marker << "\" in " << hang_limit.count()
			              << " s; seen so far: \"" << process.seen
			              << "\", standard error: \"" << errors_so_far(process) << '"';
			return false;
		}
		if (ready > 0 && !read_some(process.output, process.seen)) {
			ADD_FAILURE() << "output ended before \"" << marker << "\"; seen: \""
			              << process.seen << "\", standard error: \""
			              << errors_so_far(process) << '"';
			return false;
		}
	}
	return true;
}

bool read_for(Process &process, std::chrono::milliseconds time)
{
	pollfd fd = {process.output, POLLIN, 0};
	if (poll(&fd, 1, static_cast<int>(time.count())) <= 0)
		return true;
	return read_some(process.output, process.seen);
}

bool blocked_reading_input(const Process &process)
{
	// The number of the system call it is blocked in, then its arguments, the
	// descriptor first; "running" when it is not in one.
	std::ifstream syscall("/proc/" + std::to_string(process.pid) + "/syscall");
	std::string number, descriptor;
	syscall >> number >> descriptor;
	return number == std::to_string(SYS_read) && descriptor == "0x0";
}

bool terminal_reads_raw(const Process &process)
{
	termios settings;
	const int terminal = process.terminal >= 0 ? process.terminal : process.output;
	return tcgetattr(terminal, &settings) == 0 && !(settings.c_lflag & ICANON);
}

// Wine's debug lines: four hex digits (the thread), a colon, the class and a
// colon, as in "0024:err:module:import_dll ...".
static bool is_wine_line(std::string_view line)
{
	if (line.size() < 5 || line[4] != ':' ||
	    line.substr(0, 4).find_first_not_of("0123456789abcdef") != std::string_view::npos)
		return false;
	for (const std::string_view kind : {"err:", "warn:", "fixme:", "trace:"})
		if (line.substr(5, kind.size()) == kind)
			return true;
	return false;
}

Outcome finish(Process &process, std::string_view input)
{
	Outcome outcome;
	outcome.errors = process.errors_seen;
	pump(process, input, outcome.errors);
	outcome.output = process.seen;
	if (process.pid < 0)
		return outcome; // it never started
	int status = 0;
	while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
	}
	process.pid = -1;
	if (process.output_file >= 0) {
		lseek(process.output_file, 0, SEEK_SET);
		while (read_some(process.output_file, outcome.output)) {
		}
		close_fd(process.output_file);
	}
	if (WIFEXITED(status))
		outcome.exit_status = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		outcome.signal = WTERMSIG(status);

	std::string program_errors;
	std::istringstream lines(outcome.errors);
	for (std::string line; std::getline(lines, line);) {
		line += lines.eof() ? "" : "\n";
		(is_wine_line(line) ? outcome.diagnostics : program_errors) += line;
	}
	outcome.errors = program_errors;
	return outcome;
}

std::ostream &operator<<(std::ostream &os, const Outcome &outcome)
{
	os << "exit status " << outcome.exit_status;
	if (outcome.signal != 0)
		os << ", signal " << outcome.signal;
	os << ", standard output " << testing::PrintToString(outcome.output) << ", standard error "
	   << testing::PrintToString(outcome.errors);
	return os << ", Wine's diagnostics "
	          << (outcome.diagnostics.empty() ? "none" : "\n" + outcome.diagnostics);
}

Outcome run(const std::vector<std::string> &command, std::string_view input, bool windows)
{
	Process process = start_program(command, Stream::pipe, Stream::pipe, windows);
	return finish(process, input);
}

namespace {

// Whether the child ended before the program showed that it ran (see
// start_program), reading what its output has for it; false once the
// program has shown it, or when the hang limit passes first, which is for
// the test's own waits to report. It looks every millisecond, since the Wine
// benchmark times runs that wait here.
bool ended_before_the_program_ran(Process &process, Stream output)
{
	const auto deadline = std::chrono::steady_clock::now() + hang_limit;
	bool output_open = output == Stream::terminal || output == Stream::pipe;
	for (;;) {
		if (output == Stream::terminal &&
		    (process.seen.find("\033[2J\033[3J") != std::string::npos ||
		     terminal_reads_raw(process)))
			return false;
		if (output == Stream::pipe && !process.seen.empty())
			return false;
		struct stat file;
		if (output == Stream::file && fstat(process.output_file, &file) == 0 &&
		    file.st_size > 0)
			return false;
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		if (output_open) {
			output_open = read_for(process, std::chrono::milliseconds(1));
			continue;
		}
		// Ended, but left for finish() to reap. Wine never ends with status
		// 0 when it fails.
		siginfo_t ended = {};
		if (waitid(P_PID, static_cast<id_t>(process.pid), &ended,
		           WEXITED | WNOHANG | WNOWAIT) != 0)
			return true;
		if (ended.si_pid != 0)
			return ended.si_code != CLD_EXITED || ended.si_status != 0;
		poll(nullptr, 0, 1);
	}
}

// A terminal's bytes as text, for a report: escape sequences dropped, but
// for a move right, which Wine's console writes for blanks.
std::string terminal_text(std::string_view bytes)
{
	std::string text;
	for (std::size_t at = 0; at < bytes.size(); ++at) {
		if (bytes[at] != '\033') {
			if (bytes[at] != '\r')
				text += bytes[at];
			continue;
		}
		std::size_t end = at + 1;
		if (end < bytes.size() && bytes[end] == '[')
			while (++end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) {
			}
		if (end < bytes.size() && bytes[end] == 'C')
			text.append(static_cast<std::size_t>(
			                    std::max(1, std::atoi(bytes.substr(at + 2).data()))),
			            ' ');
		at = end;
	}
	return text;
}

// A run that ended before the program ran, as the test's report shows it.
std::string report(const Outcome &outcome, Stream output)
{
	if (output != Stream::terminal)
		return testing::PrintToString(outcome);
	return "exit status " + std::to_string(outcome.exit_status) + ", signal " +
	       std::to_string(outcome.signal) + "; the terminal showed:\n" +
	       terminal_text(outcome.output);
}

} // namespace

Process start_program(const std::vector<std::string> &command, Stream input, Stream output,
                      bool windows)
{
	Process first = start(command, input, output);
	if (!windows || !ended_before_the_program_ran(first, output))
		return first;
	const std::string first_report = report(finish(first), output);
	std::printf("Wine ended before the program ran, so the run is tried again: %s\n",
	            first_report.c_str());
	Process second = start(command, input, output);
	if (!ended_before_the_program_ran(second, output))
		return second;
	ADD_FAILURE() << "Wine ended twice before the program ran:\nfirst run: " << first_report
	              << "\nsecond run: " << report(finish(second), output);
	return second;
}

} // namespace child
