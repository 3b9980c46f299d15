// SPDX-License-Identifier: MIT
#include "reals/decimal_scale.h"

#include "console_io/reals/scaling_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

namespace console_io {
namespace {

using testing::extended_scale;
using testing::random_digits;

// 10^n by repeated squaring is exact up to 10^27, the range of the integer
// fast path, and inexact from there; the table holds what it gives up to
// 10^64; and the powers overflow to infinity right after the format's
// range.
TEST(ScaleDecimal, PowersOfTen) {
    auto power = [](std::uint64_t n, unsigned raised) {
        fp_status status;
        ext80 p = power_of_ten(n, status);
        EXPECT_EQ(status.raised, raised) << "10^" << n;
        return p;
    };
    std::uint64_t five = 1;
    for (std::uint64_t n = 0; n <= small_exponent_limit; ++n, five *= 5) {
        SCOPED_TRACE(::testing::Message() << "10^" << n);
        // 10^n = 5^n × 2^n: the significand is 5^n moved up to bit 63.
        int width = std::bit_width(five);
        ext80 exact{static_cast<std::uint16_t>(ext80_bias + width - 1 + static_cast<int>(n)),
                    five << (64 - width)};
        EXPECT_EQ(power(n, 0), exact);
    }
    for (int n = 0; n <= tabled_power_limit; ++n) {
        unsigned raised = n > small_exponent_limit ? fp_inexact : 0u;
        EXPECT_EQ(tabled_power_of_ten(n), power(static_cast<std::uint64_t>(n), raised))
            << "10^" << n;
    }
    EXPECT_FALSE(is_infinite(power(4932, fp_inexact)));
    EXPECT_TRUE(is_infinite(power(4933, fp_overflow | fp_inexact)));
    EXPECT_TRUE(is_infinite(power(std::uint64_t{1} << 62, fp_overflow | fp_inexact)));
}

// The integer multiply and divide give the extended multiply and divide by
// the exact power of ten, bit for bit.
TEST(ScaleDecimal, SmallPathEqualsExtendedPath) {
    std::mt19937_64 rng(20240611);
    int checked = 0;
    auto check = [&](std::uint64_t digits, int e) {
        ext80 fast = scale_decimal_small(digits, e);
        ext80 general = extended_scale(from_unsigned(digits), e);
        ++checked;
        if (fast == general) return true;
        ADD_FAILURE() << digits << "e" << e << ": " << std::hex << fast.sign_exp << ":" << fast.sig
                      << " against " << general.sign_exp << ":" << general.sig;
        return false;
    };
    // clang-format off
    const std::uint64_t edges[] = {1, 2, 3, 5, 9, 10, 0x7FFFFFFFFFFFFFFFu, 0x8000000000000000u,
                                   0xFFFFFFFFFFFFFFFEu, 0xFFFFFFFFFFFFFFFFu, 1844674407370955161u};
    // clang-format on
    for (std::uint64_t d : edges) {
        for (int e = -small_exponent_limit; e <= small_exponent_limit; ++e) check(d, e);
    }
    for (int i = 0; i < 200000; ++i) {
        int e = static_cast<int>(rng() % (2 * small_exponent_limit + 1)) - small_exponent_limit;
        if (!check(random_digits(rng), e)) break;
    }
    EXPECT_GT(checked, 200000);
}

// A zero digit string is zero whatever its exponent: 0 × 10^5000 would be
// 0 × infinity, an invalid operation. A divisor beyond the range is taken
// in two finite steps: 10^4899 / 10^4935 is 10^-36, not digits / infinity.
TEST(ScaleDecimal, ZeroAndTheEndsOfTheRange) {
    EXPECT_EQ(scale_decimal(ext80_zero, 5000), ext80_zero);
    EXPECT_EQ(scale_decimal(ext80_zero, -5000), ext80_zero);
    EXPECT_EQ(scale_decimal(ext80_zero, std::int64_t{1} << 60), ext80_zero);
    fp_status status;
    ext80 digits = power_of_ten(4899, status);
    EXPECT_EQ(narrow_clamped(scale_decimal(digits, -4935)), 1e-36f);
    EXPECT_TRUE(is_infinite(scale_decimal(ext80_one, 4933)));
    EXPECT_TRUE(is_zero(scale_decimal(ext80_one, -5000)));
}

} // namespace
} // namespace console_io
