// SPDX-License-Identifier: MIT
// The exact decoder: a float is sig * 2^e2 with sig below 2^24, so its value
// times the power of ten that brings the last place written to the units is
// an integer multiple of a power of two, or a quotient by a power of five,
// and 128 bits hold either exactly. The fraction left below the last place
// then says how to round, and whether the value is an exact half.
#include "reals/real_text.h"

#include "ext80/single.h"
#include "ext80/wide_int.h"
#include "reals/decimal_scale.h"

#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace console_io {
namespace {

// The magnitudes that fixed notation covers, as bit patterns, which order
// positive floats as their values: from the float just above 10^-4 (the one
// nearest 10^-4 lies below it, 9.99999975e-5) up to, not including, 10^7,
// which a float holds exactly. The double nearest 10^-4 is within 10^-20 of
// it, far closer than the floats on either side, so it can judge them.
constexpr std::uint32_t lowest_fixed = std::bit_cast<std::uint32_t>(1e-4f) + 1;
constexpr std::uint32_t lowest_above_fixed = std::bit_cast<std::uint32_t>(1e7f);
static_assert(static_cast<double>(std::bit_cast<float>(lowest_fixed - 1)) < 1e-4);
static_assert(static_cast<double>(std::bit_cast<float>(lowest_fixed)) > 1e-4);
static_assert(static_cast<double>(std::bit_cast<float>(lowest_above_fixed)) == 1e7);

// 5^k for 0 <= k <= 51: 5^51, the largest, is below 2^119. The scaling of
// the smallest denormal, 1.4e-45, to seven digits needs 10^51.
constexpr int largest_power_of_five = 51;
constexpr auto wide_powers_of_five = powers_of_five_table<uint128, largest_power_of_five + 1>();

// 5^-q as m * 2^-shift, m = floor(2^shift / 5^q) with 2^63 <= m < 2^64.
struct reciprocal {
    std::uint64_t m;
    int shift;
};

// Returns the reciprocal of 5^q by long division; requires 1 <= q <= 32,
// the divisors of the floats from 10^7 up.
constexpr reciprocal reciprocal_of_power_of_five(int q) {
    assert(1 <= q && q <= 32);
    uint128 d = wide_powers_of_five[static_cast<std::size_t>(q)];
    int length = 128 - countl_zero128(d);
    // 2^(length - 1) <= d < 2^length puts 2^shift / d in (2^63, 2^64);
    // never 2^64, as no power of five is a power of two.
    int shift = length - 1 + 64;
    uint128 remainder = 0;
    std::uint64_t quotient = 0;
    for (int bit = shift; bit >= 0; --bit) {
        remainder = 2 * remainder + (bit == shift ? 1 : 0);
        quotient <<= 1; // the bits shifted out are zeros: the quotient fits
        if (remainder >= d) {
            remainder -= d;
            quotient |= 1;
        }
    }
    return {quotient, shift};
}

constexpr int largest_divisor_exponent = 32; // 10^38 / 10^6
constexpr auto reciprocals = [] {
    std::array<reciprocal, largest_divisor_exponent + 1> r{};
    for (int q = 1; q <= largest_divisor_exponent; ++q) {
        r[static_cast<std::size_t>(q)] = reciprocal_of_power_of_five(q);
    }
    return r;
}();

// Returns floor(c * log10(2)) as c * 1233 / 2^12 rounded down; requires
// -149 <= c <= 127, the base-2 exponents of non-zero floats, where the two
// agree. As the decimal exponent of a value in [2^c, 2^(c+1)) it is exact,
// or one too low when a power of ten lies in that range and the value has
// reached it.
int floor_log10_pow2(int c) {
    assert(-149 <= c && c <= 127);
    return (c * 1233) >> 12; // the shift of a negative value rounds down
}

// What lies below the last place: the fraction left, against one half.
enum class tail : std::uint8_t { zero, below_half, half, above_half };

// A scaled value split at the last place written.
struct scaled_integer {
    std::uint64_t units;
    tail rest;
};

// Returns the tail of the fraction low / 2^s given half = 2^(s - 1).
tail tail_of(uint128 low, uint128 half) {
    if (low == 0) return tail::zero;
    if (low < half) return tail::below_half;
    return low == half ? tail::half : tail::above_half;
}

// Returns sig * 2^e2 * 10^k split at the units; requires -32 <= k <= 51,
// e2 >= -k when k < 0, and a result below 2^64. Every float's value at its
// seven significant digits, or at six places in fixed notation, qualifies.
scaled_integer scale(std::uint32_t sig, int e2, int k) {
    assert(-largest_divisor_exponent <= k && k <= largest_power_of_five);
    if (k >= 0) {
        // sig * 5^k * 2^(e2 + k): the product is below 2^128 for every
        // float and every k the decoder asks for.
        uint128 product =
            static_cast<uint128>(sig) * wide_powers_of_five[static_cast<std::size_t>(k)];
        int s = -(e2 + k); // the bits of the product below the point
        if (s <= 0) return {static_cast<std::uint64_t>(product << -s), tail::zero};
        assert(s < 128);
        uint128 one = 1;
        return {static_cast<std::uint64_t>(product >> s),
                tail_of(product & ((one << s) - 1), one << (s - 1))};
    }

    // 10^-q = 2^-q * 5^-q, and from 10^7 up a float has e2 >= q, so
    // sig * 2^(e2 - q) is an integer to be divided by 5^q. The reciprocal's
    // product is the quotient or one less, because the reciprocal falls
    // short of 2^shift / 5^q by less than one and n / 2^shift < 1 for any
    // quotient below 2^63; the exact remainder settles which.
    int q = -k;
    int t = e2 - q;
    assert(0 <= t && t <= 72);
    const reciprocal& r = reciprocals[static_cast<std::size_t>(q)];
    uint128 d = wide_powers_of_five[static_cast<std::size_t>(q)];
    uint128 n = static_cast<uint128>(sig) << t;
    assert(r.shift - t >= 0 && r.shift - t < 128);
    auto units = static_cast<std::uint64_t>((static_cast<uint128>(sig) * r.m) >> (r.shift - t));
    uint128 remainder = n - static_cast<uint128>(units) * d;
    if (remainder >= d) {
        ++units;
        remainder -= d;
    }
    assert(remainder < d);
    // 5^q is odd, so the fraction remainder / 5^q is never one half.
    if (remainder == 0) return {units, tail::zero};
    return {units, 2 * remainder < d ? tail::below_half : tail::above_half};
}

// Returns s with one more digit below the last place: the last digit
// joins the fraction.
scaled_integer drop_digit(scaled_integer s) {
    std::uint64_t digit = s.units % 10;
    tail rest = tail::above_half;
    if (digit == 0) {
        rest = s.rest == tail::zero ? tail::zero : tail::below_half;
    } else if (digit < 5) {
        rest = tail::below_half;
    } else if (digit == 5) {
        rest = s.rest == tail::zero ? tail::half : tail::above_half;
    }
    return {s.units / 10, rest};
}

} // namespace

bool decode_real_exactly(float x, real_decimal& d) noexcept {
    assert(std::isfinite(x) && x != 0);
    auto bits = std::bit_cast<std::uint32_t>(x);
    std::uint32_t magnitude = bits & ~single::sign_bit;
    single::fields f = single::fields_of(bits);
    std::uint32_t sig = f.fraction;
    int e2 = single::denormal_exp;
    if (f.exp != 0) {
        sig |= single::integer_bit;
        e2 = static_cast<int>(f.exp) - single::bias - single::fraction_bits;
    }

    // Step 1: the notation follows the exact value, which the extended decoder's
    // corrected exponent always matches; e is its exponent or one less.
    bool scientific = magnitude < lowest_fixed || magnitude >= lowest_above_fixed;
    int e = floor_log10_pow2(e2 + static_cast<int>(std::bit_width(sig)) - 1);

    // Step 2: scale the last place written to the units: the sixth after the
    // point, or the seventh significant digit, which one more digit than
    // asked for shows to be the one after e + 1.
    scaled_integer s = scale(sig, e2, scientific ? real_precision - e : real_precision);
    if (scientific && s.units >= std::uint64_t{10} * one_million) {
        s = drop_digit(s);
        ++e;
    }

    // Step 3: round to nearest. An exact half goes where the extended decoder's
    // operations take it, which only they can say.
    if (s.rest == tail::half) return false;
    std::uint64_t units = s.units + (s.rest == tail::above_half ? 1 : 0);

    // Step 4: a rounding that carries raises the exponent; in fixed notation
    // the exponent is that of the rounded value, which the estimate can
    // fall short of by two.
    if (scientific) {
        if (units == std::uint64_t{10} * one_million) {
            units = one_million;
            ++e;
        }
    } else {
        for (int next = e + real_precision + 1;
             units >= powers_of_ten_64[static_cast<std::size_t>(next)]; ++next) {
            ++e;
        }
    }

    d.negative = f.negative;
    d.scientific = scientific;
    d.exponent = e;
    d.significand = units;
    return true;
}

} // namespace console_io
