// Runs the program under test as a child process, with each standard stream
// on a pipe, a pseudo-terminal or elsewhere, and collects what it writes and
// how it ends.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace child {

// How long a wait for the child goes on before the test fails and the child
// is killed: a guard against a program that hangs, not a measure of speed.
inline std::chrono::seconds hang_limit{5};

// The size of the pseudo-terminal a child is given.
inline constexpr unsigned short terminal_rows = 24;
inline constexpr unsigned short terminal_columns = 80;

struct Outcome {
	std::string output;   // standard output, or everything the terminal showed
	std::string errors;   // standard error (always empty on a terminal)
	int exit_status = -1; // -1 when the child did not exit normally
	int signal = 0;       // the signal that ended it, if any
	// Wine's own messages ("0024:err:module:..."), taken out of errors, which
	// keeps what the program itself wrote there.
	std::string diagnostics;
};

std::ostream &operator<<(std::ostream &os, const Outcome &outcome);

// What one of the child's standard streams is.
enum class Stream {
	pipe,     // a pipe from or to the test
	terminal, // a new pseudo-terminal, which becomes the child's controlling terminal
	file,     // output only: a new file, read when the child has ended
	closed,   // output only: no descriptor at all
	full,     // output only: /dev/full, where every write fails
};

std::ostream &operator<<(std::ostream &os, Stream stream);

// Each child leads a session and process group of its own. When its Process
// goes away with the child still running (a test that gave up on it), the
// whole group is killed and the child reaped, so that nothing it started
// (Wine's processes among them) outlives the test.
struct Process {
	pid_t pid = -1;          // -1 once reaped
	int input = -1;          // writes to the child's standard input (the terminal on a pty)
	int output = -1;         // reads the child's standard output (the terminal on a pty)
	int errors = -1;         // reads the child's standard error, when that is a pipe
	int terminal = -1;       // reads the terminal, when standard output is not on it
	int output_file = -1;    // the file that is the child's standard output, if one is
	std::string seen;        // everything read from output so far
	std::string errors_seen; // standard error read so far, for a failure's report
	std::chrono::steady_clock::time_point started; // when it was started

	Process() = default;
	Process(Process &&other) noexcept;
	Process &operator=(Process &&other) = delete;
	~Process();
};

// Starts the command with standard input and output as given. Standard error
// is on the terminal when both of them are, and on a pipe otherwise. Returns
// once the command has been started (or has failed to start).
Process start(const std::vector<std::string> &command, Stream input = Stream::pipe,
              Stream output = Stream::pipe);

// Whether any process of the child's process group is still there (a child
// that has ended but is not yet reaped counts).
bool group_alive(pid_t group);

void send(Process &process, std::string_view bytes);
// The reader of the child's standard output goes away.
void close_output(Process &process);

// Reads output until the marker is among what has been seen; fails the
// current test (and returns false) if the child ends or hangs before.
bool wait_for(Process &process, std::string_view marker);

// Adds to seen what the child writes next, waiting for it at most the given
// time; false once its output has ended.
bool read_for(Process &process, std::chrono::milliseconds time);

// Whether the child is blocked reading its standard input (Linux only).
bool blocked_reading_input(const Process &process);

// Whether the child's terminal has left canonical mode, as a console host
// does once the program reads from it.
bool terminal_reads_raw(const Process &process);

// Feeds the rest of the input and closes it, reads all remaining output and
// errors, then reaps the child. Output written to a file is read at the end.
Outcome finish(Process &process, std::string_view input = {});

// Runs the command to its end with its standard streams on pipes, started
// by start_program below: under Wine (windows), a run that ends before
// anything reaches standard output is tried once more.
Outcome run(const std::vector<std::string> &command, std::string_view input, bool windows);

// Starts the command as start() does. Under Wine (windows), waits until the
// program shows that it has run: on a terminal the erases of its clear
// sequence (its first bytes there, which Wine passes on as they are) or its
// console reading the terminal raw, which it does only for a program that
// reads; on a pipe any output; in a file any byte. A child that ends before
// that, other than with exit status 0, never ran the program, whatever the
// command around it (Wine, cmd, a helper that could not start it): the run
// is tried once more, saying so, and a second such failure fails the current
// test with both runs' reports. A failure after the program ran is the
// program's, and is never tried again.
Process start_program(const std::vector<std::string> &command, Stream input, Stream output,
                      bool windows);

} // namespace child
