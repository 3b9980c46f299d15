// SPDX-License-Identifier: MIT
// The rare cases of the value step of Real reading: more digits than 64
// bits hold, or a power of ten beyond the exact ones.
#include "reals/real_value.h"

#include <cassert>

namespace console_io {
namespace {

// The largest power of ten within the extended range (about 1.19e4932).
constexpr std::uint64_t largest_finite_power = 4932;

} // namespace

ext80 scale_decimal(ext80 digits, std::int64_t exponent) {
    assert(!is_negative(digits) && !is_infinite(digits) && !is_nan(digits));
    // A zero digit string is zero whatever its exponent: 0e5000 must not
    // become 0 × infinity, an invalid operation.
    if (is_zero(digits) || exponent == 0) return digits;

    // A product beyond the range is an infinity, which narrowing clamps as
    // too large; a quotient below it underflows gradually, untrapped. So
    // the flags of the powers and of the scaling are of no interest.
    fp_status ignored;
    std::uint64_t n = exponent < 0 ? 0 - static_cast<std::uint64_t>(exponent)
                                   : static_cast<std::uint64_t>(exponent);
    ext80 power = n <= tabled_power_limit ? tabled_power_of_ten(static_cast<int>(n))
                                          : power_of_ten(n, ignored);
    if (exponent > 0) return mul(digits, power, ignored);
    if (is_infinite(power)) {
        // The digits are within the range, so digits / 10^n is below 0.12
        // even when 10^n is not: a string of nearly 4932 digits with an
        // exponent just past -4932 is about 0.1, not the zero that a divide
        // by infinity would give. Divide in two steps, both finite.
        ext80 part = div(digits, power_of_ten(largest_finite_power, ignored), ignored);
        return div(part, power_of_ten(n - largest_finite_power, ignored), ignored);
    }
    return div(digits, power, ignored);
}

// A digit string of 64 bits at most meets single precision only with an
// exponent from -64 to 38. With 10^39 or more even the digit 1 is beyond the
// largest single (3.4e38), and the extended multiply comes within a few
// parts in 2^64 of the true value, so it is clamped without computing it.
// Below 10^-64 even 2^64 - 1 gives less than 1.9e-46, far under half the
// smallest denormal (7.0e-46), which rounds to zero either way. In between,
// the tabled power is the one that repeated squaring gives, and the one
// multiply or divide is the same.
float narrow_scaled_64(std::uint64_t digits, std::int64_t exponent, bool negative) {
    assert(digits > 0 && (exponent < -small_exponent_limit || exponent > small_exponent_limit));
    std::uint32_t sign = negative ? single::sign_bit : 0u;
    if (exponent > 38) return std::bit_cast<float>(sign | single::largest);
    if (exponent < -tabled_power_limit) return std::bit_cast<float>(sign);
    fp_status ignored; // neither can leave the extended range
    ext80 x = from_unsigned(digits);
    ext80 power = tabled_power_of_ten(static_cast<int>(exponent < 0 ? -exponent : exponent));
    x = exponent > 0 ? mul(x, power, ignored) : div(x, power, ignored);
    return narrow_clamped(negative ? negate(x) : x);
}

float narrow_scaled_wide(ext80 digits, std::int64_t exponent, bool negative) {
    ext80 x = scale_decimal(digits, exponent);
    return narrow_clamped(negative ? negate(x) : x);
}

} // namespace console_io
