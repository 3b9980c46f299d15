// SPDX-License-Identifier: MIT
// The value step of Real reading: the folded digits scaled by the power of
// ten, given their sign and narrowed to single precision, with clamping to
// the largest finite value. The digit loop hands its digits over in a
// digit_fold. The common case, digits that fit 64 bits and an exact power
// of ten, is inline here, so that the read keeps its digits in registers;
// the rare cases are in real_value.cpp.
#pragma once

#include "ext80/ext80.h"
#include "ext80/single.h"
#include "reals/decimal_scale.h"

#include <bit>
#include <cassert>
#include <cstdint>

namespace console_io {

// The digits of a Real are folded in as value = value × 10 + digit.
//
// While the value stays below 2^64, it is an integer that the extended
// format holds exactly, and so is every intermediate result (value × 10 is
// below value × 10 + digit): each extended multiply and add is exact, and a
// uint64 holds the very value that extended folding would build. From the
// first digit that could leave 2^64, the folding goes on in extended
// precision, each multiply and add rounded as two hardware operations would
// be; a switch a few digits early changes nothing, since the extended
// folding of those is exact too.
struct digit_fold {
    std::uint64_t small = 0; // the value while it is not wide
    bool wide = false;
    ext80 value{}; // the value once it is wide
};

// digits × 10^exponent with its sign, narrowed with clamping, for a digit
// string of 64 bits at most and an exponent beyond the exact powers of ten.
float narrow_scaled_64(std::uint64_t digits, std::int64_t exponent, bool negative);

// digits × 10^exponent with its sign, narrowed with clamping, for a digit
// string folded in extended precision.
float narrow_scaled_wide(ext80 digits, std::int64_t exponent, bool negative);

// narrow_clamped for a value of scale_decimal_small, which lies between
// 10^-27 and 2^154: far above the denormals of single precision, so its 64
// bits are rounded to 24 as for any normal float, and the clamp takes what
// reaches the infinity's pattern or beyond.
inline float narrow_small(ext80 v, bool negative) {
    int float_exp = biased_exp(v) - ext80_bias + single::bias;
    assert(float_exp >= 1 && float_exp <= single::bias + 154);
    std::uint32_t bits = single::clamp_to_largest(round_to_single(v.sig, float_exp));
    return std::bit_cast<float>(bits | (negative ? single::sign_bit : 0u));
}

// The value of the digits × 10^exponent with its sign, narrowed to single
// precision with clamping. While the digits fit 64 bits and the power of
// ten is exact, integer arithmetic gives the same bits as the extended
// multiply or divide. Always inlined, so that the digits need not go
// through memory.
[[gnu::always_inline]] inline float real_value(const digit_fold& digits, std::int64_t exponent,
                                               bool negative) {
    if (digits.wide) return narrow_scaled_wide(digits.value, exponent, negative);
    if (digits.small == 0) return negative ? -0.0f : 0.0f;
    if (exponent < -small_exponent_limit || exponent > small_exponent_limit) [[unlikely]] {
        return narrow_scaled_64(digits.small, exponent, negative);
    }
    return narrow_small(scale_decimal_small(digits.small, static_cast<int>(exponent)), negative);
}

} // namespace console_io
