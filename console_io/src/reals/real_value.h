// SPDX-License-Identifier: MIT
// The value step of Real reading: the folded digits scaled by the power of
// ten, given their sign and narrowed to single precision, with clamping to
// the largest finite value. The digit loop hands its digits over in a
// digit_fold. The common case, digits that fit 64 bits and an exact power
// of ten, is inline here, so that the read keeps its digits in registers;
// the rare cases are in real_value.cpp. The powers of ten themselves are
// in decimal_scale.h.
#pragma once

#include "ext80/ext80.h"
#include "ext80/single.h"
#include "ext80/wide_int.h"
#include "reals/decimal_scale.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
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

// digits × 10^exponent: one multiply by power_of_ten(exponent), or one
// divide by power_of_ten(-exponent). Requires digits to be finite and not
// negative. A zero stays zero, a result too large for the format becomes an
// infinity, one too small a denormal or zero; nothing is raised. A divisor
// beyond the range is taken in two finite steps, so that digits / 10^n
// stays right where it is within the range.
ext80 scale_decimal(ext80 digits, std::int64_t exponent);

// digits × 10^exponent with its sign, narrowed with clamping, for a digit
// string of 64 bits at most and an exponent beyond the exact powers of ten.
float narrow_scaled_64(std::uint64_t digits, std::int64_t exponent, bool negative);

// digits × 10^exponent with its sign, narrowed with clamping, for a digit
// string folded in extended precision.
float narrow_scaled_wide(ext80 digits, std::int64_t exponent, bool negative);

// digits × 10^k for 0 <= k <= 27 and digits > 0: the product digits × 5^k
// is exact in 128 bits, and rounding it once to 64 bits is what the
// extended multiply by the exact 10^k does; the factor 2^k only moves the
// exponent, and no result comes near the ends of the range.
inline ext80 multiply_exact_power(std::uint64_t digits, int k) {
    assert(digits > 0 && k >= 0 && k <= small_exponent_limit);
    uint128 p = static_cast<uint128>(digits) * powers_of_five[static_cast<std::size_t>(k)];
    int zeros = countl_zero128(p); // p > 0, below 2^127
    p <<= zeros;
    fp_status ignored; // exact or inexact, nothing else
    return round_pack_normal(false, ext80_bias + 127 - zeros + k, high_half(p), low_half(p),
                             ignored);
}

// 5^k moved up to bit 63, and by how many places, for 0 <= k <= 27: the
// divisors of divide_exact_power. Every shift is at least 1, as 5^27 < 2^63.
struct normalized_power {
    std::uint64_t sig;
    int shift;
};
inline constexpr auto normalized_powers_of_five = []() {
    std::array<normalized_power, small_exponent_limit + 1> t{};
    for (std::size_t k = 0; k < t.size(); ++k) {
        int shift = std::countl_zero(powers_of_five[k]);
        t[k] = {powers_of_five[k] << shift, shift};
    }
    return t;
}();

// digits / 10^k for 1 <= k <= 27 and digits > 0, as digits / 5^k × 2^-k.
// The digits are moved up to bit 63 too, and the dividend is that times
// 2^64, or 2^63 when the digits so moved are not below the divisor: then
// the quotient q has exactly 64 bits. The dividend is digits × 2^n / 5^k
// times the divisor's own power of two, with n >= 1, so the remainder r
// stands for a fraction with the odd 5^k below it: a tie cannot happen,
// and the bits below the last place need only tell above the midpoint
// (r above half the divisor) from below it, and exact from inexact.
inline ext80 divide_exact_power(std::uint64_t digits, int k) {
    assert(digits > 0 && k >= 1 && k <= small_exponent_limit);
    normalized_power d = normalized_powers_of_five[static_cast<std::size_t>(k)];
    int zeros = std::countl_zero(digits);
    std::uint64_t top = digits << zeros;
    std::uint64_t below = top < d.sig ? 1 : 0;
    // top × 2^(63 + below) in two halves, without a branch.
    std::uint64_t high = top >> (1 - below);
    std::uint64_t low = (top << 63) & (below - 1);
    std::uint64_t r;
    std::uint64_t q = divide_128(high, low, d.sig, r);
    // Below the midpoint r < d.sig / 2 < 2^63 stands for the bits below the
    // last place, under half a unit; above it all ones do. d.sig is even and
    // r - d.sig / 2 lies within ±2^63, so the difference's top bit is set
    // exactly when r is above the midpoint: the mask comes from arithmetic,
    // not a comparison, so that the compiler makes no branch on this coin
    // toss.
    std::uint64_t above = ((d.sig >> 1) - r) >> 63;
    std::uint64_t extra = (0 - above) | r;
    fp_status ignored; // exact or inexact, nothing else
    int power = d.shift - zeros - static_cast<int>(below) - k;
    return round_pack_normal(false, ext80_bias + power, q, extra, ignored);
}

// scale_decimal for a digit string that fits 64 bits, when the power of ten
// is exact: bit for bit scale_decimal(from_unsigned(digits), exponent), with
// the product or quotient worked out in integer arithmetic. Requires
// digits > 0 and -27 <= exponent <= 27; the result lies between 10^-27 and
// 2^154.
inline ext80 scale_decimal_small(std::uint64_t digits, int exponent) {
    assert(exponent >= -small_exponent_limit && exponent <= small_exponent_limit);
    return exponent >= 0 ? multiply_exact_power(digits, exponent)
                         : divide_exact_power(digits, -exponent);
}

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
