// SPDX-License-Identifier: MIT
// Addition and subtraction of the software extended type.
#include "ext80/ext80_internal.h"

#include <utility>

namespace console_io {
namespace {

using namespace ext80_detail;

// Adds two finite non-zero values exactly in 128 bits, then rounds once.
[[gnu::always_inline]] inline ext80 add_core(unpacked x, unpacked y, fp_status& status) {
    // Step 1: make x the larger magnitude, so that a difference keeps the
    // sign of x and never goes negative.
    if (x.exp < y.exp || (x.exp == y.exp && x.sig < y.sig)) std::swap(x, y);

    // Step 2: align y with x. Bits shifted out stay as a sticky lowest bit;
    // x's lowest bit is 0, so the sticky bit survives a subtraction too.
    uint128 big = static_cast<uint128>(x.sig) << 64;
    uint128 small = shift_right_jam(static_cast<uint128>(y.sig) << 64,
                                    static_cast<std::uint32_t>(x.exp - y.exp));

    if (x.sign == y.sign) {
        // Step 3a: a carry out of 128 bits moves the point one place. It
        // drops no bit: a carry needs y within 63 places of x, and then the
        // lowest bit of the sum is 0.
        uint128 sum = big + small;
        std::uint32_t carry = sum < big ? 1u : 0u;
        sum = sum >> carry | static_cast<uint128>(carry) << 127;
        return round_pack(x.sign, x.exp + static_cast<std::int32_t>(carry), high_half(sum),
                          low_half(sum), status);
    }

    // Step 3b: a difference is renormalised; an exact zero is +0 when
    // rounding to nearest.
    uint128 diff = big - small;
    if (diff == 0) return ext80_zero;
    int shift = countl_zero128(diff);
    diff <<= shift;
    return round_pack(x.sign, x.exp - shift, high_half(diff), low_half(diff), status);
}

// Operands that are not both normal. The sign of b is taken as flipped
// when subtracting, but a NaN b comes back with its own sign.
[[gnu::noinline]] ext80 add_special(ext80 a, ext80 b, bool subtract, fp_status& status) {
    operand ka = classify(a);
    operand kb = classify(b);
    if (std::optional<ext80> nan = nan_result(a, ka, b, kb, status)) return *nan;
    if (subtract) b = negate(b);
    if (ka == operand::denormal || kb == operand::denormal) status.raised |= fp_denormal;

    if (ka == operand::infinity) {
        if (kb == operand::infinity && is_negative(a) != is_negative(b)) return invalid(status);
        return a;
    }
    if (kb == operand::infinity) return b;
    if (ka == operand::zero && kb == operand::zero) {
        // Only -0 + -0 stays negative when rounding to nearest.
        return signed_zero(is_negative(a) && is_negative(b));
    }
    // A zero adds nothing; the other operand still goes through rounding
    // so that a pseudo-denormal comes back in its proper form.
    if (ka == operand::zero) a = b;
    if (ka == operand::zero || kb == operand::zero) {
        unpacked u = unpack(a);
        return round_pack(u.sign, u.exp, u.sig, 0, status);
    }
    return add_core(unpack(a), unpack(b), status);
}

ext80 add_or_sub(ext80 a, ext80 b, bool subtract, fp_status& status) {
    if (!is_plain_normal(a) || !is_plain_normal(b)) [[unlikely]]
        return add_special(a, b, subtract, status);
    unpacked x{a.sig, biased_exp(a), is_negative(a)};
    unpacked y{b.sig, biased_exp(b), is_negative(b) != subtract};
    return add_core(x, y, status);
}

} // namespace

ext80 add(ext80 a, ext80 b, fp_status& status) { return add_or_sub(a, b, false, status); }

ext80 sub(ext80 a, ext80 b, fp_status& status) { return add_or_sub(a, b, true, status); }

} // namespace console_io
