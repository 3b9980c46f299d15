// SPDX-License-Identifier: MIT
#include "console_io/out_stream.h"
#include "console_io/real_io.h"
#include "console_io/reals/scaling_reference.h"
#include "support/fakes.h"
#include "support/stream_rest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace console_io {
namespace {

using testing::extended_scale;
using testing::fake_sink;
using testing::fake_source;
using testing::random_digits;

std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

std::string hex(std::uint32_t bits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

using testing::rest_of;
using testing::taken_after_space;

std::string zeros(std::size_t n) { return std::string(n, '0'); }

// A NaN, which no read can store: a variable still holding it was left alone.
constexpr std::uint32_t untouched = 0x7FC0DEADu;

struct real_case {
    std::string text;
    scan_outcome outcome;
    std::uint32_t bits;   // what the variable holds afterwards
    std::size_t consumed; // after the whitespace
    std::string rest;
};

// Reads the text as a program does, through operator>>, and checks the
// value, the state, what is left and so the count consumed.
void check_row(const real_case& row) {
    SCOPED_TRACE(::testing::Message() << "input \"" << row.text.substr(0, 40) << "\" ("
                                      << row.text.size() << " characters)");
    fake_source source(row.text);
    in_stream in(source, nullptr);
    float value = std::bit_cast<float>(untouched);
    in >> value;
    EXPECT_EQ(in.failure(), row.outcome);
    EXPECT_EQ(hex(bits_of(value)), hex(row.bits));
    if (!in.good()) {
        int stop = row.rest.empty() ? in_stream::end : static_cast<unsigned char>(row.rest[0]);
        EXPECT_EQ(in.stop_char(), stop);
    }
    const std::string rest = rest_of(in);
    EXPECT_EQ(rest, row.rest);
    EXPECT_EQ(taken_after_space(row.text, rest), row.consumed);
}

TEST(ScanReal, FormsOfAReal) {
    using enum scan_outcome;
    const real_case rows[] = {
        {"0", ok, 0x00000000, 1, ""},
        {"-0", ok, 0x80000000, 2, ""}, // negative zero
        {"+0.000", ok, 0x00000000, 6, ""},
        {".5", ok, 0x3F000000, 2, ""},                 // 0.5
        {"5.", ok, 0x40A00000, 2, ""},                 // 5
        {"-.5", ok, 0xBF000000, 3, ""},                // -0.5
        {"1e3", ok, 0x447A0000, 3, ""},                // 1000
        {"2.5E-1", ok, 0x3E800000, 6, ""},             // 0.25
        {"7e+2", ok, 0x442F0000, 4, ""},               // 700
        {"7E-0", ok, 0x40E00000, 4, ""},               // 7
        {"1.5e-000", ok, 0x3FC00000, 8, ""},           // 1.5
        {"+7", ok, 0x40E00000, 2, ""},                 // 7
        {"010", ok, 0x41200000, 3, ""},                // 10: a leading zero means nothing
        {"0x10", ok, 0x00000000, 1, "x10"},            // 0; no hexadecimal form
        {"12abc", ok, 0x41400000, 2, "abc"},           // 12
        {"1.2.3", ok, 0x3F99999A, 3, ".3"},            // 1.20000005
        {"1e3.5", ok, 0x447A0000, 3, ".5"},            // 1000
        {"  \t\n\v\f3.25 x", ok, 0x40500000, 4, " x"}, // 3.25 after whitespace
        {"0.1", ok, 0x3DCCCCCD, 3, ""},                // 0.100000001
        {"-123.456", ok, 0xC2F6E979, 8, ""},           // -123.456001
        {"16777217", ok, 0x4B800000, 8, ""},           // 2^24 + 1, a tie: to even, 16777216
        {"16777219", ok, 0x4B800002, 8, ""},           // a tie: to even, 16777220
    };
    for (const auto& row : rows) check_row(row);
}

TEST(ScanReal, FailuresConsumeSignPointAndExponentLetter) {
    using enum scan_outcome;
    const real_case rows[] = {
        {"5e", expected_exponent_digit, untouched, 2, ""},
        {"1e+", expected_exponent_digit, untouched, 3, ""},
        {"1e-x", expected_exponent_digit, untouched, 3, "x"},
        {"1E- 5", expected_exponent_digit, untouched, 3, " 5"},
        {".5e", expected_exponent_digit, untouched, 3, ""},
        {"e5", expected_real_digit, untouched, 0, "e5"},
        {".", expected_real_digit, untouched, 1, ""},
        {".e5", expected_real_digit, untouched, 1, "e5"},
        {"-.", expected_real_digit, untouched, 2, ""},
        {"+", expected_real_digit, untouched, 1, ""},
        {"- 5", expected_real_digit, untouched, 1, " 5"},
        {"+-5", expected_real_digit, untouched, 1, "-5"},
        {"inf", expected_real_digit, untouched, 0, "inf"},
        {"\xb2"
         "5",
         expected_real_digit, untouched, 0,
         "\xb2"
         "5"},
        {"", end_of_input, untouched, 0, ""},
        {" \n ", end_of_input, untouched, 0, ""},
    };
    for (const auto& row : rows) check_row(row);
}

TEST(ScanReal, ClampingAndGradualUnderflow) {
    using enum scan_outcome;
    const real_case rows[] = {
        {"1e39", ok, 0x7F7FFFFF, 4, ""},   // clamped to 3.40282347e38
        {"1e5000", ok, 0x7F7FFFFF, 6, ""}, // 10^5000 is infinite in extended: clamped
        {"-1e39", ok, 0xFF7FFFFF, 5, ""},
        {"1e99999999999999999999", ok, 0x7F7FFFFF, 22, ""},
        {"3.402823e38", ok, 0x7F7FFFFD, 11, ""},   // 3.40282306e38
        {"3.4028235e38", ok, 0x7F7FFFFF, 12, ""},  // the largest finite value
        {"3.40282357e38", ok, 0x7F7FFFFF, 13, ""}, // rounds to 2^128: clamped
        {"3.4028236e38", ok, 0x7F7FFFFF, 12, ""},
        {"-3.40282357e38", ok, 0xFF7FFFFF, 14, ""},
        // Either side of the midpoint between the largest value and 2^128,
        // with 19 digits that the integer path scales.
        {"3.402823567797336616e38", ok, 0x7F7FFFFF, 23, ""}, // rounds down to it
        {"3.402823567797336617e38", ok, 0x7F7FFFFF, 23, ""}, // rounds to 2^128: clamped
        {"-1844674407370955161e27", ok, 0xFF7FFFFF, 23, ""}, // beyond the exponent range
        {"1e-50", ok, 0x00000000, 5, ""},
        {"-1e-50", ok, 0x80000000, 6, ""},          // negative zero
        {"1e-40", ok, 0x000116C2, 5, ""},           // denormal 9.99994610e-41
        {"1.17549435e-38", ok, 0x00800000, 14, ""}, // the smallest normal
        {"1.1754942e-38", ok, 0x007FFFFF, 13, ""},  // the largest denormal
        {"1.4e-45", ok, 0x00000001, 7, ""},         // the smallest denormal
        {"7.1e-46", ok, 0x00000001, 7, ""},         // above half of it: up to it
        {"7e-46", ok, 0x00000000, 5, ""},           // below half of it: zero
        {"-7e-46", ok, 0x80000000, 6, ""},
        {"2.8e-45", ok, 0x00000002, 7, ""},
        {"1e000000000000000000000003", ok, 0x447A0000, 26, ""}, // 1000
        {"1e-99999999999999999999", ok, 0x00000000, 23, ""},
        {"0." + zeros(60) + "1", ok, 0x00000000, 63, ""}, // 1e-61
        // The exponents past which 64-bit digit strings give only zero or
        // the clamped value, and their neighbours inside.
        {"18446744073709551615e-65", ok, 0x00000000, 24, ""},
        {"-18446744073709551615e-65", ok, 0x80000000, 25, ""},
        {"18446744073709551615e-64", ok, 0x00000001, 24, ""}, // 1.84e-45
        {"123456789e-50", ok, 0x00000371, 13, ""},            // 1.23456789e-42
        {"1e38", ok, 0x7E967699, 4, ""},
        {"0.1e39", ok, 0x7E967699, 6, ""},
        {"9999999999999999999e19", ok, 0x7E967699, 22, ""}, // 1e38
        {"0." + zeros(40) + "1", ok, 0x00001BE0, 43, ""},   // 1e-41, a denormal
    };
    for (const auto& row : rows) check_row(row);
}

// A zero digit string reads as zero whatever its exponent: 0 × 10^5000
// would be 0 × infinity, an invalid operation.
TEST(ScanReal, ZeroDigitsIgnoreTheExponent) {
    using enum scan_outcome;
    const real_case rows[] = {
        {"0e5000", ok, 0x00000000, 6, ""},
        {"-0e5000", ok, 0x80000000, 7, ""},
        {"0.0e99999999999999999999", ok, 0x00000000, 24, ""},
        {"-000.000e-5000", ok, 0x80000000, 14, ""},
    };
    for (const auto& row : rows) check_row(row);
}

TEST(ScanReal, LongDigitStrings) {
    using enum scan_outcome;
    const real_case rows[] = {
        {"1234567890123456789012345", ok, 0x6782B708, 25, ""},   // 1.23456794e24
        {"0.1234567890123456789012345", ok, 0x3DFCD6EA, 27, ""}, // 0.123456791
        {"18446744073709551615", ok, 0x5F800000, 20, ""},        // 2^64 - 1 rounds to 2^64
        {"18446744073709551616", ok, 0x5F800000, 20, ""},        // 2^64
        {"9999999999999999999", ok, 0x5F0AC723, 19, ""},         // 1e19
        {"1" + zeros(60) + "e-60", ok, 0x3F800000, 65, ""},
        {zeros(30) + "1.5", ok, 0x3FC00000, 33, ""}, // leading zeros do not count
        // The extended value is exactly the tie 2^24 + 1 once its 64 bits are
        // rounded, so it goes to even; a single rounding would give 2^24 + 2.
        {"16777217.000000000000001", ok, 0x4B800000, 24, ""},
        // The powers of ten up to 10^27 are exact, the next are rounded.
        {"1e27", ok, 0x6C4ECB8F, 4, ""},
        {"1e28", ok, 0x6E013F39, 4, ""},
        {"1e-27", ok, 0x129E74D2, 5, ""},
        {"1e-28", ok, 0x10FD87B6, 5, ""},
        {"123456789e-27", ok, 0x2011C086, 13, ""},                          // 1.23456787e-19
        {"0.000000000000000000000000000123456789", ok, 0x111C8005, 38, ""}, // 1.23456787e-28
        // The largest digit strings that still fold: 10^4932 (4933 digits).
        {"1" + zeros(4932), ok, 0x7F7FFFFF, 4933, ""},
        {"1" + zeros(4932) + "e-4932", ok, 0x3F800000, 4939, ""},
        {"0." + zeros(6000) + "1e6001", ok, 0x3F800000, 6008, ""},
        // 10^4935 is beyond the extended range but the quotient is not:
        // 10^4899 × 10^-4935 reads as 1e-36, not as digits / infinity = 0.
        {"1" + zeros(4899) + "e-4935", ok, 0x03AA2425, 4906, ""},
    };
    for (const auto& row : rows) check_row(row);
}

TEST(ScanReal, ChainedReads) {
    fake_source source("1.5 -2e1\n.25\n\n  7");
    in_stream in(source, nullptr);
    float a = 0, b = 0, c = 0, d = 0;
    in >> a >> b >> c >> d;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, -20.0f);
    EXPECT_EQ(c, 0.25f);
    EXPECT_EQ(d, 7.0f);
    float e = 9;
    in >> e; // the end of the input before a number
    EXPECT_EQ(in.failure(), scan_outcome::end_of_input);
    EXPECT_EQ(e, 9.0f);
}

TEST(ScanReal, ZeroXLeavesXForTheNextRead) {
    fake_source source("0x10 5");
    in_stream in(source, nullptr);
    float a = 1, b = 2;
    in >> a >> b;
    EXPECT_EQ(bits_of(a), 0u);
    EXPECT_EQ(b, 2.0f);
    EXPECT_EQ(in.failure(), scan_outcome::expected_real_digit);
    EXPECT_EQ(in.stop_char(), 'x');
    EXPECT_EQ(rest_of(in), "x10 5");
}

// After a failure a read takes nothing and flushes nothing, even with text
// waiting in the tied stream; a good stream's read flushes it first.
TEST(ScanReal, FailedStreamDoesNothing) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    fake_source source("abc 1.5");
    in_stream in(source, &out);
    out << "prompt";
    float value = 3;
    in >> value;
    EXPECT_EQ(sink.all(), "prompt");
    EXPECT_EQ(in.failure(), scan_outcome::expected_real_digit);

    out << "more";
    int reads = source.reads;
    in >> value >> value;
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(sink.all(), "prompt");
    EXPECT_EQ(source.reads, reads);
    EXPECT_EQ(rest_of(in), "abc 1.5");
}

// The read by its definition, every digit folded in extended
// precision, without the uint64, the integer scaling and the table.
float extended_reference(bool negative, const std::string& digits, std::int64_t exponent) {
    fp_status status;
    ext80 v = ext80_zero;
    for (char c : digits) {
        v = mul(v, ext80_ten, status);
        v = add(v, from_unsigned(static_cast<std::uint64_t>(c - '0')), status);
    }
    ext80 x = is_zero(v) ? v : extended_scale(v, exponent);
    return narrow_clamped(negative ? negate(x) : x);
}

std::string random_digit_string(std::mt19937_64& rng, std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
}

TEST(ScanReal, FastPathsEqualExtendedFolding) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 100000; ++i) {
        bool negative = rng() % 2 == 0;
        std::string whole = random_digit_string(rng, rng() % 22);
        std::string fraction = random_digit_string(rng, rng() % 22);
        if (whole.empty() && fraction.empty()) whole = "0";
        int exponent = static_cast<int>(rng() % 151) - 90;
        std::string text =
            (negative ? "-" : "") + whole + "." + fraction + "e" + std::to_string(exponent);
        float expected = extended_reference(negative, whole + fraction,
                                            exponent - static_cast<int>(fraction.size()));
        fake_source source(text);
        in_stream in(source, nullptr);
        float value = 0;
        in >> value;
        ASSERT_TRUE(in.good()) << text;
        ASSERT_EQ(bits_of(value), bits_of(expected)) << text;
    }
    // Integers of every width with exponents of the integer path, where
    // the rounding to single precision meets exact ties.
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t digits = random_digits(rng);
        int exponent = static_cast<int>(rng() % 61) - 30;
        std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
        float expected = extended_reference(false, std::to_string(digits), exponent);
        fake_source source(text);
        in_stream in(source, nullptr);
        float value = 0;
        in >> value;
        ASSERT_EQ(bits_of(value), bits_of(expected)) << text;
    }
}

// Against a single correct rounding: the two roundings of the extended
// steps may land one unit in the last place away, and nothing more.
void compare_with_strtof(std::size_t max_digits, int cases, std::uint32_t seed) {
    std::mt19937_64 rng(seed);
    int differing = 0;
    int compared = 0;
    for (int i = 0; i < cases; ++i) {
        std::string digits = random_digit_string(rng, 1 + rng() % max_digits);
        std::size_t point = rng() % (digits.size() + 1);
        // Built piece by piece: GCC 12 at -O3 misreads a chain of string
        // concatenations as overlapping copies (-Wrestrict).
        std::string text = rng() % 2 == 0 ? "-" : "";
        text.append(digits, 0, point);
        text += '.';
        text.append(digits, point);
        if (rng() % 2 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 90) - 50);
        float reference = std::strtof(text.c_str(), nullptr);
        if (std::isinf(reference)) continue; // we clamp, strtof does not
        fake_source source(text);
        in_stream in(source, nullptr);
        float value = 0;
        in >> value;
        ASSERT_TRUE(in.good()) << text;
        ++compared;
        std::uint32_t a = bits_of(value);
        std::uint32_t b = bits_of(reference);
        if (a == b) continue;
        ++differing;
        EXPECT_EQ(a >> 31, b >> 31) << text;
        EXPECT_LE((a > b ? a - b : b - a), 1u) << text;
    }
    std::printf("up to %zu digits: %d of %d differ from strtof by one unit\n", max_digits,
                differing, compared);
}

TEST(ScanReal, AgreesWithStrtofButForDoubleRounding) {
    // The kind of difference allowed: 2^24 + 1 + 10^-15 is a tie once
    // rounded to 64 bits, and goes to even; strtof rounds it up.
    EXPECT_EQ(hex(bits_of(std::strtof("16777217.000000000000001", nullptr))), "0x4B800001");
    compare_with_strtof(9, 5000, 1);
    compare_with_strtof(25, 5000, 2);
}

} // namespace
} // namespace console_io
