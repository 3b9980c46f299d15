// SPDX-License-Identifier: MIT
#include "reals/decimal_scale.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace console_io {
namespace {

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

} // namespace
} // namespace console_io
