// SPDX-License-Identifier: MIT
// The 80-bit extended-precision value type, carried out in software so that
// every platform and compiler computes the same bits, whatever its own
// `long double` is.
//
// A value is stored exactly as the 80-bit format stores it: a sign, a 15-bit
// exponent biased by 16383 and a 64-bit significand whose integer bit is
// explicit. Each operation unpacks its operands into a form with a wide
// exponent, computes the exact result (or the exact result plus a sticky
// bit), and rounds it once to nearest, ties to even, in `round_pack`.
// Operations raise exceptions in an `fp_status`; what an exception means is
// the caller's decision (see fp_fault.h).
#pragma once

#include "ext80/wide_int.h"

#include <cassert>
#include <cstdint>

namespace console_io {

// Exceptions, with the bit positions the x87 status word gives them.
enum fp_exception : unsigned {
    fp_invalid = 1u << 0,
    fp_denormal = 1u << 1,
    fp_divide_by_zero = 1u << 2,
    fp_overflow = 1u << 3,
    fp_underflow = 1u << 4,
    fp_inexact = 1u << 5,
    fp_stack_fault = 1u << 6,
};

// The exceptions raised so far; operations only ever add to it.
struct fp_status {
    unsigned raised = 0;
};

struct ext80 {
    std::uint16_t sign_exp = 0; // bit 15 the sign, bits 0-14 the biased exponent
    std::uint64_t sig = 0;      // the significand, integer bit in bit 63

    friend constexpr bool operator==(ext80, ext80) = default; // bit for bit
};

inline constexpr std::int32_t ext80_bias = 16383;
inline constexpr std::uint16_t ext80_max_exp = 0x7FFF; // infinities and NaNs

inline constexpr ext80 ext80_zero{0, 0};
inline constexpr ext80 ext80_one{ext80_bias, 0x8000000000000000u};
inline constexpr ext80 ext80_two{ext80_bias + 1, 0x8000000000000000u};
inline constexpr ext80 ext80_ten{ext80_bias + 3, 0xA000000000000000u};

constexpr bool is_negative(ext80 a) { return (a.sign_exp & 0x8000u) != 0; }
constexpr std::uint16_t biased_exp(ext80 a) { return a.sign_exp & 0x7FFFu; }
constexpr bool is_zero(ext80 a) { return biased_exp(a) == 0 && a.sig == 0; }
constexpr bool is_infinite(ext80 a) { return biased_exp(a) == ext80_max_exp && (a.sig << 1) == 0; }
constexpr bool is_nan(ext80 a) { return biased_exp(a) == ext80_max_exp && (a.sig << 1) != 0; }
constexpr ext80 negate(ext80 a) {
    return {static_cast<std::uint16_t>(a.sign_exp ^ 0x8000u), a.sig};
}
constexpr ext80 magnitude(ext80 a) {
    return {static_cast<std::uint16_t>(a.sign_exp & 0x7FFFu), a.sig};
}

// Exact conversions: every float, double and 64-bit integer is a value of the
// format. A signalling NaN comes out quiet, as the hardware loads it.
ext80 widen(float f);
ext80 widen(double d);
ext80 from_integer(std::int64_t v);
ext80 from_unsigned(std::uint64_t v);

// The four operations, each rounded once to nearest, ties to even, with
// gradual underflow to the format's denormals. Overflow gives an infinity
// and raises fp_overflow (and fp_inexact); an invalid operation (inf - inf,
// 0 * inf, 0 / 0, inf / inf) gives the default NaN and raises fp_invalid,
// and a signalling NaN operand comes back quiet, raising fp_invalid; of two
// NaN operands, a quiet one wins over a signalling one, else the larger
// significand. x / 0 for finite non-zero x gives an infinity and raises
// fp_divide_by_zero.
//
// As on the hardware, a denormal operand raises fp_denormal (unless the
// other operand is a NaN, or it is a dividend over zero), and an encoding
// the hardware refuses, a non-zero exponent with the integer bit clear, is
// an invalid operand. Nothing these operations produce is of that kind.
ext80 add(ext80 a, ext80 b, fp_status& status);
ext80 sub(ext80 a, ext80 b, fp_status& status);
ext80 mul(ext80 a, ext80 b, fp_status& status);
ext80 div(ext80 a, ext80 b, fp_status& status);

// Ordered comparisons, as the hardware makes them; false when either side
// is a NaN or an encoding the hardware refuses. -0 equals +0, and a
// pseudo-denormal is worth as much as the value it stands for.
bool less(ext80 a, ext80 b);
bool less_equal(ext80 a, ext80 b);
bool equal(ext80 a, ext80 b);

// The integer part of a finite value, truncated toward zero; requires
// 0 <= a < 2^64.
std::uint64_t truncate_to_unsigned(ext80 a);

// Narrowing to single precision, rounded to nearest, ties to even, with
// gradual underflow to denormals and zero. An overflow gives an infinity and
// raises fp_overflow; a NaN stays a NaN, quiet, with its sign and the top of
// its payload; an encoding the hardware refuses is invalid and gives the
// float's default NaN, 0xFFC00000.
float narrow(ext80 a, fp_status& status);

// Narrowing as a read of a Real stores its value: anything beyond the
// largest finite single-precision value, infinities included, is clamped to
// it with its sign; everything else is narrowed as by `narrow`. Raises
// nothing: a value read is never infinite and never a NaN.
float narrow_clamped(ext80 a);

// The encoding of sign × sig × 2^(exp_field − ext80_bias − 63), the fields
// put together as they are.
constexpr ext80 pack(bool sign, std::uint32_t exp_field, std::uint64_t sig) {
    return {static_cast<std::uint16_t>((sign ? 0x8000u : 0u) | exp_field), sig};
}

// The part of `round_pack` for results whose exponent is outside 1..0x7FFD:
// those that may overflow and those that are tiny.
ext80 round_pack_extreme(bool sign, std::int32_t exp, std::uint64_t sig, std::uint64_t extra,
                         fp_status& status);

// round_pack for a result whose exponent lies in 1..0x7FFD, where a carry
// out of the significand cannot overflow and the result is normal: the
// common case of every operation, and all of Real reading's integer
// scaling, whose results lie between 10^-27 and 2^154.
inline ext80 round_pack_normal(bool sign, std::int32_t exp, std::uint64_t sig, std::uint64_t extra,
                               fp_status& status) {
    assert(static_cast<std::uint32_t>(exp) - 1u < 0x7FFDu && (sig >> 63) != 0);
    status.raised |= extra != 0 ? fp_inexact : 0u;
    std::uint64_t rounded = sig + round_increment(sig, extra);
    // A carry out of 1.11...1 leaves 0, the one result without the integer
    // bit; the value is the next power of two. Told by that bit, not by a
    // comparison, so that the compiler makes no branch on the coin toss of
    // the rounding.
    std::uint64_t carry = (rounded >> 63) ^ 1u;
    return pack(sign, static_cast<std::uint32_t>(exp) + static_cast<std::uint32_t>(carry),
                rounded | carry << 63);
}

// Rounds sign × (sig + extra / 2^64) × 2^(exp − ext80_bias − 63) once to
// the format, to nearest, ties to even, and raises what the rounding calls
// for. Requires the integer bit of sig set; exp may be any value. The one
// rounding of every operation.
inline ext80 round_pack(bool sign, std::int32_t exp, std::uint64_t sig, std::uint64_t extra,
                        fp_status& status) {
    if (static_cast<std::uint32_t>(exp) - 1u >= 0x7FFDu) [[unlikely]]
        return round_pack_extreme(sign, exp, sig, extra, status);
    return round_pack_normal(sign, exp, sig, extra, status);
}

// The magnitude bits of single precision nearest to sig × 2^(float_exp −
// 127 − 63), ties to even; requires the integer bit of sig set and 1 <=
// float_exp <= 510. The core of `narrow` for the float's normal range, and
// of Real reading's fast path. The integer bit lands on the exponent
// field's lowest bit, so adding float_exp − 1 there puts it right, and a
// carry out of the rounding moves into the exponent on its own. From 255
// up, or when the rounding carries there, the bits are the infinity's
// pattern 0x7F800000 or above; below 511 the field cannot wrap.
constexpr std::uint32_t round_to_single(std::uint64_t sig, std::int32_t float_exp) {
    assert((sig >> 63) != 0 && float_exp >= 1 && float_exp <= 510);
    std::uint64_t kept = sig >> 40; // 24 bits, the integer bit included
    std::uint64_t rest = sig << 24;
    return (static_cast<std::uint32_t>(float_exp - 1) << 23) +
           static_cast<std::uint32_t>(kept + round_increment(kept, rest));
}

} // namespace console_io
