// Reading a Real from the input stream, after its common steps.
#pragma once

#include "console_io/in_stream.h"
#include "ext80/ext80.h"
#include "streams/int_scan.h"

#include <cstdint>

namespace console_io {

// Reads an optionally signed decimal Real: digits with an optional point
// (at least one digit before or after it), then an optional exponent (e or
// E, an optional sign, at least one digit). The digits are folded into an
// extended-precision value, scaled by the power of ten, negated for a minus
// sign and narrowed to single precision, values beyond its range clamped to
// the largest finite one. The value is written only on success. A digit
// string too long for the extended range raises the "Overflow" fault and
// ends the program.
scan_result scan_real(in_stream& in, float& value);

// The steps behind the value, exposed so that tests can hold the fast
// paths against the general ones.

// The powers of ten up to 10^27 are exact in the extended format.
inline constexpr int small_exponent_limit = 27;
// The largest power of ten in the table.
inline constexpr int tabled_power_limit = 64;

// 10^n by repeated squaring in extended precision, each product rounded; an
// overflow gives an infinity and raises nothing.
ext80 power_of_ten(std::uint64_t n);

// digits × 10^exponent: one multiply by power_of_ten(exponent), or one
// divide by power_of_ten(-exponent). Requires digits to be finite and not
// negative. A zero stays zero, a result too large for the format becomes an
// infinity, one too small a denormal or zero; nothing is raised. A divisor
// beyond the range is taken in two finite steps, so that digits / 10^n
// stays right where it is within the range.
ext80 scale_decimal(ext80 digits, std::int64_t exponent);

// The same for a digit string that fits 64 bits, when the power of ten is
// exact: bit for bit scale_decimal(from_unsigned(digits), exponent), with
// the product or quotient worked out in integer arithmetic. Requires
// digits > 0 and -27 <= exponent <= 27.
ext80 scale_decimal_small(std::uint64_t digits, int exponent);

// power_of_ten(n) from a table, for 0 <= n <= 64: the exponents at which a
// digit string of 64 bits can still give a single-precision value other
// than zero or the clamped largest one.
ext80 tabled_power_of_ten(int n);

} // namespace console_io
