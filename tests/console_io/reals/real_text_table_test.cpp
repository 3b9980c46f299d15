// SPDX-License-Identifier: MIT
// The fast decoder's table against its definition (tools/real_text_table.h),
// and its sides against the exact decimal exponents of the slow reference;
// the two forms of the digit text against each other.
#include "real_text_table.h"
#include "reals/real_text.h"
#include "slow_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace console_io {
namespace {

TEST(RealTextTable, EachEntryIsItsDefinition) {
    for (int i = 0; i < real_binade_count; ++i) {
        int c = lowest_binade + i;
        const real_binade& got = real_binades[i];
        real_binade want = real_text_table::binade_entry(c);
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(got.multiplier[side], want.multiplier[side]) << "2^" << c << " side " << side;
            EXPECT_EQ(got.exponent[side], want.exponent[side]) << "2^" << c << " side " << side;
            EXPECT_EQ(got.shift[side], want.shift[side]) << "2^" << c << " side " << side;
        }
        EXPECT_EQ(got.threshold, want.threshold) << "2^" << c;
    }
}

// The first float of each binade, the last, and the two on either side of
// a threshold have the decimal exponent of their side, as the slow
// reference expands them.
TEST(RealTextTable, SidesHoldTheExponentsOfTheirValues) {
    for (int i = 0; i < real_binade_count; ++i) {
        int c = lowest_binade + i;
        const real_binade& b = real_binades[i];
        // A denormal binade's patterns are its significands, 2^(c+149) up.
        std::uint32_t first =
            c < -126 ? std::uint32_t{1} << (c + 149) : static_cast<std::uint32_t>(c + 127) << 23;
        std::uint32_t last = c < -126 ? (std::uint32_t{1} << (c + 150)) - 1 : first + 0x7FFFFF;
        std::uint32_t probes[] = {first, last, b.threshold - 1, b.threshold};
        for (std::uint32_t bits : probes) {
            if (bits < first || bits > last) continue;
            int side = bits >= b.threshold ? 1 : 0;
            slow_decimal::exact_digits d = slow_decimal::exact_value(std::bit_cast<float>(bits));
            EXPECT_EQ(b.exponent[side], d.exponent) << std::hex << "bits 0x" << bits;
        }
        // A binade that the table splits holds a float on either side.
        if (b.threshold != single::infinity) {
            EXPECT_GT(b.threshold, first) << "2^" << c;
            EXPECT_LE(b.threshold, last) << "2^" << c;
            EXPECT_EQ(b.exponent[1], b.exponent[0] + 1) << "2^" << c;
        }
    }
}

TEST(RealDigits, ScalarFormSplitsLengthsAtTheDigits) {
    const struct {
        std::uint64_t units;
        const char* text; // the integer part's eight digits, then the places' six
        int leading_zeros, tail_length;
    } rows[] = {
        {0, "00000000000000", 7, 0},         // zero keeps one integer digit
        {7000000, "00000007000000", 7, 0},   // no bare point
        {100500000, "00000100500000", 5, 2}, // the integer part's zeros stay
        {1, "00000000000001", 7, 7},         // the point and six places
        {9999999999999, "09999999999999", 1, 7},
        {12345678000120, "12345678000120", 0, 6},
        {1000010, "00000001000010", 7, 6},
        {10000000, "00000010000000", 6, 0}, // a carried scientific rounding
    };
    for (const auto& row : rows) {
        real_digits d = real_digits_scalar(row.units);
        char text[16];
        for (int i = 0; i < 8; ++i) {
            text[i] = static_cast<char>(d.integer >> (8 * i));
            text[8 + i] = static_cast<char>(d.places >> (8 * i));
        }
        EXPECT_EQ(std::string(text, 14), row.text) << row.units;
        EXPECT_EQ(std::string(text + 14, 2), "00") << row.units;
        EXPECT_EQ(d.leading_zeros, row.leading_zeros) << row.units;
        EXPECT_EQ(d.tail_length, row.tail_length) << row.units;
    }
}

#if defined(CONSOLE_IO_REAL_DIGITS_SSE2)
// Every integer part a Real has, with places that end at each place in
// turn, and every six places.
TEST(RealDigits, VectorFormIsTheScalarForm) {
    int mismatches = 0;
    auto check = [&mismatches](std::uint64_t units) {
        if (real_digits_sse2(units) != real_digits_scalar(units) && ++mismatches <= 10) {
            ADD_FAILURE() << units;
        }
    };
    constexpr std::uint32_t cuts[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    for (std::uint64_t integer = 0; integer < 10000000; ++integer) {
        std::uint64_t cut = cuts[integer % 7];
        check(integer * one_million + (integer * 7919u) % one_million / cut * cut);
    }
    for (std::uint64_t places = 0; places < one_million; ++places) {
        check(places % 10 * one_million + places);
    }
    EXPECT_EQ(mismatches, 0);
}
#endif

} // namespace
} // namespace console_io
