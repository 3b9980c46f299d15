// SPDX-License-Identifier: MIT
// What the operations of the software extended type share: the unpacked
// form they compute in, the sorting of operands into the classes that need
// no arithmetic and the answers for NaN operands. The one rounding step,
// round_pack, is in ext80.h, since Real reading rounds through it too; the
// 128-bit integer steps are in wide_int.h. Private to the extended type:
// only the files of this folder include it.
#pragma once

#include "ext80/ext80.h"
#include "ext80/wide_int.h"

#include <bit>
#include <cstdint>
#include <optional>

namespace console_io::ext80_detail {

inline constexpr std::uint64_t integer_bit = 0x8000000000000000u;
inline constexpr std::uint64_t quiet_bit = 0x4000000000000000u;

// The format's "indefinite" value, the NaN that an invalid operation gives.
inline constexpr ext80 default_nan{0xFFFF, 0xC000000000000000u};

// A finite non-zero value, sign × sig × 2^(exp − ext80_bias − 63), with the
// integer bit of sig set. The exponent is wide, so that a product, a
// quotient or a denormal operand never wraps it; only `round_pack` brings
// it back into the format's range.
struct unpacked {
    std::uint64_t sig;
    std::int32_t exp;
    bool sign;
};

// The classes of encodings that the operations tell apart. A denormal
// includes the pseudo-denormal (exponent 0 with the integer bit set), which
// the hardware accepts at the value it would have with exponent 1. An
// unsupported encoding is one the hardware refuses as an operand: an
// integer bit that is clear although the exponent is not 0, which covers
// unnormals, pseudo-zeros, pseudo-infinities and pseudo-NaNs.
enum class operand : std::uint8_t {
    normal,
    denormal,
    zero,
    infinity,
    quiet_nan,
    signalling_nan,
    unsupported,
};

operand classify(ext80 a);

// True for a normal value with its integer bit set, the case every
// operation handles on its fast path.
constexpr bool is_plain_normal(ext80 a) {
    return static_cast<unsigned>(biased_exp(a)) - 1u < 0x7FFEu && (a.sig & integer_bit) != 0;
}

// Requires a normal or denormal operand (see `classify`).
inline unpacked unpack(ext80 a) {
    std::int32_t exp = biased_exp(a);
    // A denormal is scaled like the smallest normal, although its exponent
    // field is 0.
    exp += exp == 0 ? 1 : 0;
    int shift = std::countl_zero(a.sig);
    return {a.sig << shift, exp - shift, is_negative(a)};
}

constexpr ext80 signed_zero(bool sign) { return pack(sign, 0, 0); }
constexpr ext80 signed_infinity(bool sign) { return pack(sign, ext80_max_exp, integer_bit); }

// The result of a binary operation when an operand is a NaN or an
// unsupported encoding, as the hardware gives it: an unsupported operand
// makes the operation invalid; otherwise a NaN comes back quiet, and a
// signalling NaN raises fp_invalid. Of two NaNs the quiet one comes back
// when the other signals, else the one with the larger significand.
// Nothing when neither operand is of those kinds.
std::optional<ext80> nan_result(ext80 a, operand ka, ext80 b, operand kb, fp_status& status);

inline ext80 invalid(fp_status& status) {
    status.raised |= fp_invalid;
    return default_nan;
}

} // namespace console_io::ext80_detail
