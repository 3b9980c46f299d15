// SPDX-License-Identifier: MIT
// The text of a Real: six places after the point, in fixed notation when
// the decimal exponent lies in -4..6 (from 0.0001 up to 10^7) and in
// scientific notation otherwise, trailing zeros and a bare point dropped,
// the exponent with at least two digits.
//
// The digits come from one of two decoders that agree on every value. The
// exact one computes the value rounded at the last place written in integer
// arithmetic. The extended one carries out the rule's own operations in the
// software extended type: the exponent estimated from the base-2 exponent
// and corrected, the mantissa scaled by a power of ten, rounded by adding an
// entry of the rounding table, and its digits taken one at a time. Both give
// the correctly rounded value except at an exact half, a value exactly
// halfway between two texts, where the rounding of the extended operations
// decides and differs from value to value; there only the extended decoder
// has the answer.
#pragma once

#include "ext80/ext80.h"

#include <cstddef>
#include <cstdint>

namespace console_io {

// Places after the point, in fixed and in scientific notation alike. The
// output stream has no precision setting, so this is the only one.
inline constexpr int real_precision = 6;

// 10^real_precision: the significand of a real_decimal counts in units of
// the sixth place after the point.
inline constexpr std::uint32_t one_million = 1000000;

// Room for the longest text before trimming, "-1234567.750000", and a spare
// byte; after trimming a single-precision value needs at most 14.
inline constexpr std::size_t real_text_size = 16;

// The rounding table: rounding_halves[i] is the double nearest to
// 0.5 * 10^-i, for 0 <= i <= 20. The extended decoder adds its exact
// widening to the mantissa, so each entry is a few units of the seventeenth
// significant digit above or below the decimal value it stands for.
inline constexpr int rounding_half_count = 21;
extern const double rounding_halves[rounding_half_count];

// A non-zero Real after rounding, before it becomes text. The significand
// is the value rounded at the last place written, as an integer whose last
// six digits are the places after the point: |x| * 10^6 rounded in fixed
// notation, |x| * 10^(6 - exponent) rounded, from 10^6 up to 10^7, in
// scientific notation. The exponent is the decimal exponent of the rounded
// value, so that a rounding that carries shows in it.
struct real_decimal {
    bool negative = false;
    bool scientific = false;
    int exponent = 0;
    std::uint64_t significand = 0;

    friend bool operator==(const real_decimal&, const real_decimal&) = default;
};

// The extended decoder, for a finite, non-zero value.
real_decimal decode_real_extended(float x);

// The exact decoder, for a finite, non-zero value: writes d and returns
// true, or returns false and leaves d alone when x is an exact half.
bool decode_real_exactly(float x, real_decimal& d) noexcept;

// Writes the text of a decoded value at text, which requires room for
// real_text_size bytes, and returns its length.
std::size_t write_real_text(const real_decimal& d, char* text) noexcept;

// Writes the text of x at text, which requires room for real_text_size
// bytes, and returns its length: the exact decoder's digits, or the
// extended decoder's at an exact half. Requires a finite x; the caller
// faults on an infinity or a NaN before asking.
std::size_t format_real(float x, char* text);

} // namespace console_io
