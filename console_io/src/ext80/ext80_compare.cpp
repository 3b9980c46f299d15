// Comparisons of the software extended type and its integer part.
#include "ext80/ext80_internal.h"

#include <cassert>

namespace console_io {
namespace {

using namespace ext80_detail;

// For values of one sign, the encoding without the sign orders them by
// magnitude, denormals and infinities included.
uint128 magnitude_key(ext80 a) {
    return static_cast<uint128>(biased_exp(a)) << 64 | a.sig;
}

// The order of two non-NaN values: negative, zero or positive as a is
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

bool less(ext80 a, ext80 b) { return !is_nan(a) && !is_nan(b) && order(a, b) < 0; }

bool less_equal(ext80 a, ext80 b) { return !is_nan(a) && !is_nan(b) && order(a, b) <= 0; }

bool equal(ext80 a, ext80 b) { return !is_nan(a) && !is_nan(b) && order(a, b) == 0; }

std::uint64_t truncate_to_unsigned(ext80 a) {
    // Requires a finite value with 0 <= a < 2^64.
    assert(biased_exp(a) < ext80_bias + 64 && (!is_negative(a) || is_zero(a)));
    std::int32_t exp = biased_exp(a) - ext80_bias;
    if (exp < 0) return 0;
    return a.sig >> (63 - exp);
}

} // namespace console_io
