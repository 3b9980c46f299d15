// SPDX-License-Identifier: MIT
#include "support/program_runs.h"

#include "support/program_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace console_io::testing {

// The three checks do not stop the test, so one run can report wrong output, wrong error text and
// wrong status together. Both texts are expected with LF line ends and converted here, so callers
// must not convert them first.
void expect_outcome(const run_result& r, const outcome& expected) {
    EXPECT_EQ(r.out, in_build_form(expected.out)) << r;
    EXPECT_EQ(r.err, in_build_form(expected.err)) << r;
    EXPECT_EQ(r.exit_code(), expected.status) << r;
}

run_result start_program(const std::string& path, const std::string& input,
                         run_options options) {
    // The input argument replaces whatever input the options carried; they are a copy, so the
    // caller's stay as they were.
    options.input = input;
    return run_program({path}, options);
}

void expect_from_file_and_pipe(const std::string& path, const std::vector<run_case>& cases) {
    for (input_kind in : {input_kind::file, input_kind::pipe}) {
        for (const run_case& c : cases) {
            // Names the case and the kind of input in a failed check, since both passes run the
            // same cases.
            SCOPED_TRACE(std::string(c.name) + (in == input_kind::file ? ", file" : ", pipe"));
            run_options options;
            options.input = c.input;
            options.in = in;
            expect_outcome(run_program({path}, options), c.expected);
        }
    }
}

std::vector<channel> files_and_pipes() {
    using namespace std::chrono_literals;
    // The pause matters in the byte by byte rows: without it several bytes could gather in the
    // pipe and be taken by one read.
    const struct {
        const char* name;
        input_kind in;
        std::size_t piece_size;
        std::chrono::milliseconds pause;
        output_kind out;
    } rows[] = {
        {"file to file", input_kind::file, 0, 0ms, output_kind::file},
        {"file to pipe", input_kind::file, 0, 0ms, output_kind::pipe},
        {"pipe to file", input_kind::pipe, 0, 0ms, output_kind::file},
        {"pipe to pipe", input_kind::pipe, 0, 0ms, output_kind::pipe},
        {"byte by byte to file", input_kind::pipe, 1, 2ms, output_kind::file},
        {"byte by byte to pipe", input_kind::pipe, 1, 2ms, output_kind::pipe},
    };
    std::vector<channel> channels;
    for (const auto& row : rows) {
        // Options that the table does not name keep their defaults. The name is a pointer to a
        // string literal, so it outlives the local table.
        channel c{row.name, {}};
        c.options.in = row.in;
        c.options.piece_size = row.piece_size;
        c.options.pause = row.pause;
        c.options.out = row.out;
        channels.push_back(c);
    }
    return channels;
}

std::vector<failing_sink> failing_sinks() {
    // Linux opens /dev/full normally and fails each write with ENOSPC, while a write to a closed
    // descriptor gives EBADF.
    return {
        {"/dev/full", output_kind::dev_full, ENOSPC},
        {"closed", output_kind::closed, EBADF},
    };
}

void expect_write_errors(const std::string& path, const std::string& program,
                         const std::vector<std::string>& inputs) {
    for (const failing_sink& sink : failing_sinks()) {
        for (const std::string& input : inputs) {
            // Eight bytes are enough to tell the inputs apart in a trace without printing a long
            // one whole.
            SCOPED_TRACE(std::string(sink.name) + ", input " + printable(input, 8));
            run_options options;
            options.input = input;
            options.out = sink.out;
            run_result r = run_program({path}, options);
            // Comparing the whole text also catches a second report of the same failure. Standard
            // output is not compared, since neither sink can keep a byte.
            EXPECT_EQ(r.err, in_build_form(write_error(program, sink.error))) << r;
            EXPECT_EQ(r.exit_code(), 1) << r;
        }
    }
}

} // namespace console_io::testing
