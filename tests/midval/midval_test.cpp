// SPDX-License-Identifier: MIT
// midval's work, run_midval, in the test process on a console of fakes:
// its prompts and result for each input, its refusals, and its status, the
// code of the key that ended its wait; the key is the next byte that the
// input stream did not take in, as on redirected input. What only a
// process shows (files, pipes, closed descriptors, the fault report, a
// terminal) is in midval_process_test.cpp.

#include "midval/midval.h"
#include "support/fake_console.h"
#include "support/program_inputs.h"
#include "support/program_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace console_io::testing {
namespace {

console_result run_midval_on(const std::string& input, const console_options& options = {}) {
    return run_in_process(run_midval, input, options);
}

struct result_case {
    std::string input;
    std::string result; // the text of the Real after "Result "
};

// The prompts and the result line, nothing on standard error, one key
// wait, and status 0, the code of the key wait at the end of the input.
void expect_results(const std::vector<result_case>& cases) {
    for (const result_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input, 60) + "\"");
        console_result r = run_midval_on(c.input);
        expect_outcome(r, midval_result(c.result));
        EXPECT_EQ(r.keys, 1);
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

// The list keeps every count an Integer can hold: 32767 numbers fill the
// array to its last element, which the address sanitizer would catch one
// element past the end; an Integer index would wrap there instead.
TEST(Midval, TakesEveryCountAnIntegerCanHold) {
    expect_results({
        {one_to(32767), "16384"},
        {one_to(32766), "16383.5"},
    });
}

// Pieces that end in the middle of numbers, over many blocks.
TEST(Midval, ReadsManyBlocksInShortReads) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{1000}}) {
        SCOPED_TRACE(std::to_string(piece) + " bytes a read");
        console_options options;
        options.piece_size = piece;
        expect_outcome(run_midval_on(one_to(2000), options), midval_result("1000.5"));
    }
}

// With standard input redirected, the key is the next byte that the
// input stream did not take in.
TEST(Midval, EndsWithTheCodeOfTheByteAfterTheStreamsBlocks) {
    expect_runs(run_midval, midval_keys_after_blocks());
}

struct refusal_case {
    std::string input;
    std::string out;     // as the program writes it, with LF line ends
    std::string message; // the whole of standard error
};

// A refused input: the prompts written so far, the message alone on
// standard error, status 1, and no key wait, since a byte after the
// numbers would otherwise change the status.
void expect_refusals(const std::vector<refusal_case>& cases, const console_options& options = {}) {
    for (const refusal_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input, 60) + "\"");
        console_result r = run_midval_on(c.input, options);
        expect_outcome(r, {c.out, c.message, 1});
        EXPECT_EQ(r.keys, 0);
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
    console_options failing;
    failing.read_error = EIO;
    expect_refusals({{"", count_prompt, no_count + read_failure(EIO) + "\n"},
                     {"2 1 1.5", prompts, "midval: expected number 2 of 2: " + read_failure(EIO) + "\n"}},
                    failing);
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

// The write error outranks the key: status 1 whatever the key was.
TEST(Midval, ReportsAFailedWriteOnceAtTheEnd) {
    expect_write_errors(run_midval, "midval", {"3 5 1 3", padded("3 5 1 3", 512, "A")});
}

// The prompt was written, and failed, before the read was refused: both
// are told, in the order they happened.
TEST(Midval, ReportsAFailedWriteBeforeARefusal) {
    for (int error : {ENOSPC, EBADF}) {
        SCOPED_TRACE("error " + std::to_string(error));
        console_options options;
        options.fail_after = 0;
        options.write_error = error;
        const std::string failed = write_error("midval", error);
        expect_refusals({{"0", "", failed + below_one + "0\n"},
                         {"2 1", "", failed + "midval: expected number 2 of 2: " + ended + "\n"}},
                        options);
    }
}

} // namespace
} // namespace console_io::testing
