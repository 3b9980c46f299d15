// SPDX-License-Identifier: MIT
// The core of the software extended type that every operation shares: how
// operands are classified, what NaN operands give, and the rounding of
// results that overflow or are tiny.
#include "ext80/ext80_internal.h"

namespace console_io::ext80_detail {

operand classify(ext80 a) {
    std::uint16_t exp = biased_exp(a);
    bool integer = (a.sig & integer_bit) != 0;
    if (exp == 0) return a.sig == 0 ? operand::zero : operand::denormal;
    if (!integer) return operand::unsupported;
    if (exp != ext80_max_exp) return operand::normal;
    if ((a.sig << 1) == 0) return operand::infinity;
    return (a.sig & quiet_bit) != 0 ? operand::quiet_nan : operand::signalling_nan;
}

namespace {

bool is_nan_class(operand k) { return k == operand::quiet_nan || k == operand::signalling_nan; }

ext80 quieted(ext80 a) { return {a.sign_exp, a.sig | quiet_bit}; }

} // namespace

std::optional<ext80> nan_result(ext80 a, operand ka, ext80 b, operand kb, fp_status& status) {
    if (ka == operand::unsupported || kb == operand::unsupported) return invalid(status);
    bool nan_a = is_nan_class(ka);
    bool nan_b = is_nan_class(kb);
    if (!nan_a && !nan_b) return std::nullopt;
    if (ka == operand::signalling_nan || kb == operand::signalling_nan) status.raised |= fp_invalid;
    if (!nan_b) return quieted(a);
    if (!nan_a) return quieted(b);
    // Two NaNs: a quiet one wins over a signalling one; of two of a kind,
    // the larger significand wins, and a tie goes to the positive one.
    if (ka != kb) return ka == operand::quiet_nan ? a : b;
    if (a.sig != b.sig) return quieted(a.sig > b.sig ? a : b);
    return quieted(is_negative(a) ? b : a);
}

} // namespace console_io::ext80_detail

namespace console_io {

using namespace ext80_detail;

ext80 round_pack_extreme(bool sign, std::int32_t exp, std::uint64_t sig, std::uint64_t extra,
                         fp_status& status) {
    if (exp > 0) {
        // Only overflow is left to decide: exp is 0x7FFE or more.
        if (exp == ext80_max_exp - 1) {
            status.raised |= extra != 0 ? fp_inexact : 0u;
            if (round_increment(sig, extra) == 0) return pack(sign, ext80_max_exp - 1, sig);
            if (sig != ~std::uint64_t{0}) return pack(sign, ext80_max_exp - 1, sig + 1);
        }
        // Rounding to nearest turns every overflow into an infinity.
        status.raised |= fp_overflow | fp_inexact;
        return signed_infinity(sign);
    }

    // Step 1: the hardware calls a result tiny after rounding: when rounding
    // it to 64 bits with an unbounded exponent still leaves it below the
    // smallest normal. Only 1.11...1 × 2^-16383 rounding up escapes.
    bool tiny = exp < 0 || sig != ~std::uint64_t{0} || round_increment(sig, extra) == 0;

    // Step 2: move the significand to the denormals' fixed place. Here
    // exp <= 0, so the shift is at least 1; clamping keeps it in range.
    std::int64_t distance = 1 - static_cast<std::int64_t>(exp);
    std::uint32_t shift = distance > 128 ? 128u : static_cast<std::uint32_t>(distance);
    uint128 wide = shift_right_jam(static_cast<uint128>(sig) << 64 | extra, shift);
    sig = high_half(wide);
    extra = low_half(wide);

    // Step 3: round there. The significand now lacks its integer bit, so a
    // carry into bit 63 is the smallest normal, exponent field 1.
    if (extra != 0) status.raised |= tiny ? fp_underflow | fp_inexact : fp_inexact;
    sig += round_increment(sig, extra);
    return pack(sign, static_cast<std::uint32_t>(sig >> 63), sig);
}

} // namespace console_io
