// SPDX-License-Identifier: MIT
// The exact conversions into the software extended type: every float,
// double and 64-bit integer has a value of the format, and it has room for
// every exponent they reach, so nothing here rounds or raises.
#include "ext80/ext80_internal.h"
#include "ext80/single.h"

namespace console_io {
namespace {

using namespace ext80_detail;

// The layout of an IEEE binary format narrower than ours: its fraction
// width, its exponent bias and the largest value of its exponent field.
struct binary_format {
    int fraction_bits;
    std::int32_t bias;
    std::uint32_t max_exp;
};

inline constexpr binary_format binary32{single::fraction_bits, single::bias, single::max_exp};
inline constexpr binary_format binary64{52, 1023, 0x7FF};

// Widens the fields of a binary32 or binary64 value.
ext80 widen_fields(binary_format f, bool sign, std::uint32_t exp, std::uint64_t fraction) {
    int align = 63 - f.fraction_bits; // from the fraction's place to ours
    if (exp == f.max_exp) {
        if (fraction == 0) return signed_infinity(sign);
        // A NaN keeps its payload and comes out quiet, as the hardware
        // loads it.
        return pack(sign, ext80_max_exp, integer_bit | quiet_bit | fraction << align);
    }
    if (exp == 0) {
        if (fraction == 0) return signed_zero(sign);
        // A denormal, fraction × 2^(1 − bias − fraction_bits), is a normal
        // value here.
        int shift = std::countl_zero(fraction);
        std::int32_t scale = 63 - shift + 1 - f.bias - f.fraction_bits;
        return pack(sign, static_cast<std::uint32_t>(ext80_bias + scale), fraction << shift);
    }
    return pack(sign, static_cast<std::uint32_t>(static_cast<std::int32_t>(exp) - f.bias + ext80_bias),
                (integer_bit >> align | fraction) << align);
}

} // namespace

ext80 widen(float f) {
    single::fields s = single::fields_of(std::bit_cast<std::uint32_t>(f));
    return widen_fields(binary32, s.negative, s.exp, s.fraction);
}

ext80 widen(double d) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    return widen_fields(binary64, (bits >> 63) != 0, static_cast<std::uint32_t>(bits >> 52 & 0x7FFu),
                        bits & 0xFFFFFFFFFFFFFu);
}

ext80 from_unsigned(std::uint64_t v) {
    if (v == 0) return ext80_zero;
    int shift = std::countl_zero(v);
    return pack(false, static_cast<std::uint32_t>(ext80_bias + 63 - shift), v << shift);
}

ext80 from_integer(std::int64_t v) {
    // The magnitude is taken in unsigned arithmetic, so that the most
    // negative value has one too.
    std::uint64_t magnitude = static_cast<std::uint64_t>(v);
    if (v < 0) return negate(from_unsigned(0 - magnitude));
    return from_unsigned(magnitude);
}

} // namespace console_io
