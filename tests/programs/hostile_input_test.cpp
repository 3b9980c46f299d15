// SPDX-License-Identifier: MIT
// All three programs' work, in the test process on a console of fakes,
// against hostile input: binary bytes, carriage returns and Ctrl-Z inside
// numbers, read whole and a byte at a time, and numbers and exponents of
// millions of digits. Each test compares exact bytes and the status.

#include "lowval/lowval.h"
#include "midval/midval.h"
#include "partlist/partlist.h"
#include "support/fake_console.h"
#include "support/program_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console_io::testing {
namespace {

// Inputs run to megabytes: a trace shows their start and their length.
constexpr std::size_t traced_bytes = 60;

struct program_under_test {
    program_work work;
    const char* name;
};
const program_under_test partlist{run_partlist, "partlist"};
const program_under_test midval{run_midval, "midval"};
const program_under_test lowval{run_lowval, "lowval"};

console_result run_with(const program_under_test& p, const std::string& input,
                        const console_options& options = {}) {
    return run_in_process(p.work, input, options);
}

struct garbage_case {
    const program_under_test* program;
    std::string input;
    outcome expected;
};

// A byte that is no part of a number stops the read at once and is named
// in the refusal; a NUL is such a byte like any other, not the end of the
// text. Bytes after the last number a program reads change nothing.
TEST(HostileInput, RefusesBinaryBytesNamingTheByte) {
    const std::string n = "n, the number to split: " + no_digit;
    const std::string k = "k, the number of parts: " + no_digit;
    const std::string first = "number 1 of 2: ";
    const std::string second = "number 2 of 2: ";
    // Text as some editors save it, with a byte order mark in front.
    const std::string utf8_bom = "\xef\xbb\xbf";
    std::string utf16 = "\xff\xfe"; // then "1 5" in 16-bit little-endian units
    for (char c : std::string("1 5")) utf16 += std::string{c, '\0'};
    std::string blob; // 4096 bytes of every value from 255 down
    for (int i = 0; i < 4096; ++i) blob += static_cast<char>(255 - i % 256);
    std::string long_series;
    while (long_series.size() < 700) long_series += "5.5 ";
    const garbage_case cases[] = {
        {&partlist, std::string("\0", 1), partlist_refusal(n + " (at byte 0x00)")},
        {&partlist, std::string("6\0 3\n", 5), partlist_refusal(k + " (at byte 0x00)")},
        {&partlist, std::string("-\0", 2), partlist_refusal(n + " (at byte 0x00)")},
        {&partlist, std::string("0x\0", 3),
         partlist_refusal("n, the number to split: " + no_hex_digit + " (at byte 0x00)")},
        {&partlist, "6 \x01\x02", partlist_refusal(k + " (at byte 0x01)")},
        {&partlist, "\x7f", partlist_refusal(n + " (at byte 0x7f)")},
        {&partlist, "\x1b[A6 3\n", partlist_refusal(n + " (at byte 0x1b)")},
        {&partlist, utf8_bom + "6 3\n", partlist_refusal(n + " (at byte 0xef)")},
        {&partlist, blob, partlist_refusal(n + " (at byte 0xff)")},
        {&partlist, std::string("6 3\0\xff\0", 6), partlist_lines("1 1 4 \n1 2 3 \n2 2 2 \n")},
        {&midval, std::string("\0", 1),
         midval_refusal(count_prompt, "the count of numbers: " + no_digit + " (at byte 0x00)")},
        {&midval, std::string("2\n\0", 3),
         midval_refusal(prompts, first + no_real_digit + " (at byte 0x00)")},
        {&midval, std::string("2 1\0 2", 6),
         midval_refusal(prompts, second + no_real_digit + " (at byte 0x00)")},
        {&midval, "2 1 -\x80", midval_refusal(prompts, second + no_real_digit + " (at byte 0x80)")},
        {&midval, "2 1 1e\xff",
         midval_refusal(prompts, second + no_exponent_digit + " (at byte 0xff)")},
        {&midval, utf16,
         midval_refusal(count_prompt, "the count of numbers: " + no_digit + " (at byte 0xff)")},
        {&midval, std::string("1 5\0\0\0", 6), midval_result("5")},
        {&lowval, std::string("\0", 1), lowval_refusal(no_real_digit + " (at byte 0x00)")},
        {&lowval, std::string("5\0 0", 4), lowval_refusal(no_real_digit + " (at byte 0x00)")},
        {&lowval, "5 .\x01", lowval_refusal(no_real_digit + " (at byte 0x01)")},
        {&lowval, "5 1e+\x80", lowval_refusal(no_exponent_digit + " (at byte 0x80)")},
        {&lowval, utf8_bom + "5 0", lowval_refusal(no_real_digit + " (at byte 0xef)")},
        {&lowval, long_series + '\0', lowval_refusal(no_real_digit + " (at byte 0x00)")},
        {&lowval, blob, lowval_refusal(no_real_digit + " (at byte 0xff)")},
        {&lowval, std::string("5 0\0\0", 5), lowval_result("5")},
    };
    for (const garbage_case& c : cases) {
        SCOPED_TRACE(std::string(c.program->name) + " \"" + printable(c.input, traced_bytes) + "\"");
        expect_outcome(run_with(*c.program, c.input), c.expected);
    }
}

// One number in the input of a program, and what the program gives when
// the input ends after each of its first i characters (cut_at[i]).
struct number_in_input {
    const program_under_test* program;
    std::string before;
    std::string number;
    std::string after;
    outcome whole;
    std::vector<outcome> cut_at;
};

std::vector<number_in_input> numbers_to_cut() {
    const std::string mid = "number 1 of 1: ";
    const std::string k = "k, the number of parts: ";
    return {
        {&partlist,
         "31 ",
         "0x1F",
         "\n",
         partlist_lines(ones(31) + "\n"),
         {partlist_refusal(k + ended), partlist_lines("\n"), partlist_refusal(k + no_hex_digit),
          partlist_lines("31 \n"), partlist_lines(ones(31) + "\n")}},
        {&midval,
         "1\n",
         "-12.5e+3",
         "\n",
         midval_result("-12500"),
         {midval_refusal(prompts, mid + ended), midval_refusal(prompts, mid + no_real_digit),
          midval_result("-1"), midval_result("-12"), midval_result("-12"), midval_result("-12.5"),
          midval_refusal(prompts, mid + no_exponent_digit),
          midval_refusal(prompts, mid + no_exponent_digit), midval_result("-12500")}},
        {&lowval,
         "7 ",
         "-12.5e+3",
         " 0\n",
         lowval_result("-12500"),
         {lowval_result("7"), lowval_refusal(no_real_digit), lowval_result("-1"),
          lowval_result("-12"), lowval_result("-12"), lowval_result("-12.5"),
          lowval_refusal(no_exponent_digit), lowval_refusal(no_exponent_digit),
          lowval_result("-12500")}},
    };
}

// Read whole, as from a file, and a byte at a time, so that a carriage
// return or a Ctrl-Z also arrives as a read of its own.
std::vector<console_options> whole_and_single_bytes() {
    console_options bytes;
    bytes.piece_size = 1;
    return {console_options{}, bytes};
}

TEST(HostileInput, DropsACarriageReturnAnywhereInANumber) {
    for (const number_in_input& c : numbers_to_cut()) {
        ASSERT_EQ(c.cut_at.size(), c.number.size() + 1);
        std::vector<std::string> inputs;
        std::string everywhere = "\r";
        for (std::size_t i = 0; i <= c.number.size(); ++i) {
            inputs.push_back(c.before + c.number.substr(0, i) + "\r" + c.number.substr(i) +
                             c.after);
            if (i < c.number.size()) everywhere += c.number.substr(i, 1) + "\r";
        }
        inputs.push_back(c.before + everywhere + c.after);
        for (const console_options& options : whole_and_single_bytes()) {
            for (const std::string& input : inputs) {
                SCOPED_TRACE(std::string(c.program->name) + " \"" + printable(input, traced_bytes) + "\"" +
                             (options.piece_size != 0 ? " a byte at a time" : ""));
                expect_outcome(run_with(*c.program, input, options), c.whole);
            }
        }
    }
}

TEST(HostileInput, DropsCarriageReturnsThatFillAWholeBlock) {
    const std::string crs(1023, '\r'); // with the 1 before them, two blocks
    expect_outcome(run_with(lowval, "1" + crs + "2 0\n"), lowval_result("12"));
    expect_outcome(run_with(lowval, padded("", 510, "1\r2 0\n")), lowval_result("12"));
    expect_outcome(run_with(partlist, "3" + crs + "1 0x1" + crs + "F\n"),
                   partlist_lines(ones(31) + "\n"));
}

TEST(HostileInput, EndsTheInputAtACtrlZAnywhereInANumber) {
    for (const number_in_input& c : numbers_to_cut()) {
        ASSERT_EQ(c.cut_at.size(), c.number.size() + 1);
        for (const console_options& options : whole_and_single_bytes()) {
            for (std::size_t i = 0; i <= c.number.size(); ++i) {
                // Read whole, what follows the Ctrl-Z would change the result
                // if it were read. A byte at a time, the Ctrl-Z ends the bytes:
                // the stream has then taken in nothing after it, so the key
                // wait would take the next byte, whichever read that fell in.
                std::string input = c.before + c.number.substr(0, i) + "\x1a";
                if (options.piece_size == 0) input += c.number.substr(i) + c.after;
                SCOPED_TRACE(std::string(c.program->name) + " \"" + printable(input, traced_bytes) + "\"" +
                             (options.piece_size != 0 ? " a byte at a time" : ""));
                expect_outcome(run_with(*c.program, input, options), c.cut_at[i]);
            }
        }
    }
    // A Ctrl-Z that opens the second block of 512 bytes, inside a number.
    const std::string ctrl_z = "\x1a";
    expect_outcome(run_with(lowval, padded("", 510, "-1" + ctrl_z + "2 0\n")), lowval_result("-1"));
}

struct long_exponent_case {
    std::string number;
    std::string midval_text; // the Real as midval prints it
    std::string lowval_text; // the smallest before the zero, as lowval prints it
};

// Exponents of a million digits saturate instead of wrapping, and the
// digits of the exponent and of the fraction are counted exactly.
TEST(HostileInput, ReadsAnExponentOfAMillionDigits) {
    const std::string zeros(1'000'000, '0');
    const std::string nines(1'000'000, '9');
    const std::string many(4000, '9'); // digits beyond 64 bits, within the range
    const long_exponent_case cases[] = {
        {"1e" + zeros + "5", "100000", "100000"},
        {"1e-" + zeros + "5", "1e-05", "1e-05"},
        {"1e-" + nines, "0", start_value}, // zero, which ends lowval's series
        {"-1e-" + nines, "0", start_value},
        {"1e+" + nines, "3.402823e+38", start_value},
        {"-1E" + nines, "-3.402823e+38", "-3.402823e+38"},
        {"0e" + nines, "0", start_value},
        {many + "e-" + nines, "0", start_value},
        {many + "e" + nines, "3.402823e+38", start_value},
        {"0." + zeros + "1e1000001", "1", "1"}, // the exponent cancels the fraction
    };
    for (const long_exponent_case& c : cases) {
        SCOPED_TRACE(printable(c.number, traced_bytes));
        expect_outcome(run_with(midval, "1\n" + c.number + "\n"), midval_result(c.midval_text));
        expect_outcome(run_with(lowval, c.number + " 0\n"), lowval_result(c.lowval_text));
    }
}

} // namespace
} // namespace console_io::testing
