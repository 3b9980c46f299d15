// SPDX-License-Identifier: MIT
// The rare cases of the value step of Real reading: more digits than 64
// bits hold, or a power of ten beyond the exact ones.
#include "reals/real_value.h"

#include <cassert>

namespace console_io {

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
