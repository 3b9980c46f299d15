// SPDX-License-Identifier: MIT
// Division of the software extended type.
#include "ext80/ext80_internal.h"

namespace console_io {
namespace {

using namespace ext80_detail;

// x / y for two unpacked operands. The dividend is placed so that the
// 64-bit quotient has its integer bit set; then the remainder becomes the
// bits below the last place: above, at or below one half, and whether
// anything is left.
[[gnu::always_inline]] inline ext80 div_core(unpacked x, unpacked y, fp_status& status) {
    // With x.sig >= y.sig the quotient of the significands lies in [1, 2),
    // and the dividend goes one place lower so that it still fits 64 bits.
    std::uint32_t quotient_at_least_one = x.sig >= y.sig ? 1u : 0u;
    uint128 dividend = static_cast<uint128>(x.sig) << (64 - quotient_at_least_one);
    std::uint64_t remainder;
    std::uint64_t quotient = divide_128(high_half(dividend), low_half(dividend), y.sig, remainder);
    std::int32_t exp =
        x.exp - y.exp + ext80_bias - 1 + static_cast<std::int32_t>(quotient_at_least_one);

    std::uint64_t rest = y.sig - remainder; // remainder compared with half the divisor
    std::uint64_t extra = (remainder >= rest ? half_ulp : 0u) |
                          (remainder != 0 && remainder != rest ? 1u : 0u);
    return round_pack(x.sign != y.sign, exp, quotient, extra, status);
}

[[gnu::noinline]] ext80 div_special(ext80 a, ext80 b, fp_status& status) {
    operand ka = classify(a);
    operand kb = classify(b);
    if (std::optional<ext80> nan = nan_result(a, ka, b, kb, status)) return *nan;

    bool sign = is_negative(a) != is_negative(b);
    if (kb == operand::zero) {
        if (ka == operand::zero) return invalid(status);
        // The hardware reports only the division by zero here, even for a
        // denormal dividend; an infinite one divides by zero without fault.
        if (ka != operand::infinity) status.raised |= fp_divide_by_zero;
        return signed_infinity(sign);
    }
    if (ka == operand::denormal || kb == operand::denormal) status.raised |= fp_denormal;
    if (ka == operand::infinity)
        return kb == operand::infinity ? invalid(status) : signed_infinity(sign);
    if (kb == operand::infinity || ka == operand::zero) return signed_zero(sign);
    return div_core(unpack(a), unpack(b), status);
}

} // namespace

ext80 div(ext80 a, ext80 b, fp_status& status) {
    if (!is_plain_normal(a) || !is_plain_normal(b)) [[unlikely]]
        return div_special(a, b, status);
    return div_core({a.sig, biased_exp(a), is_negative(a)}, {b.sig, biased_exp(b), is_negative(b)},
                    status);
}

} // namespace console_io
