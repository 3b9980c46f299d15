// SPDX-License-Identifier: MIT
// Multiplication of the software extended type.
#include "ext80/ext80_internal.h"

namespace console_io {
namespace {

using namespace ext80_detail;

// The 128-bit product of two significands lies in [2^126, 2^128); one
// shift puts its leading bit on top, and it is rounded once.
[[gnu::always_inline]] inline ext80 mul_core(unpacked x, unpacked y, fp_status& status) {
    uint128 product = static_cast<uint128>(x.sig) * y.sig;
    std::uint64_t high = high_half(product);
    std::uint64_t low = low_half(product);
    // The shift is 0 or 1, written out so that it needs no branch.
    std::uint64_t shift = 1 - (high >> 63);
    high = high << shift | (low >> 63 & shift);
    low <<= shift;
    std::int32_t exp = x.exp + y.exp - ext80_bias + 1 - static_cast<std::int32_t>(shift);
    return round_pack(x.sign != y.sign, exp, high, low, status);
}

[[gnu::noinline]] ext80 mul_special(ext80 a, ext80 b, fp_status& status) {
    operand ka = classify(a);
    operand kb = classify(b);
    if (std::optional<ext80> nan = nan_result(a, ka, b, kb, status)) return *nan;
    if (ka == operand::denormal || kb == operand::denormal) status.raised |= fp_denormal;

    bool sign = is_negative(a) != is_negative(b);
    bool zero = ka == operand::zero || kb == operand::zero;
    if (ka == operand::infinity || kb == operand::infinity)
        return zero ? invalid(status) : signed_infinity(sign);
    if (zero) return signed_zero(sign);
    return mul_core(unpack(a), unpack(b), status);
}

} // namespace

ext80 mul(ext80 a, ext80 b, fp_status& status) {
    if (!is_plain_normal(a) || !is_plain_normal(b)) [[unlikely]]
        return mul_special(a, b, status);
    return mul_core({a.sig, biased_exp(a), is_negative(a)}, {b.sig, biased_exp(b), is_negative(b)},
                    status);
}

} // namespace console_io
