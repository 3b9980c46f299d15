// SPDX-License-Identifier: MIT
// What the Real tests hold the library's decimal scaling against: the
// scaling by its definition, and digit strings that reach every width.
#pragma once

#include "reals/decimal_scale.h"

#include <cstdint>
#include <random>

namespace console_io::testing {

// digits × 10^exponent by its definition: one extended multiply or divide
// by the power of ten that repeated squaring gives.
inline ext80 extended_scale(ext80 digits, std::int64_t exponent) {
    fp_status status;
    ext80 power =
        power_of_ten(static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), status);
    return exponent < 0 ? div(digits, power, status) : mul(digits, power, status);
}

// A digit string of 64 bits at most, spread over all widths, with trailing
// zero bits now and then, so that products land on exact ties.
inline std::uint64_t random_digits(std::mt19937_64& rng) {
    std::uint64_t v = rng() >> (rng() % 64);
    if (rng() % 4 == 0) v <<= rng() % 40;
    return v == 0 ? 1 : v;
}

} // namespace console_io::testing
