// SPDX-License-Identifier: MIT
// How a whole-program test checks a run: the ending it expects, and the
// ways of connecting standard input and output that every program must
// give the same bytes through, or must report as a failed write.
#pragma once

#include "support/program_lines.h"
#include "support/run_program.h"

#include <string>
#include <vector>

namespace console_io::testing {

// Expects exactly that ending, the output in the build's line-end form.
void expect_outcome(const run_result& r, const outcome& expected);

// Starts the program at `path` on the input and waits for its end.
run_result start_program(const std::string& path, const std::string& input,
                         run_options options = {});

// Runs the program at `path` on each case with standard input a file, then
// a pipe fed in one go: a program must read the two alike.
void expect_from_file_and_pipe(const std::string& path, const std::vector<run_case>& cases);

// Standard input and output as files, as pipes, and as a pipe fed a byte
// at a time, so that the program meets a short read at every byte.
struct channel {
    const char* name;
    run_options options;
};
std::vector<channel> files_and_pipes();

// Standard output that takes no byte, with the error a write meets there.
struct failing_sink {
    const char* name;
    output_kind out;
    int error;
};
std::vector<failing_sink> failing_sinks();

// Runs the program at `path` on each input with each failing sink for its
// standard output: the write error, told once in the name of `program`, is
// all of standard error, and the status is 1.
void expect_write_errors(const std::string& path, const std::string& program,
                         const std::vector<std::string>& inputs);

} // namespace console_io::testing
