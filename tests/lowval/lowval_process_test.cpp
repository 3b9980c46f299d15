// SPDX-License-Identifier: MIT
// lowval as a process: the built binary runs with real files, pipes,
// devices and a terminal on its standard streams, for what only a process
// shows: the key read from standard input itself, the fault report that
// ends the process, a terminal's echo and keys; every test compares the
// exact bytes it writes and the status it ends with. The results, refusals
// and key codes for each input are checked in process, in lowval_test.cpp.

#include "support/program_lines.h"
#include "support/program_inputs.h"
#include "support/program_runs.h"
#include "support/program_text.h"
#include "support/pty_run.h"
#include "support/run_program.h"
#include "support/scratch_file.h"
#include "support/terminal_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#ifndef LOWVAL_PATH
#error "LOWVAL_PATH must name the lowval binary under test"
#endif

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

const std::string lowval = LOWVAL_PATH;

TEST(LowvalProcess, EndsTheSeriesAtTheEndOfAnEmptyDevice) {
    run_options empty;
    empty.in = input_kind::dev_null;
    expect_outcome(start_program(lowval, "", empty), lowval_result(start_value));
}

// A standard input that cannot be read is no end of the series: a result
// from it would report a failure as success.
TEST(LowvalProcess, RefusesAnInputThatCannotBeRead) {
    run_options closed;
    closed.in = input_kind::closed;
    expect_outcome(start_program(lowval, "", closed),
                   lowval_refusal(read_failure(EBADF)));
}

TEST(LowvalProcess, WorksThroughFilesAndPipes) {
    for (const channel& c : files_and_pipes()) {
        SCOPED_TRACE(c.name);
        for (const char* input : {"5\n-2\n7\n0\n", "5\n-2\n7\n"}) {
            expect_outcome(start_program(lowval, input, c.options), lowval_result("-2"));
        }
    }
}

TEST(LowvalProcess, ReadsManyBlocksFromAPipe) {
    run_options options;
    options.in = input_kind::pipe;
    options.piece_size = 1000; // pieces that end in the middle of numbers
    options.pause = 1ms;
    options.out = output_kind::pipe;
    run_result r = start_program(lowval, long_series(), options);
    EXPECT_EQ(r.out, in_build_form(lowval_result("-0.125").out)) << r;
    EXPECT_EQ(r.exit_code(), 0) << r;
}

// With standard input redirected, the key is the byte of standard input
// after the blocks that the stream took in, from a file and from a pipe.
TEST(LowvalProcess, EndsWithTheCodeOfTheByteAfterTheStreamsBlocks) {
    expect_from_file_and_pipe(lowval, lowval_keys_after_blocks());
}

// Significant digits that no extended value can hold: nothing was printed
// before, and the fault prints nothing.
TEST(LowvalProcess, StopsWithTheFaultReportOnARealOf5000Digits) {
    const std::string digits(5000, '9');
    for (const std::string& input : {digits + " 0", "5 -2 " + digits + " 0\n", "-." + digits,
                                     std::string(2500, '1') + "." + std::string(2500, '1')}) {
        for (output_kind out : {output_kind::file, output_kind::pipe}) {
            SCOPED_TRACE(printable(input.substr(0, 12)) + "...");
            run_options options;
            options.out = out;
            expect_outcome(start_program(lowval, input, options), {"", fault_report, 3});
        }
    }
}

// The write error outranks the key: status 1 whatever the key was.
TEST(LowvalProcess, ReportsAFailedWriteOnceAtTheEnd) {
    expect_write_errors(lowval, "lowval", {"5 -2 0", "5 -2", padded("5 -2 0", 512, "A")});
}

// At a terminal every insertion is written at once, so the result is on
// the screen while the program waits; the key is not echoed, and its code
// is the status of a normal end, Ctrl-C included.
TEST(LowvalAtATerminal, ShowsTheResultThenEndsWithTheKeysCode) {
    const struct {
        const char* name;
        std::string key;
        int status;
    } keys[] = {{"q", "q", 'q'}, {"Ctrl-C", "\x03", 3}, {"Ctrl-D", "\x04", 4}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        pty_run tty(lowval);
        tty.send("5 -2\r7 0\r");
        const std::string expected = "5 -2\r\n7 0\r\n" + as_shown(lowval_result_line("-2"));
        EXPECT_EQ(printable(tty.read_until(as_shown(lowval_result_line("-2")), patience)),
                  printable(expected));
        expect_ended_by_key(tty, "lowval", k.key, expected, k.status);
    }
}

// Standard output a file, keys from the terminal: the result line is in
// the file only once the key has ended the wait.
TEST(LowvalAtATerminal, WritesTheResultToAFileOnlyAfterTheKey) {
    scratch_file output;
    pty_options options;
    options.stdout_path = output.path();
    pty_run tty(lowval, {}, options);
    tty.send("0.5 3\r0\r");
    await_key_wait(tty, "lowval");
    EXPECT_EQ(output.contents(), "");
    expect_ended_by_key(tty, "lowval", "z", "0.5 3\r\n0\r\n", 'z'); // the echo alone
    EXPECT_EQ(output.contents(), in_build_form(lowval_result("0.5").out));
}

// Ctrl-D at the start of a line, or a second one after text typed without
// Enter, makes the terminal hand over a read of nothing: the end of the
// input, which ends the series as a zero would, and ends a number typed up
// to it. The wait then takes a key as usual. The terminal echoes no Ctrl-D.
TEST(LowvalAtATerminal, TakesCtrlDForTheEndOfTheSeries) {
    const struct {
        const char* name;
        std::string typed;
        std::string echo;
        std::string result;
    } cases[] = {
        {"at once", "\x04", "", start_value},
        {"after a line", "5 -2\r\x04", "5 -2\r\n", "-2"},
        {"twice after a number", "5 -2\x04\x04", "5 -2", "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty_run tty(lowval);
        tty.send(c.typed);
        const std::string expected = c.echo + as_shown(lowval_result_line(c.result));
        EXPECT_EQ(printable(tty.read_until(as_shown(lowval_result_line(c.result)), patience)),
                  printable(expected));
        expect_ended_by_key(tty, "lowval", "k", expected, 'k');
    }
}

} // namespace
} // namespace console_io::testing
