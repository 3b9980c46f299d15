// SPDX-License-Identifier: MIT
// Runs a program's work, run_partlist and its siblings, in the test process
// on a console of fakes: a fake sink for standard output and one for
// standard error, a fake source for standard input, and a fake key wait
// that gives what a key wait on redirected input gives, the next byte that
// the input stream has not taken in, or 0 when there is none. What the work
// writes, how it ends, and what it left unread come back byte for byte.
#pragma once

#include "console_io/console.h"
#include "platform/platform.h"
#include "support/program_lines.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace console_io::testing {

using program_work = int (*)(console&);

struct console_options {
    // The source hands the input out in pieces of this many bytes, one
    // piece per read, so that the work meets a short read at every piece;
    // 0 gives every read as much as it asks for, as a file does.
    std::size_t piece_size = 0;
    // An error in place of the end of the input: standard input fails.
    int read_error = 0;
    // The line end of standard output and of the messages; the build's
    // unless a test asks.
    line_end ends = platform::standard_line_end();
    // Standard output poses as a terminal: every insertion is written at once.
    bool terminal = false;
    // Standard output takes this many bytes, then fails with `write_error`.
    std::size_t fail_after = static_cast<std::size_t>(-1);
    int write_error = 0;
    // The key wait fails with this error instead of reading a byte.
    int key_error = 0;
};

struct console_result {
    std::string out;                 // standard output, in the run's line-end form
    std::vector<std::string> writes; // each write that standard output took
    std::string err;                 // standard error
    int status = 0;                  // what the work returned
    int keys = 0;                    // how many times the work waited for a key
    int reads = 0;                   // reads of standard input that gave bytes or the end
    std::string unread;              // input that neither the stream nor a key took
};

console_result run_in_process(program_work work, const std::string& input,
                              const console_options& options = {});

// Shows a result in a failed expectation: status, then both streams quoted.
std::ostream& operator<<(std::ostream& os, const console_result& result);

// Expects exactly that ending, both streams in the build's line-end form.
void expect_outcome(const console_result& r, const outcome& expected);

// Runs the work on each case and expects its ending.
void expect_runs(program_work work, const std::vector<run_case>& cases);

// Runs the work on each input with standard output failing at its first
// byte, no space left or no such descriptor: nothing is written, the write
// error, told once in the name of `program`, is all of standard error, and
// the status is 1, whatever the key.
void expect_write_errors(program_work work, const std::string& program,
                         const std::vector<std::string>& inputs);

} // namespace console_io::testing
