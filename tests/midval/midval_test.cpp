// SPDX-License-Identifier: MIT
// Whole-program tests of midval: the built binary runs as its own process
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

#ifndef MIDVAL_PATH
#error "MIDVAL_PATH must name the midval binary under test"
#endif

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

const std::string midval = MIDVAL_PATH;

run_result run_midval(const std::string& input, run_options options = {}) {
    options.input = input;
    return run_program({midval}, options);
}

const std::string count_prompt = "Enter array elements count\n";
const std::string prompts = count_prompt + "Enter array\n";

// A run that prints `result`: the prompts and the result line, nothing on
// standard error, and `status`, the code of the key that ended the wait.
outcome result_of(const std::string& result, int status = 0) {
    return {prompts + "Result " + result + "\n", "", status};
}

// A count and then the numbers 1 to count, one per line.
std::string one_to(int count) {
    std::string text = std::to_string(count) + "\n";
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
    return text;
}

struct result_case {
    std::string input;
    std::string result; // the text of the Real after "Result "
};

// Input and output in regular files: the prompts and the result line,
// nothing on standard error, and status 0, the code of the key wait at the
// end of the input.
void expect_results(const std::vector<result_case>& cases) {
    for (const result_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(run_midval(c.input), result_of(c.result));
    }
}

TEST(Midval, PrintsTheMiddleValueOfTheWorkedExamples) {
    expect_results({
        {"3\n5 1 3\n", "1"}, // the middle as entered, not the median
        {"4\n1 2 3 10\n", "2.5"},
        {"1\n7\n", "7"},
        {"2\n0.5 0.25\n", "0.375"},
    });
}

TEST(Midval, TakesTheMiddleByPositionAndAveragesTwoInDoublePrecision) {
    expect_results({
        {"5\n9 -8 7 6 5\n", "7"},
        {"7\n1 2 3 -4.75 5 6 7\n", "-4.75"},
        {"6\n-1 -2 -3 -4 -5 -6\n", "-3.5"},
        {"2\n0.1 0.2\n", "0.15"},
        // Near the largest Real the sum would overflow in single precision.
        {"2\n3.4028235e38 3.4028235e38\n", "3.402823e+38"},
        {"2\n-3.4028235e38 -1e39\n", "-3.402823e+38"}, // -1e39 is clamped
        {"2\n3.4028235e38 -3.4028235e38\n", "0"},
        {"2\n1e-45 1e-45\n", "1.401298e-45"}, // two denormals
        {"2\n-0 0\n", "0"},
    });
}

TEST(Midval, ReadsNoMoreThanCountNumbers) {
    expect_results({
        {"3\n5 1 3 junk\n", "1"},
        {"1\n7 8 9 x", "7"},
        {"2\n1 2\x1a junk", "1.5"},
        {"1 7", "7"}, // the last number runs to the end of the input
    });
}

TEST(Midval, ReadsTheCountAsAnIntegerAndTheValuesAsReals) {
    expect_results({
        {"\n\n 2\t\n\n 1\r\n\v\f2\r\n", "1.5"},
        {"2 .5 5.", "2.75"},
        {"3 +1e3 2.5E-1 -7", "0.25"},
        {"010 1 2 3 4 5 6 7 8 9 10", "4.5"}, // a leading zero is octal in the count
        {"0x3 1 010 3", "10"},               // but not in a Real
        {"2.5 1", "0.75"},                   // the count stops at the point: 2, .5, 1
    });
}

TEST(Midval, TakesEveryCountAnIntegerCanHold) {
    expect_results({
        {one_to(32767), "16384"},
        {one_to(32766), "16383.5"},
    });
}

TEST(Midval, WorksThroughFilesAndPipes) {
    for (const channel& c : files_and_pipes()) {
        SCOPED_TRACE(c.name);
        expect_outcome(run_midval(" 4\n 1 2\n 3 10\n", c.options), result_of("2.5"));
    }
}

TEST(Midval, ReadsManyBlocksFromAPipe) {
    run_options options;
    options.in = input_kind::pipe;
    options.piece_size = 1000; // pieces that end in the middle of numbers
    options.pause = 1ms;
    options.out = output_kind::pipe;
    run_result r = run_midval(one_to(32767), options);
    EXPECT_EQ(r.out, in_build_form(result_of("16384").out)) << r;
    EXPECT_EQ(r.exit_code(), 0) << r;
}

// With standard input redirected, the key is the byte after the blocks that
// the stream took in: 512 at a time, and one more block only when a number
// ran up to the end of the one before.
TEST(Midval, EndsWithTheCodeOfTheByteAfterTheStreamsBlocks) {
    std::string long_list = "400\n"; // 804 bytes, elements 200 and 201 in the middle
    for (int i = 1; i <= 400; ++i) long_list += i == 200 ? "2 " : i == 201 ? "4 " : "1 ";
    const std::vector<run_case> cases = {
        {"byte 513", padded("3 5 1 3", 512, "m and more"), result_of("1", 'm')},
        {"high byte 513", padded("1 7", 512, "\xe9"), result_of("7", 0xe9)},
        {"block ends the input", padded("1 7", 512, ""), result_of("7", 0)},
        {"byte 1025", padded(long_list, 1024, "K"), result_of("3", 'K')},
        // The 9 is byte 512: the read of it looks one byte further.
        {"last number ends the block", padded("1", 511, "9") + padded("", 512, "K"),
         result_of("9", 'K')},
        // Blanks up to the end of the block: the number after them is read.
        {"number after the block", padded("3 1 2", 512, padded("3", 512, "Z")),
         result_of("2", 'Z')},
    };
    expect_from_file_and_pipe(midval, cases);
}

struct refusal_case {
    std::string input;
    std::string out;     // as the program writes it, with LF line ends
    std::string message; // the whole of standard error
};

// A refused input: the prompts written so far, the message alone on
// standard error, status 1, and no key wait, since a byte after the
// numbers would otherwise change the status.
void expect_refusals(const std::vector<refusal_case>& cases, run_options options = {}) {
    for (const refusal_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(run_midval(c.input, options), {c.out, c.message, 1});
    }
}

const std::string below_one = "midval: the count must be at least 1, not ";

TEST(Midval, RefusesACountBelowOne) {
    expect_refusals({
        {"0\n", count_prompt, below_one + "0\n"},
        {"-5 1 2\n", count_prompt, below_one + "-5\n"},
        {"32768\n", count_prompt, below_one + "-32768\n"}, // wraps to -32768
        {"65536\n", count_prompt, below_one + "0\n"},
        {padded("0", 512, "A"), count_prompt, below_one + "0\n"},
    });
}

const std::string no_count = "midval: expected the count of numbers: ";

TEST(Midval, RefusesAMissingCount) {
    expect_refusals({
        {"", count_prompt, no_count + ended + "\n"},
        {" \n\n", count_prompt, no_count + ended + "\n"},
        {"x", count_prompt, no_count + no_digit + " (at \"x\")\n"},
    });
    run_options empty;
    empty.in = input_kind::dev_null;
    expect_refusals({{"", count_prompt, no_count + ended + "\n"}}, empty);
    run_options closed;
    closed.in = input_kind::closed;
    expect_refusals({{"", count_prompt, no_count + read_failure(EBADF) + "\n"}}, closed);
}

TEST(Midval, RefusesAMissingNumber) {
    expect_refusals({
        {"5\n1 2 3\n", prompts, "midval: expected number 4 of 5: " + ended + "\n"},
        {"1", prompts, "midval: expected number 1 of 1: " + ended + "\n"},
        {"3 1 x 2", prompts, "midval: expected number 2 of 3: " + no_real_digit + " (at \"x\")\n"},
        {"3 1 - 2", prompts,
         "midval: expected number 2 of 3: " + no_real_digit + " (at byte 0x20)\n"},
        {"2 1 1e+", prompts, "midval: expected number 2 of 2: " + no_exponent_digit + "\n"},
        {"3 1\x1a 2 3", prompts, "midval: expected number 2 of 3: " + ended + "\n"},
    });
}

// Significant digits that no extended value can hold: the 512-byte block
// is full long before the read ends, so the prompts went out with the
// reads, and the fault writes nothing after them.
TEST(Midval, StopsWithTheFaultReportOnARealOf5000Digits) {
    const std::string digits(5000, '9');
    const std::string halves = std::string(2500, '3') + "." + std::string(2500, '3');
    for (const std::string& input : {"3\n1 " + digits + " 2\n", "1\n." + digits + "\n",
                                     "2\n" + halves + "\n1\n", "1 -" + digits}) {
        for (output_kind out : {output_kind::file, output_kind::pipe}) {
            SCOPED_TRACE(printable(input.substr(0, 12)) + "...");
            run_options options;
            options.out = out;
            expect_outcome(run_midval(input, options), {prompts, fault_report, 3});
        }
    }
}

// The write error outranks the key: status 1 whatever the key was.
TEST(Midval, ReportsAFailedWriteOnceAtTheEnd) {
    expect_write_errors(midval, "midval", {"3 5 1 3", padded("3 5 1 3", 512, "A")});
}

// The prompt was written, and failed, before the read was refused: both
// are told, in the order they happened.
TEST(Midval, ReportsAFailedWriteBeforeARefusal) {
    for (const failing_sink& sink : failing_sinks()) {
        SCOPED_TRACE(sink.name);
        run_options options;
        options.out = sink.out;
        const std::string failed = write_error("midval", sink.error);
        expect_refusals({{"0", "", failed + below_one + "0\n"},
                         {"2 1", "", failed + "midval: expected number 2 of 2: " + ended + "\n"}},
                        options);
    }
}

// Types one line after the text before it has appeared on the screen, so
// that the echo and the program's own output come in a fixed order.
void type_after(pty_run& tty, const std::string& shown_first, const std::string& line) {
    std::string screen = tty.read_until(shown_first, patience);
    ASSERT_NE(screen.find(shown_first), std::string::npos) << printable(screen);
    tty.send(line);
}

struct terminal_key_case {
    const char* name;
    std::string key;
    int status;
};

// At a terminal every insertion is written at once, so the result is on
// the screen while the program waits; the key is not echoed, and its code
// is the status of a normal end, Ctrl-C included.
TEST(MidvalAtATerminal, ShowsTheResultThenEndsWithTheKeysCode) {
    const terminal_key_case keys[] = {{"q", "q", 'q'}, {"Ctrl-C", "\x03", 3}, {"Enter", "\r", 13}};
    for (const terminal_key_case& k : keys) {
        SCOPED_TRACE(k.name);
        pty_run tty(midval);
        type_after(tty, as_shown(count_prompt), "4\r");
        type_after(tty, as_shown("Enter array\n"), "1 2\r3 10\r");
        const std::string expected = as_shown(count_prompt) + "4\r\n" + as_shown("Enter array\n") +
                                     "1 2\r\n3 10\r\n" + as_shown("Result 2.5\n");
        EXPECT_EQ(printable(tty.read_until(as_shown("Result 2.5\n"), patience)),
                  printable(expected));
        expect_ended_by_key(tty, "midval", k.key, expected, k.status);
    }
}

// Standard output a file, keys from the terminal: each prompt is in the
// file before the read that follows it waits for input, and the result line
// is there only once the key has ended the wait.
TEST(MidvalAtATerminal, WritesEachPromptBeforeItsReadAndTheResultAfterTheKey) {
    scratch_file output;
    pty_options options;
    options.stdout_path = output.path();
    pty_run tty(midval, {}, options);
    EXPECT_EQ(output.await(in_build_form(count_prompt), patience), in_build_form(count_prompt));
    tty.send("3\r");
    EXPECT_EQ(output.await(in_build_form(prompts), patience), in_build_form(prompts));
    tty.send("5 1 3\r");
    await_key_wait(tty, "midval");
    EXPECT_EQ(output.contents(), in_build_form(prompts));
    expect_ended_by_key(tty, "midval", "z", "3\r\n5 1 3\r\n", 'z'); // the echo alone
    EXPECT_EQ(output.contents(), in_build_form(result_of("1").out));
}

} // namespace
} // namespace console_io::testing
