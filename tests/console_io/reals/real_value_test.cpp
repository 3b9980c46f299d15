// SPDX-License-Identifier: MIT
#include "reals/real_value.h"

#include "console_io/reals/scaling_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace console_io {
namespace {

using testing::extended_scale;
using testing::random_digits;

std::string hex(float f) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", std::bit_cast<std::uint32_t>(f));
    return text;
}

digit_fold small_digits(std::uint64_t v) { return {v, false, {}}; }
digit_fold wide_digits(ext80 v) { return {0, true, v}; }

ext80 power(std::uint64_t n) {
    fp_status status;
    return power_of_ten(n, status);
}

struct value_case {
    const char* what;
    digit_fold digits;
    std::int64_t exponent;
    bool negative;
    float value;
};

// The value step on each of its paths, where a rounding carries into the
// next power of two, and where clamping or underflow decide.
TEST(RealValue, ScalesAndNarrowsWithClamping) {
    const value_case rows[] = {
        // The integer product rounds up to 2^69 in 64 bits, a carry out of
        // the significand into the exponent.
        {"5902958103587056517e2", small_digits(5902958103587056517u), 2, false, 0x1p69f},
        // 2^64 - 1 is exact in 64 bits; narrowing carries it to 2^64.
        {"18446744073709551615", small_digits(0xFFFFFFFFFFFFFFFFu), 0, false, 0x1p64f},
        {"1e-1", small_digits(1), -1, false, 0.1f},
        {"-25e-27", small_digits(25), -27, true, -25e-27f},
        {"0e5000, negative", small_digits(0), 5000, true, -0.0f},
        // 3.4028236e38 is past half-way to the next binade: clamped, not
        // infinite.
        {"34028235e31", small_digits(34028235), 31, false, FLT_MAX},
        {"34028236e31", small_digits(34028236), 31, false, FLT_MAX},
        {"-34028236e31", small_digits(34028236), 31, true, -FLT_MAX},
        {"1e39", small_digits(1), 39, false, FLT_MAX},
        {"18446744073709551615e38", small_digits(0xFFFFFFFFFFFFFFFFu), 38, false, FLT_MAX},
        // Past the exact powers, on the tabled ones.
        {"1e28", small_digits(1), 28, false, 1e28f},
        {"1e-45, the smallest denormal", small_digits(1), -45, false, 0x1p-149f},
        {"7e-46, below half of it", small_digits(7), -46, false, 0.0f},
        {"-1e-64", small_digits(1), -64, true, -0.0f},
        {"18446744073709551615e-65", small_digits(0xFFFFFFFFFFFFFFFFu), -65, false, 0.0f},
        // Digit strings folded in extended precision.
        {"10^4899 e-4935", wide_digits(power(4899)), -4935, false, 1e-36f},
        {"10^30 e8", wide_digits(power(30)), 8, false, 1e38f},
        {"10^30 e9", wide_digits(power(30)), 9, true, -FLT_MAX},
        {"10^30 e5000", wide_digits(power(30)), 5000, false, FLT_MAX},
        {"10^30 e-5000", wide_digits(power(30)), -5000, true, -0.0f},
    };
    for (const value_case& row : rows) {
        EXPECT_EQ(hex(real_value(row.digits, row.exponent, row.negative)), hex(row.value))
            << row.what;
    }
}

// The integer multiply and divide give the extended multiply and divide by
// the exact power of ten, bit for bit.
TEST(RealValue, SmallPathEqualsExtendedPath) {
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
                                   0xFFFFFFFFFFFFFFFEu, 0xFFFFFFFFFFFFFFFFu, 1844674407370955161u,
                                   5902958103587056517u};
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
TEST(RealValue, ZeroAndTheEndsOfTheRange) {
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
