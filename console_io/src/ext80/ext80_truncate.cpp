// SPDX-License-Identifier: MIT
// The integer part of a value of the software extended type.
#include "ext80/ext80.h"

#include <cassert>

namespace console_io {

// Requires a finite value with 0 <= a < 2^64: the bits above the point are
// the significand's top exp + 1.
std::uint64_t truncate_to_unsigned(ext80 a) {
    assert(biased_exp(a) < ext80_bias + 64 && (!is_negative(a) || is_zero(a)));
    std::int32_t exp = biased_exp(a) - ext80_bias;
    if (exp < 0) return 0;
    return a.sig >> (63 - exp);
}

} // namespace console_io
