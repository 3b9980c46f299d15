// SPDX-License-Identifier: MIT
// Powers of ten and the scaling of a decimal digit string by one, in the
// software extended type: digits × 10^exponent is one extended multiply by
// 10^exponent, or one divide by 10^-exponent, with the power of ten that
// repeated squaring gives. Real reading scales its digits this way, and
// Real printing takes the same powers of ten to find a value's mantissa.
//
// Where the digits fit 64 bits and the power of ten is exact (10^27 at
// most), integer arithmetic gives the same bits as the extended multiply or
// divide, and it is inline here, so that the read of a Real keeps its
// digits in registers.
#pragma once

#include "ext80/ext80.h"
#include "ext80/wide_int.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

namespace console_io {

// The powers of ten up to 10^27 are exact in the extended format.
inline constexpr int small_exponent_limit = 27;
// The largest power of ten in the table.
inline constexpr int tabled_power_limit = 64;

// 10^n by repeated squaring in extended precision, each product rounded to
// nearest, ties to even; any n. The values read and the text printed rest
// on these very roundings, so the order of the products is fixed. Raises
// what the products raise: inexact from 10^28 on, overflow (and an
// infinity) from 10^4933 on.
ext80 power_of_ten(std::uint64_t n, fp_status& status);

// power_of_ten(n) from a table, for 0 <= n <= 64: the exponents at which a
// digit string of 64 bits can still give a single-precision value other
// than zero or the clamped largest one.
ext80 tabled_power_of_ten(int n);

// digits × 10^exponent: one multiply by power_of_ten(exponent), or one
// divide by power_of_ten(-exponent). Requires digits to be finite and not
// negative. A zero stays zero, a result too large for the format becomes an
// infinity, one too small a denormal or zero; nothing is raised. A divisor
// beyond the range is taken in two finite steps, so that digits / 10^n
// stays right where it is within the range.
ext80 scale_decimal(ext80 digits, std::int64_t exponent);

// 10^n for 0 <= n <= 19, every power of ten that 64 bits hold: for digit
// strings folded in integers, and the digits of a printed Real. Each file
// has its own copy (not an inline variable): mingw's linker warns of an
// inline variable's shared copy in a link-time optimised object that it
// finds no symbol for its section.
constexpr auto powers_of_ten_64 = []() {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t n = 1; n < p.size(); ++n) p[n] = p[n - 1] * 10;
    return p;
}();

// 5^k for 0 <= k < count, in an unsigned type U that holds the last. Two
// tables come from it, in two widths because their users multiply in two
// widths: Real reading multiplies a 64-bit digit string by 5^k up to 5^27
// (64 by 64 bits), and the exact decoder of Real printing multiplies a
// float's 24 bits by up to 5^51, which needs 119 bits.
template <class U, std::size_t count>
constexpr std::array<U, count> powers_of_five_table() {
    std::array<U, count> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < count; ++k) p[k] = p[k - 1] * 5;
    return p;
}

// 5^k for 0 <= k <= 27, the powers of five below 2^63. 10^k = 5^k × 2^k, so
// these are the significands of the powers of ten that the extended format
// holds exactly: 10^27 needs the 63 bits of 5^27, 10^28 would need 65.
inline constexpr auto powers_of_five =
    powers_of_five_table<std::uint64_t, small_exponent_limit + 1>();
static_assert(powers_of_five[small_exponent_limit] < (std::uint64_t{1} << 63));

// sig × 2^(power − 63) as an extended value, positive and normal; requires
// the integer bit of sig set and a power within the format's range.
constexpr ext80 pack_positive(std::uint64_t sig, int power) {
    return {static_cast<std::uint16_t>(power + ext80_bias), sig};
}

// digits × 10^k for 0 <= k <= 27 and digits > 0: the product digits × 5^k
// is exact in 128 bits, and rounding it once to 64 bits, to nearest with
// ties to even, is what the extended multiply by the exact 10^k does; the
// factor 2^k only moves the exponent, and no result comes near the ends of
// the range.
inline ext80 multiply_exact_power(std::uint64_t digits, int k) {
    assert(digits > 0 && k >= 0 && k <= small_exponent_limit);
    uint128 p = static_cast<uint128>(digits) * powers_of_five[static_cast<std::size_t>(k)];
    int zeros = countl_zero128(p); // p > 0, below 2^127
    p <<= zeros;
    std::uint64_t sig = high_half(p);
    int power = 127 - zeros + k;
    sig += round_increment(sig, low_half(p));
    if (sig == 0) [[unlikely]] { // rounded up to 2^64
        sig = std::uint64_t{1} << 63;
        ++power;
    }
    return pack_positive(sig, power);
}

// digits / 10^k for 1 <= k <= 27 and digits > 0, as digits / 5^k × 2^-k.
// The dividend is shifted so that the quotient q has exactly 64 bits; the
// exact quotient is q + r / 5^k, and it lies above the midpoint q + 1/2
// exactly when 2r > 5^k. A tie cannot happen, since 5^k is odd. So q
// rounded by that test is the exact quotient rounded once to nearest,
// which is what the extended divide by the exact 10^k gives.
inline ext80 divide_exact_power(std::uint64_t digits, int k) {
    assert(digits > 0 && k >= 1 && k <= small_exponent_limit);
    std::uint64_t d = powers_of_five[static_cast<std::size_t>(k)];
    // With t = 63 + width(d) - width(digits), 2^62 < digits × 2^t / d < 2^64;
    // one more bit of shift when the quotient would be below 2^63, which is
    // when the digits moved up to bit 63 are below 5^k moved up to bit 63.
    int digits_zeros = std::countl_zero(digits);
    int d_zeros = std::countl_zero(d); // at least 1, as 5^27 < 2^63
    std::uint64_t top = digits << digits_zeros;
    int below = top < (d << d_zeros) ? 1 : 0;
    int t = 63 - d_zeros + digits_zeros + below;
    // digits × 2^t is top × 2^s with 0 <= s <= 63, in two halves.
    int s = 63 - d_zeros + below;
    std::uint64_t high = (top >> 1) >> (63 - s);
    std::uint64_t low = top << s;
    std::uint64_t r;
    std::uint64_t q = divide_128(high, low, d, r);
    int power = 63 - t - k;
    q += 2 * r > d ? 1 : 0;
    if (q == 0) [[unlikely]] { // rounded up to 2^64
        q = std::uint64_t{1} << 63;
        ++power;
    }
    return pack_positive(q, power);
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

} // namespace console_io
