// SPDX-License-Identifier: MIT
// lowval's work, run_lowval, in the test process on a console of fakes: its
// result for each input, its refusals, and its status, the code of the key
// that ended its wait; the key is the next byte that the input stream did
// not take in, as on redirected input. What only a process shows (files,
// pipes, closed descriptors, the fault report, a terminal) is in
// lowval_process_test.cpp.

#include "lowval/lowval.h"
#include "support/fake_console.h"
#include "support/program_inputs.h"
#include "support/program_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace console_io::testing {
namespace {

console_result run_lowval_on(const std::string& input, const console_options& options = {}) {
    return run_in_process(run_lowval, input, options);
}

struct result_case {
    std::string input;
    std::string result; // the text of the Real after "Minimum value is "
};

// The result line, nothing on standard error, one key wait, and status 0,
// the code of the key wait at the end of the input.
void expect_results(const std::vector<result_case>& cases) {
    for (const result_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input, 60) + "\"");
        console_result r = run_lowval_on(c.input);
        expect_outcome(r, lowval_result(c.result));
        EXPECT_EQ(r.keys, 1);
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
}

// A standard input that cannot be read is no end of the series: a result
// from it would report a failure as success.
TEST(Lowval, RefusesAnInputThatCannotBeRead) {
    console_options failing;
    failing.read_error = EIO;
    for (const char* input : {"", "5 -2 ", "5 -2"}) {
        SCOPED_TRACE(input);
        console_result r = run_lowval_on(input, failing);
        expect_outcome(r, lowval_refusal(read_failure(EIO)));
        EXPECT_EQ(r.keys, 0);
    }
}

// Pieces that end in the middle of numbers, over many blocks.
TEST(Lowval, ReadsManyBlocksInShortReads) {
    const std::string series = long_series();
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
        SCOPED_TRACE(std::to_string(piece) + " bytes a read");
        console_options options;
        options.piece_size = piece;
        expect_outcome(run_lowval_on(series, options), lowval_result("-0.125"));
    }
}

// With standard input redirected, the key is the next byte that the
// input stream did not take in.
TEST(Lowval, EndsWithTheCodeOfTheByteAfterTheStreamsBlocks) {
    expect_runs(run_lowval, lowval_keys_after_blocks());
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
        console_result r = run_lowval_on(c.input);
        expect_outcome(r, {"", c.message, 1});
        EXPECT_EQ(r.keys, 0);
    }
}

// The write error outranks the key: status 1 whatever the key was.
TEST(Lowval, ReportsAFailedWriteOnceAtTheEnd) {
    expect_write_errors(run_lowval, "lowval", {"5 -2 0", "5 -2", padded("5 -2 0", 512, "A")});
}

} // namespace
} // namespace console_io::testing
