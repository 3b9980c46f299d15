// The text of a Real: the single-precision value widened exactly to the
// extended format, its decimal exponent estimated from the base-2 exponent
// and corrected, the mantissa rounded at the sixth place after the point and
// its digits taken one at a time, every operation in the software extended
// type. Fixed notation when the corrected exponent lies in -4..6 (that is,
// from 0.0001 up to 10^7), scientific otherwise; trailing zeros and a bare
// point are dropped, and the exponent has at least two digits.
#pragma once

#include "ext80/ext80.h"

#include <cstddef>

namespace console_io {

// Places after the point, in fixed and in scientific notation alike: the
// stream's precision 0 read as 6. No program ever changes it.
inline constexpr int real_precision = 6;

// Room for the longest text before trimming, "-1234567.750000", and a spare
// byte; after trimming a single-precision value needs at most 14.
inline constexpr std::size_t real_text_size = 16;

// The most digits the rule takes: seven before the point and six after, for
// a value from 10^6 up to 10^7 in fixed notation.
inline constexpr int real_max_digits = 13;

// The rounding table: rounding_halves[i] is the double nearest to
// 0.5 * 10^-i, for 0 <= i <= 20. The rule adds its exact widening to the
// mantissa, so each entry is a few units of the seventeenth significant
// digit above or below the decimal value it stands for.
inline constexpr int rounding_half_count = 21;
extern const double rounding_halves[rounding_half_count];

// A non-zero Real after rounding, before it becomes text: the digits taken
// from the rounded mantissa, first digit first, and the decimal exponent of
// the first digit. Fixed notation takes exponent + 1 + real_precision
// digits, scientific 1 + real_precision.
struct real_decimal {
    bool negative = false;
    bool scientific = false;
    int exponent = 0;
    int digit_count = 0;
    char digits[real_max_digits] = {}; // the values 0 to 9, not characters
};

// Steps 1 to 7 of the rule for a finite, non-zero value.
real_decimal decode_real(float x);

// Steps 8 to 12: the text of a decoded value; returns its length.
std::size_t write_real_text(const real_decimal& d, char (&text)[real_text_size]);

// The whole rule: writes the text of x and returns its length. Requires a
// finite x; the caller faults on an infinity or a NaN before asking.
std::size_t format_real(float x, char (&text)[real_text_size]);

} // namespace console_io
