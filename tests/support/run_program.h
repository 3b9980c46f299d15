// SPDX-License-Identifier: MIT
// Runs a built program as its own process, the way a user or a script would:
// standard input from a file, a pipe (fed whole or in small pieces), /dev/null
// or closed; standard output to a file, a pipe, /dev/full or closed; standard
// error always captured. Gives back the bytes the program wrote and how it
// ended, so that whole-program tests can compare exact bytes and status.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace console_io::testing {

enum class input_kind {
    file,      // a regular file holding the input, read from its start
    pipe,      // a pipe that the harness feeds, then closes
    dev_null,  // /dev/null: the input ends at once
    closed,    // descriptor 0 not open at all: every read fails
};

enum class output_kind {
    file,      // a regular file, read back once the program has ended
    pipe,      // a pipe that the harness drains while the program runs
    dev_full,  // /dev/full: every write fails with "no space left"
    closed,    // descriptor 1 not open at all: every write fails
};

struct run_options {
    std::string input;                      // the bytes of standard input
    input_kind in = input_kind::file;
    // Pipe input only: the input goes in pieces of this many bytes, with
    // `pause` between them, so that the program meets short reads. 0 sends
    // everything in one go.
    std::size_t piece_size = 0;
    std::chrono::milliseconds pause{0};
    output_kind out = output_kind::file;
    // A program still running after this long is killed and the run is
    // marked as timed out, so that a hanging program fails a test instead
    // of stalling it.
    std::chrono::milliseconds time_limit{30000};
    // Pipes only: the program's end of each pipe (standard input, output
    // and error) has O_NONBLOCK set, as a parent built on an event loop
    // leaves it; the flag belongs to the open pipe, which both sides share.
    bool nonblocking = false;
    // Pipes only: the harness starts feeding the input and draining the
    // output and the errors only this long after the program has started.
    std::chrono::milliseconds late{0};
    // The output and error pipes are full when the program starts, as if
    // an earlier writer had filled them before their reader fell behind;
    // the filler is taken out of `out` and `err` again.
    bool pipes_full = false;
    // The program's stack limit (RLIMIT_STACK) in bytes; 0 leaves it as the
    // test's own.
    std::size_t stack_limit = 0;
    // Whether argv goes through the command in CONSOLE_IO_TEST_WRAPPER.
    // A test that starts a host tool, which in turn starts the program,
    // turns this off and puts wrapped() around the program's own words.
    bool wrap = true;
};

// The words of CONSOLE_IO_TEST_WRAPPER, split at blanks and tabs: the
// command, an absolute path first, that every program under test starts
// through (an emulator, valgrind). Empty when the variable is unset or
// empty.
std::vector<std::string> test_wrapper();

// argv with the wrapper's words in front of it.
std::vector<std::string> wrapped(std::vector<std::string> argv);

struct run_result {
    std::string out;        // standard output (empty for /dev/full or closed)
    std::string err;        // standard error
    int wait_status = 0;    // as waitpid reports it
    bool timed_out = false;
    // For pipes, the status flags (F_GETFL) of the program's end of the
    // input and output pipes once it has ended; -1 for other kinds.
    int in_flags_after = -1;
    int out_flags_after = -1;

    bool exited() const;
    // The exit status, or -1 when the program did not exit normally.
    int exit_code() const;
};

// Runs argv[0] (a path, not looked up in PATH) with the given arguments:
// run_program({path}, options). Failures of the harness itself (no such
// program, no pipes left) throw std::system_error; anything the program
// does is in the result.
run_result run_program(const std::vector<std::string>& argv, const run_options& options);

// Shows a result in a failed expectation: status, then both streams quoted.
std::ostream& operator<<(std::ostream& os, const run_result& result);

} // namespace console_io::testing
