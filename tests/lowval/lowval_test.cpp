// SPDX-License-Identifier: MIT
// Whole-program tests of lowval: the built binary runs as its own process
// with real files, pipes, devices and a terminal on its standard streams,
// and every test compares the exact bytes it writes and the status it ends
// with, which is the code of the key that ended its wait.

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

run_result run_lowval(const std::string& input, run_options options = {}) {
    options.input = input;
    return run_program({lowval}, options);
}

// A run that prints `result`: the result line alone, nothing on standard
// error, and `status`, the code of the key that ended the wait.
outcome result_of(const std::string& result, int status = 0) {
    return {"Minimum value is " + result + "\n", "", status};
}

// The starting value, 0x7F7D87D7, as it prints.
const std::string start_value = "3.37e+38";

struct result_case {
    std::string input;
    std::string result; // the text of the Real after "Minimum value is "
};

// Input and output in regular files: the result line, nothing on standard
// error, and status 0, the code of the key wait at the end of the input.
void expect_results(const std::vector<result_case>& cases, run_options options = {}) {
    for (const result_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(run_lowval(c.input, options), result_of(c.result));
    }
}

TEST(Lowval, PrintsTheSmallestOfTheWorkedExamples) {
    expect_results({
        {"5 -2 7 0\n", "-2"},
        {"0.5 3 0\n", "0.5"},
        {"0\n", start_value},
        {"3.38e38 0\n", start_value},
    });
}

TEST(Lowval, KeepsTheStartingValueAgainstLargerOrEqualValues) {
    expect_results({
        {"3.37e38 3.4028235e38 1e39 1e5000 0\n", start_value}, // 1e39 and up are clamped
        {"3.370001e38 3.37e38 0\n", start_value},              // above it, then equal to it
        {"3.369999e38 0\n", "3.369999e+38"},                   // just below it
    });
}

TEST(Lowval, TakesTheSmallestNotTheNearestToZero) {
    expect_results({
        {"-1 -7 -3 0\n", "-7"},
        {"3 3 3 0\n", "3"},
        {"-0.5 2 -0.5 0\n", "-0.5"},
        {"1e-40 1 0\n", "9.999946e-41"}, // a denormal is no zero
        {"1e-45 0\n", "1.401298e-45"},   // nor is the smallest one
        {"-3.4028235e38 -1e39 0\n", "-3.402823e+38"},
        {"7\n\n  \t-2.5e1\r\n+3\v\f0", "-25"},
    });
}

TEST(Lowval, EndsTheSeriesAtAnyZero) {
    expect_results({
        {"4 -0 -5 0\n", "4"},
        {"4 0.0 -5 0\n", "4"},
        {"4 .0e7 -5 0\n", "4"},
        {"4 00 -5 0\n", "4"},
        {"4 1e-46 -5 0\n", "4"},  // rounds to zero in single precision
        {"4 -1e-50 -5 0\n", "4"}, // and to negative zero
        {"4 0x5 -5 0\n", "4"},    // 0, and the rest is never read
        {"5 0 x\n", "5"},         // nothing after the zero is read
    });
}

TEST(Lowval, EndsTheSeriesAtTheEndOfTheInput) {
    expect_results({
        {"", start_value},
        {" \n\n", start_value},
        {"5 -2", "-2"},
        {"5 -2\n", "-2"},
        {"5 -2\x1a -9 0\n", "-2"}, // Ctrl-Z ends the input
    });
    run_options empty;
    empty.in = input_kind::dev_null;
    expect_results({{"", start_value}}, empty);
}

// A standard input that cannot be read is no end of the series: a result
// from it would report a failure as success.
TEST(Lowval, RefusesAnInputThatCannotBeRead) {
    run_options closed;
    closed.in = input_kind::closed;
    expect_outcome(run_lowval("", closed),
                   {"", "lowval: expected a real number: " + read_failure(EBADF) + "\n", 1});
}

TEST(Lowval, WorksThroughFilesAndPipes) {
    for (const channel& c : files_and_pipes()) {
        SCOPED_TRACE(c.name);
        for (const char* input : {"5\n-2\n7\n0\n", "5\n-2\n7\n"}) {
            expect_outcome(run_lowval(input, c.options), result_of("-2"));
        }
    }
}

// 20000 values around 1000, all above the smallest but one in the middle.
std::string long_series() {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += i == 12345
                    ? "-0.125"
                    : std::to_string(1000 + (i * 7919) % 9973) + "." + std::to_string(i % 100);
        text += i % 10 == 9 ? "\n" : " ";
    }
    return text + "0\n";
}

TEST(Lowval, ReadsManyBlocksFromAPipe) {
    run_options options;
    options.in = input_kind::pipe;
    options.piece_size = 1000; // pieces that end in the middle of numbers
    options.pause = 1ms;
    options.out = output_kind::pipe;
    run_result r = run_lowval(long_series(), options);
    EXPECT_EQ(r.out, in_build_form(result_of("-0.125").out)) << r;
    EXPECT_EQ(r.exit_code(), 0) << r;
}

// With standard input redirected, the key is the byte after the blocks that
// the stream took in: 512 at a time, and one more block only when a number
// ran up to the end of the one before.
TEST(Lowval, EndsWithTheCodeOfTheByteAfterTheStreamsBlocks) {
    std::string long_series = "5 ";
    while (long_series.size() < 600) long_series += "7 ";
    long_series += "-3 0"; // past the first block
    const std::vector<run_case> cases = {
        {"byte 513", padded("5 -2 7 0", 512, "A and more"), result_of("-2", 'A')},
        {"values after the zero", padded("5 0 -9 0", 512, "B"), result_of("5", 'B')},
        {"high byte 513", padded("0", 512, "\xff"), result_of(start_value, 0xff)},
        {"block ends the input", padded("0", 512, ""), result_of(start_value, 0)},
        {"byte 1025", padded(long_series, 1024, "C"), result_of("-3", 'C')},
        // The zero is byte 512: the read of it looks one byte further.
        {"zero ends the block", padded("5", 511, "0") + padded("", 512, "D"), result_of("5", 'D')},
        {"Ctrl-Z in the block", padded("5 -2\x1a 0", 512, "E"), result_of("-2", 'E')},
    };
    expect_from_file_and_pipe(lowval, cases);
}

const std::string not_a_real = "lowval: expected a real number: ";

// Input that is not a number: the message alone on standard error, no
// result line, status 1, and no key wait.
TEST(Lowval, RefusesInputThatIsNotANumber) {
    const struct {
        std::string input;
        std::string message;
    } cases[] = {
        {"x", not_a_real + no_real_digit + " (at \"x\")\n"},
        {"5 -x 0", not_a_real + no_real_digit + " (at \"x\")\n"},
        {"5 . 0", not_a_real + no_real_digit + " (at byte 0x20)\n"},
        {"5 +", not_a_real + no_real_digit + "\n"},
        {"5 1e 0", not_a_real + no_exponent_digit + " (at byte 0x20)\n"},
        {"5 1e+", not_a_real + no_exponent_digit + "\n"},
        {"5 \xe9", not_a_real + no_real_digit + " (at byte 0xe9)\n"},
        {padded("5 -2 z", 512, "A"), not_a_real + no_real_digit + " (at \"z\")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(run_lowval(c.input), {"", c.message, 1});
    }
}

// Significant digits that no extended value can hold: nothing was printed
// before, and the fault prints nothing.
TEST(Lowval, StopsWithTheFaultReportOnARealOf5000Digits) {
    const std::string digits(5000, '9');
    for (const std::string& input : {digits + " 0", "5 -2 " + digits + " 0\n", "-." + digits,
                                     std::string(2500, '1') + "." + std::string(2500, '1')}) {
        for (output_kind out : {output_kind::file, output_kind::pipe}) {
            SCOPED_TRACE(printable(input.substr(0, 12)) + "...");
            run_options options;
            options.out = out;
            expect_outcome(run_lowval(input, options), {"", fault_report, 3});
        }
    }
}

// The write error outranks the key: status 1 whatever the key was.
TEST(Lowval, ReportsAFailedWriteOnceAtTheEnd) {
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
        const std::string expected = "5 -2\r\n7 0\r\n" + as_shown("Minimum value is -2\n");
        EXPECT_EQ(printable(tty.read_until(as_shown("Minimum value is -2\n"), patience)),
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
    EXPECT_EQ(output.contents(), in_build_form(result_of("0.5").out));
}

} // namespace
} // namespace console_io::testing
