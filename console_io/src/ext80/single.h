// SPDX-License-Identifier: MIT
// The single-precision format that Reals are stored in, as the extended type
// widens it and narrows to it and as Real reading and printing take it
// apart: its fields and the bit patterns that matter, in one place.
#pragma once

#include <cstdint>

namespace console_io::single {

inline constexpr int fraction_bits = 23;
inline constexpr std::int32_t bias = 127;
inline constexpr std::uint32_t max_exp = 0xFF; // infinities and NaNs

inline constexpr std::uint32_t sign_bit = 0x80000000u;
// The integer bit that a normal value's exponent field stands for, just
// above the fraction.
inline constexpr std::uint32_t integer_bit = 0x00800000u;
inline constexpr std::uint32_t fraction_mask = integer_bit - 1;
inline constexpr std::uint32_t quiet_bit = 0x00400000u;

inline constexpr std::uint32_t infinity = 0x7F800000u;
inline constexpr std::uint32_t largest = 0x7F7FFFFFu; // 3.40282347e38
// The default NaN, negative, which an invalid narrowing gives.
inline constexpr std::uint32_t default_nan = 0xFFC00000u;

// The exponent of a denormal's last fraction bit, and so of the smallest
// denormal: 2^-149.
inline constexpr std::int32_t denormal_exp = 1 - bias - fraction_bits;

struct fields {
    bool negative;
    std::uint32_t exp; // the biased exponent field
    std::uint32_t fraction;
};

constexpr fields fields_of(std::uint32_t bits) {
    return {(bits & sign_bit) != 0, bits >> fraction_bits & max_exp, bits & fraction_mask};
}

// The magnitude bits as a read stores them: a value that rounds to the
// infinity's pattern or beyond (round_to_single gives bits beyond it for
// values far above the range) is clamped to the largest finite value. The
// one clamp of Real reading, for the fast path and for narrow_clamped alike.
constexpr std::uint32_t clamp_to_largest(std::uint32_t magnitude) {
    return magnitude > largest ? largest : magnitude;
}

} // namespace console_io::single
