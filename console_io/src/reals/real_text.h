// SPDX-License-Identifier: MIT
// The text of a Real: six places after the point, in fixed notation when
// the decimal exponent lies in -4..6 (from 0.0001 up to 10^7) and in
// scientific notation otherwise, trailing zeros and a bare point dropped,
// the exponent with at least two digits.
//
// The digits come from one of two decoders. The fast one multiplies the
// significand by a power of ten from a table indexed by the binary
// exponent, once, and rounds the units it gives to nearest. The extended
// one carries out the rule's own operations in the software extended type:
// the exponent estimated from the base-2 exponent and corrected, the
// mantissa scaled by a power of ten, rounded by adding an entry of the
// rounding table, and its digits taken one at a time. Both give the
// correctly rounded value except at an exact half, a value exactly halfway
// between two texts, where the rounding of the extended operations decides
// and differs from value to value; there, and wherever the fast decoder's
// product lies too close to a half to tell, only the extended decoder has
// the answer.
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

// Room that the text is written into: a single-precision value needs at
// most 14 bytes ("-123456.703125"), but the fast writer stores whole 8-byte
// words of digits and a 4-byte exponent at places that depend on the
// lengths, and the last of them can end 19 bytes in.
inline constexpr std::size_t real_text_size = 20;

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

// The fast decoder, for a finite, non-zero value: writes d and returns
// true, or returns false and leaves d alone when x is an exact half or its
// product lies within the multiplier's error of one.
bool decode_real_fast(float x, real_decimal& d) noexcept;

// The fast decoder's table, one entry per binade [2^c, 2^(c+1)) of the
// magnitudes, from c = -149 (the smallest denormal) to 127. A power of ten
// inside the binade splits it in two sides at the bit pattern of the
// smallest float at or above it (the notation's bounds, 10^-4 and 10^7,
// among them); a binade without one has a single side, and its threshold
// lies above every finite pattern. For each side: the decimal exponent of
// its values, and the power of ten 10^q that brings their last place
// written to the units (q = 6 in fixed notation, 6 minus the exponent in
// scientific notation) as a multiplier and a shift: the significand with
// its leading one at bit 63, shifted right by the shift and times the
// multiplier (from 2^63 up, below 2^64), has the units in its high word
// from bit real_unit_bit up.
// The table is generated (tools/make_real_text_table) and a test checks
// each entry against its definition.
struct real_binade {
    std::uint64_t multiplier[2];
    std::uint32_t threshold;
    std::int8_t exponent[2];
    std::uint8_t shift[2];
};
inline constexpr int lowest_binade = -149;
inline constexpr int real_unit_bit = 20;
inline constexpr int real_binade_count = 277;
extern const real_binade real_binades[real_binade_count];

// The digits of a significand's integer part and of its six places as
// text: eight digit bytes each, as the writer stores them, little-endian
// (the first digit in the lowest byte) whatever the platform's byte order,
// with the count of leading zeros of the integer part (at most 7, so that
// zero keeps its one digit) and the length of the point and the places up
// to the last non-zero one (0 when the places are all zero, so that no
// bare point is written).
struct real_digits {
    std::uint64_t integer;
    std::uint64_t places;
    int leading_zeros;
    int tail_length;

    friend bool operator==(const real_digits&, const real_digits&) = default;
};

// The scalar form, which every platform has, in 64-bit words; requires
// units below 10^14, an integer part of at most eight digits.
real_digits real_digits_scalar(std::uint64_t units) noexcept;

#if defined(__x86_64__) || defined(_M_X64)
// The vector form, in SSE2 registers; the same requirement. The text takes
// it on x86-64, where every processor has SSE2.
#define CONSOLE_IO_REAL_DIGITS_SSE2 1
real_digits real_digits_sse2(std::uint64_t units) noexcept;
#endif

// Writes the text of a decoded value at text, which requires room for
// real_text_size bytes, and returns its length.
std::size_t write_real_text(const real_decimal& d, char* text) noexcept;

// Writes the text of x at text, which requires room for real_text_size
// bytes, and returns its length: the fast decoder's digits, or the
// extended decoder's where the fast one leaves x to it. Requires a finite
// x; the caller faults on an infinity or a NaN before asking. Kept out of
// line: inlined into a caller's loop, it ran at half the speed.
std::size_t format_real(float x, char* text);

} // namespace console_io
