// SPDX-License-Identifier: MIT
// Narrowing of the software extended type to single precision.
#include "ext80/ext80_internal.h"
#include "ext80/single.h"

#include <cassert>

namespace console_io {
namespace {

using namespace ext80_detail;

// The significand's 64 bits less the float's 24.
inline constexpr int dropped_bits = 63 - single::fraction_bits;

// Narrows the special encodings: zeros, infinities, NaNs and the
// unsupported ones. The sign is the operand's, except for an unsupported
// one, which is invalid and gives the default NaN whatever its sign.
std::uint32_t narrow_special(ext80 a, operand k, fp_status& status) {
    std::uint32_t sign = is_negative(a) ? single::sign_bit : 0u;
    switch (k) {
    case operand::zero: return sign;
    case operand::infinity: return sign | single::infinity;
    case operand::signalling_nan: status.raised |= fp_invalid; [[fallthrough]];
    case operand::quiet_nan:
        // The payload keeps its top bits, and the NaN comes out quiet.
        return sign | single::infinity | single::quiet_bit |
               static_cast<std::uint32_t>((a.sig & ~integer_bit) >> dropped_bits);
    default: status.raised |= fp_invalid; return single::default_nan;
    }
}

// Rounds a value below the float's normal range, given its significand and
// its biased float exponent (at most 0), to the denormals' fixed place; the
// magnitude bits of the result.
std::uint32_t narrow_tiny(std::int32_t float_exp, std::uint64_t sig, fp_status& status) {
    // Step 1: tininess after rounding, as the hardware decides it: only a
    // value that rounds up to 2^-126 at 24 bits is not tiny.
    std::uint64_t kept24 = sig >> dropped_bits;
    std::uint64_t rest24 = sig << (64 - dropped_bits);
    bool tiny = float_exp < 0 || kept24 != 0xFFFFFFu || round_increment(kept24, rest24) == 0;

    // Step 2: round at the denormals' place. A shift past 64 leaves less
    // than half of the smallest denormal, which rounds to zero.
    std::int64_t shift = dropped_bits + 1 - static_cast<std::int64_t>(float_exp);
    std::uint64_t kept = shift >= 64 ? 0 : sig >> shift;
    std::uint64_t rest = shift > 64 ? 1 : shift == 64 ? sig : sig << (64 - shift);
    auto bits = static_cast<std::uint32_t>(kept + round_increment(kept, rest));
    // A tiny result underflows only when it loses bits.
    if (rest != 0) status.raised |= tiny ? fp_underflow | fp_inexact : fp_inexact;
    return bits;
}

} // namespace

float narrow(ext80 a, fp_status& status) {
    std::uint32_t sign = is_negative(a) ? single::sign_bit : 0u;
    operand k = classify(a);
    if (k != operand::normal && k != operand::denormal) [[unlikely]]
        return std::bit_cast<float>(narrow_special(a, k, status));

    unpacked u = unpack(a);
    std::int32_t float_exp = u.exp - ext80_bias + single::bias;
    if (float_exp < 1) return std::bit_cast<float>(sign | narrow_tiny(float_exp, u.sig, status));
    if (float_exp > 254) {
        status.raised |= fp_overflow | fp_inexact;
        return std::bit_cast<float>(sign | single::infinity);
    }

    // A carry out of the rounding moves into the exponent, up to the
    // infinity.
    if ((u.sig << (64 - dropped_bits)) != 0) status.raised |= fp_inexact;
    std::uint32_t bits = round_to_single(u.sig, float_exp);
    if (bits >= single::infinity) status.raised |= fp_overflow | fp_inexact;
    return std::bit_cast<float>(sign | bits);
}

float narrow_clamped(ext80 a) {
    assert(!is_nan(a));
    fp_status ignored;
    std::uint32_t bits = std::bit_cast<std::uint32_t>(narrow(a, ignored));
    // What rounds to an infinity is beyond the largest finite float.
    return std::bit_cast<float>((bits & single::sign_bit) |
                                single::clamp_to_largest(bits & ~single::sign_bit));
}

} // namespace console_io
