// SPDX-License-Identifier: MIT
// Comparisons of the software extended type.
#include "ext80/ext80_internal.h"

namespace console_io {
namespace {

using namespace ext80_detail;

// For values of one sign, the encoding without the sign orders them by
// magnitude, denormals and infinities included. A pseudo-denormal (the
// integer bit set under exponent 0) is worth what it would be under
// exponent 1, as the hardware takes it, so it is keyed there.
uint128 magnitude_key(ext80 a) {
    std::uint16_t exp = biased_exp(a);
    if (exp == 0 && (a.sig & integer_bit) != 0) exp = 1;
    return static_cast<uint128>(exp) << 64 | a.sig;
}

// Whether the hardware compares a at all: a NaN is unordered, and so is an
// encoding it refuses as an operand (an unnormal, a pseudo-zero, a
// pseudo-infinity or a pseudo-NaN).
bool ordered(ext80 a) {
    operand k = classify(a);
    return k != operand::quiet_nan && k != operand::signalling_nan && k != operand::unsupported;
}

// The order of two ordered values: negative, zero or positive as a is
// below, equal to or above b.
int order(ext80 a, ext80 b) {
    if (is_zero(a) && is_zero(b)) return 0;
    bool negative_a = is_negative(a);
    if (negative_a != is_negative(b)) return negative_a ? -1 : 1;
    uint128 ka = magnitude_key(a);
    uint128 kb = magnitude_key(b);
    int by_magnitude = ka < kb ? -1 : ka > kb ? 1 : 0;
    return negative_a ? -by_magnitude : by_magnitude;
}

} // namespace

bool less(ext80 a, ext80 b) { return ordered(a) && ordered(b) && order(a, b) < 0; }

bool less_equal(ext80 a, ext80 b) { return ordered(a) && ordered(b) && order(a, b) <= 0; }

bool equal(ext80 a, ext80 b) { return ordered(a) && ordered(b) && order(a, b) == 0; }

} // namespace console_io
