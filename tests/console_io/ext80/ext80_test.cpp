// SPDX-License-Identifier: MIT
// Checks the software extended type bit for bit and flag for flag: against
// the processor's own 80-bit format where the platform has one, and against
// hand-computed bit patterns on every platform.
#include "ext80/ext80.h"
#include "support/hardware_ext80.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>


namespace console_io {

// Runs the software operations on chosen operands and holds the result bits, and where there are
// any the raised flags, against two references: fixed tables of bit patterns, and the same
// operation done by the processor through long double. compute and hardware both return an outcome
// for same_outcome to compare, so a table row can be checked against either side. Random operands
// come from operand_source, which Ext80Arithmetic uses to run several families of operand pairs
// for each op. The hardware side works through shared volatile variables and the processor's one
// set of flags, so operands are stored first, the flags cleared next, and the flags read straight
// after the operation. Where CONSOLE_IO_HARDWARE_EXT80 is zero those tests skip and the tables
// alone remain.
void PrintTo(const ext80& a, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016" PRIX64, a.sign_exp, a.sig);
    *os << text;
}

namespace {

// The extended format stores its leading significand bit instead of implying it. Normal numbers,
// infinities and valid NaNs have this bit set; with a nonzero exponent field and the bit clear,
// the processor refuses the encoding.
constexpr std::uint64_t top_bit = 0x8000000000000000u;
// Bit 62 is what makes a NaN quiet. This one and signalling_nan differ in that bit alone, so the
// table rows can expect quiet_nan as the quieted form of signalling_nan.
constexpr ext80 quiet_nan{0x7FFF, 0xC000000000000001u};
constexpr ext80 signalling_nan{0x7FFF, 0x8000000000000001u};
// The negative quiet NaN with an empty payload, which the processor gives for an invalid operation
// that has no NaN operand to pass on.
constexpr ext80 indefinite{0xFFFF, 0xC000000000000000u};
constexpr ext80 infinity{0x7FFF, top_bit};
constexpr ext80 minus_infinity{0xFFFF, top_bit};
constexpr ext80 minus_zero{0x8000, 0};

enum class op { add, sub, mul, div };

const char* op_name(op o) {
    switch (o) {
    case op::add: return "add";
    case op::sub: return "sub";
    case op::mul: return "mul";
    case op::div: return "div";
    }
    // Reached only by a value outside the enumerators. With no default label in the switch, a
    // compiler can warn when a new op lacks its case.
    return "?";
}

// The flags come back through status, not through the return value, so the caller decides whether
// a status covers one operation or several.
ext80 apply(op o, ext80 a, ext80 b, fp_status& status) {
    switch (o) {
    case op::add: return add(a, b, status);
    case op::sub: return sub(a, b, status);
    case op::mul: return mul(a, b, status);
    case op::div: return div(a, b, status);
    }
    return {};
}

// Joins the names of the set bits in table order with a bar between them: fp_overflow | fp_inexact
// gives "overflow|inexact", and 0 gives "none". Bits outside the table are left out of the text.
std::string flag_names(unsigned flags) {
    static constexpr struct {
        unsigned bit;
        const char* name;
    } names[] = {{fp_invalid, "invalid"},     {fp_denormal, "denormal"},
                 {fp_divide_by_zero, "zero"}, {fp_overflow, "overflow"},
                 {fp_underflow, "underflow"}, {fp_inexact, "inexact"}};
    std::string text;
    for (auto n : names)
        if (flags & n.bit) text += text.empty() ? n.name : std::string("|") + n.name;
    return text.empty() ? "none" : text;
}

// PrintToString finds PrintTo by argument-dependent lookup, which does not look into an unnamed
// namespace. That is why PrintTo stands outside the one that holds the rest of the tests.
std::string show(ext80 a) { return ::testing::PrintToString(a); }

// A value with the exceptions that computing it raised.
struct outcome {
    ext80 value;
    unsigned flags;
};

// Starts from a fresh status on each call, so the flags returned belong to this operation alone.
outcome compute(op o, ext80 a, ext80 b) {
    fp_status status;
    ext80 value = apply(o, a, b, status);
    return {value, status.raised};
}

// Bit for bit, NaNs included: which NaN comes back, its sign and its
// payload, is the hardware's answer like any other.
::testing::AssertionResult same_outcome(outcome got, outcome want) {
    // The NaN rows can match only if == on ext80 compares the stored fields and not the numeric
    // values, since a NaN is numerically unequal even to itself. The same goes for telling +0 from
    // -0. Flags must match as a whole set, so an extra flag fails as surely as a missing one.
    if (got.value == want.value && got.flags == want.flags)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(got.value) << " " << flag_names(got.flags)
                                         << ", want " << show(want.value) << " "
                                         << flag_names(want.flags);
}

// Called only from the hardware branch of compare_with_hardware, so without that branch it has no
// caller; the attribute keeps the build quiet there.
[[maybe_unused]] std::string describe(op o, ext80 a, ext80 b) {
    return std::string(op_name(o)) + "(" + show(a) + ", " + show(b) + ")";
}

// The operations' edge cases, each with its result worked out by hand or
// with exact rational arithmetic. Operands and results are bit patterns,
// sign and exponent first.
struct edge_case {
    const char* name;
    op o;
    ext80 a;
    ext80 b;
    // A pattern is worth sig * 2^(exponent - 0x3FFF - 63). For 1 / 3 the exact significand is
    // 0xAAAAAAAAAAAAAAAA and two thirds of a unit, so it rounds up to end in B, and exponent field
    // 0x3FFD scales it by 2^-2.
    ext80 want;
    // The full set of flags expected. Underflow needs a result that is both inexact and tiny, and
    // tiny is judged after rounding to 64 bits with an unbounded exponent. 2^-16382(1 - 2^-64)
    // fits in 64 bits and stays tiny, so it underflows; 2^-16382(1 - 2^-126) rounds to 2^-16382
    // first, so it is only inexact.
    unsigned flags;
};

// Two tests read this table: one holds the software against it, the other the processor. A new row
// therefore has to be right for both, NaN signs and payloads included. Rounding is to nearest,
// ties to even: 1 + 2^-64 lies halfway between significands ending in 0 and 1 and falls to 0,
// while (1 + 2^-63) + 2^-64 lies between 1 and 2 and rises to 2.
constexpr edge_case edge_cases[] = {
    {"1 / 3 rounds up", op::div, {0x3FFF, 0x8000000000000000}, {0x4000, 0xC000000000000000}, {0x3FFD, 0xAAAAAAAAAAAAAAAB}, fp_inexact},
    {"2 / 3 rounds up", op::div, {0x4000, 0x8000000000000000}, {0x4000, 0xC000000000000000}, {0x3FFE, 0xAAAAAAAAAAAAAAAB}, fp_inexact},
    {"10^13 * 10^14 is 10^27 exactly", op::mul, {0x402A, 0x9184E72A00000000}, {0x402D, 0xB5E620F480000000}, {0x4058, 0xCECB8F27F4200F3A}, 0},
    {"10^27 / 10^13 is 10^14 exactly", op::div, {0x4058, 0xCECB8F27F4200F3A}, {0x402A, 0x9184E72A00000000}, {0x402D, 0xB5E620F480000000}, 0},
    {"10^27 * 10 rounds, as 5^28 needs 65 bits", op::mul, {0x4058, 0xCECB8F27F4200F3A}, {0x4002, 0xA000000000000000}, {0x405C, 0x813F3978F8940984}, fp_inexact},
    {"1 + 2^-64 ties to even, down", op::add, {0x3FFF, 0x8000000000000000}, {0x3FBF, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, fp_inexact},
    {"1 + 2^-64(1 + 2^-63) is past the tie, up", op::add, {0x3FFF, 0x8000000000000000}, {0x3FBF, 0x8000000000000001}, {0x3FFF, 0x8000000000000001}, fp_inexact},
    {"(1 + 2^-63) + 2^-64 ties to even, up", op::add, {0x3FFF, 0x8000000000000001}, {0x3FBF, 0x8000000000000000}, {0x3FFF, 0x8000000000000002}, fp_inexact},
    {"(1 + 2^-63) + (2^-64 - 2^-128) is short of the tie, down", op::add, {0x3FFF, 0x8000000000000001}, {0x3FBE, 0xFFFFFFFFFFFFFFFF}, {0x3FFF, 0x8000000000000001}, fp_inexact},
    {"(2 - 2^-63) + 2^-64 rounds up across a power of two", op::add, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FBF, 0x8000000000000000}, {0x4000, 0x8000000000000000}, fp_inexact},
    {"1 - 2^-65 ties to even, up to 1", op::sub, {0x3FFF, 0x8000000000000000}, {0x3FBE, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, fp_inexact},
    {"1 - 2^-65(1 + 2^-63) is past the tie, down", op::sub, {0x3FFF, 0x8000000000000000}, {0x3FBE, 0x8000000000000001}, {0x3FFE, 0xFFFFFFFFFFFFFFFF}, fp_inexact},
    {"1 - 2^-100 keeps only a sticky bit", op::sub, {0x3FFF, 0x8000000000000000}, {0x3F9B, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, fp_inexact},
    {"(1 + 2^-63) - 1 cancels to 2^-63 exactly", op::sub, {0x3FFF, 0x8000000000000001}, {0x3FFF, 0x8000000000000000}, {0x3FC0, 0x8000000000000000}, 0},
    {"(2 - 2^-63)(1 + 2^-63) carries into the next binade", op::mul, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FFF, 0x8000000000000001}, {0x4000, 0x8000000000000000}, fp_inexact},
    {"(1 + 2^-32)(2 - 2^-31) is 2 - 2^-63 exactly", op::mul, {0x3FFF, 0x8000000080000000}, {0x3FFF, 0xFFFFFFFF00000000}, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, 0},
    {"max * 2 overflows", op::mul, {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x4000, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, fp_overflow | fp_inexact},
    {"max + half an ulp ties, up to overflow", op::add, {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x7FBE, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, fp_overflow | fp_inexact},
    {"max + just under half an ulp stays max", op::add, {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x7FBD, 0xFFFFFFFFFFFFFFFF}, {0x7FFE, 0xFFFFFFFFFFFFFFFF}, fp_inexact},
    {"-max - max overflows to -inf", op::sub, {0xFFFE, 0xFFFFFFFFFFFFFFFF}, {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0xFFFF, 0x8000000000000000}, fp_overflow | fp_inexact},
    {"2^16383 / 2^-1 overflows", op::div, {0x7FFE, 0x8000000000000000}, {0x3FFE, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, fp_overflow | fp_inexact},
    {"smallest normal * 0.5 is a denormal, exactly", op::mul, {0x0001, 0x8000000000000000}, {0x3FFE, 0x8000000000000000}, {0x0000, 0x4000000000000000}, 0},
    {"2^-16382(1 + 2^-63) * 0.5 ties in the denormals, down", op::mul, {0x0001, 0x8000000000000001}, {0x3FFE, 0x8000000000000000}, {0x0000, 0x4000000000000000}, fp_underflow | fp_inexact},
    {"2^-16382(1 + 3 * 2^-63) * 0.5 ties in the denormals, up", op::mul, {0x0001, 0x8000000000000003}, {0x3FFE, 0x8000000000000000}, {0x0000, 0x4000000000000002}, fp_underflow | fp_inexact},
    {"2^-16382(1 - 2^-64) rounds up from denormal to normal", op::mul, {0x0001, 0x8000000000000000}, {0x3FFE, 0xFFFFFFFFFFFFFFFF}, {0x0001, 0x8000000000000000}, fp_underflow | fp_inexact},
    {"2^-16382(1 - 2^-126) is tiny only before rounding", op::mul, {0x0001, 0x8000000000000001}, {0x3FFE, 0xFFFFFFFFFFFFFFFE}, {0x0001, 0x8000000000000000}, fp_inexact},
    {"smallest denormal * 0.5 ties to zero", op::mul, {0x0000, 0x0000000000000001}, {0x3FFE, 0x8000000000000000}, {0x0000, 0x0000000000000000}, fp_denormal | fp_underflow | fp_inexact},
    {"smallest denormal * 0.75 rounds up to it", op::mul, {0x0000, 0x0000000000000001}, {0x3FFE, 0xC000000000000000}, {0x0000, 0x0000000000000001}, fp_denormal | fp_underflow | fp_inexact},
    {"2^-10000 * 2^-10000 underflows to zero", op::mul, {0x18EF, 0x8000000000000000}, {0x18EF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, fp_underflow | fp_inexact},
    {"2^-16000 / 2^1000 underflows to zero", op::div, {0x017F, 0x8000000000000000}, {0x43E7, 0x8000000000000000}, {0x0000, 0x0000000000000000}, fp_underflow | fp_inexact},
    {"smallest denormal * 2^63 is the smallest normal", op::mul, {0x0000, 0x0000000000000001}, {0x403E, 0x8000000000000000}, {0x0001, 0x8000000000000000}, fp_denormal},
    {"denormal + denormal is exact", op::add, {0x0000, 0x0000000000000005}, {0x0000, 0x0000000000000003}, {0x0000, 0x0000000000000008}, fp_denormal},
    {"denormal + denormal carries into the normals", op::add, {0x0000, 0x7FFFFFFFFFFFFFFF}, {0x0000, 0x0000000000000001}, {0x0001, 0x8000000000000000}, fp_denormal},
    {"smallest normal - denormal is a denormal", op::sub, {0x0001, 0x8000000000000000}, {0x0000, 0x0000000000000005}, {0x0000, 0x7FFFFFFFFFFFFFFB}, fp_denormal},
    {"denormal * 2^70 is normal", op::mul, {0x0000, 0x0000000123456789}, {0x4045, 0x8000000000000000}, {0x0028, 0x91A2B3C480000000}, fp_denormal},
    {"1 / smallest denormal overflows", op::div, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000001}, {0x7FFF, 0x8000000000000000}, fp_denormal | fp_overflow | fp_inexact},
    {"denormal / denormal", op::div, {0x0000, 0x0000000000000003}, {0x0000, 0x0000000000000007}, {0x3FFD, 0xDB6DB6DB6DB6DB6E}, fp_denormal | fp_inexact},
    {"(1 + 2^-63)(2 - 2^-62) rounds up across a power of two", op::mul, {0x3FFF, 0x8000000000000001}, {0x3FFF, 0xFFFFFFFFFFFFFFFE}, {0x4000, 0x8000000000000000}, fp_inexact},
    // Zeros: an exact zero sum is +0 unless both addends are -0.
    {"x - x is +0", op::sub, {0x3FFF, 0xC000000000000000}, {0x3FFF, 0xC000000000000000}, ext80_zero, 0},
    {"-x + x is +0", op::add, {0xBFFF, 0xC000000000000000}, {0x3FFF, 0xC000000000000000}, ext80_zero, 0},
    {"-0 + -0 is -0", op::add, minus_zero, minus_zero, minus_zero, 0},
    {"-0 - 0 is -0", op::sub, minus_zero, ext80_zero, minus_zero, 0},
    {"0 + -0 is +0", op::add, ext80_zero, minus_zero, ext80_zero, 0},
    {"0 + x is x", op::add, ext80_zero, {0xBFFF, 0xC000000000000000}, {0xBFFF, 0xC000000000000000}, 0},
    {"-0 * 5 is -0", op::mul, minus_zero, {0x4001, 0xA000000000000000}, minus_zero, 0},
    {"0 / -3 is -0", op::div, ext80_zero, {0xC000, 0xC000000000000000}, minus_zero, 0},
    // Infinities and invalid operations.
    {"inf + 1 is inf", op::add, infinity, ext80_one, infinity, 0},
    {"1 - inf is -inf", op::sub, ext80_one, infinity, minus_infinity, 0},
    {"-inf + -inf is -inf", op::add, minus_infinity, minus_infinity, minus_infinity, 0},
    {"inf - inf is invalid", op::sub, infinity, infinity, indefinite, fp_invalid},
    {"inf + -inf is invalid", op::add, infinity, minus_infinity, indefinite, fp_invalid},
    {"inf * -2 is -inf", op::mul, infinity, {0xC000, 0x8000000000000000}, minus_infinity, 0},
    {"0 * inf is invalid", op::mul, ext80_zero, infinity, indefinite, fp_invalid},
    {"-inf * 0 is invalid", op::mul, minus_infinity, ext80_zero, indefinite, fp_invalid},
    {"1 / 0 is inf", op::div, ext80_one, ext80_zero, infinity, fp_divide_by_zero},
    {"-1 / 0 is -inf", op::div, {0xBFFF, 0x8000000000000000}, ext80_zero, minus_infinity, fp_divide_by_zero},
    {"1 / -0 is -inf", op::div, ext80_one, minus_zero, minus_infinity, fp_divide_by_zero},
    {"a denormal / 0 raises only the division by zero", op::div, {0x0000, 0x5}, ext80_zero, infinity, fp_divide_by_zero},
    {"0 / 0 is invalid", op::div, ext80_zero, ext80_zero, indefinite, fp_invalid},
    {"inf / inf is invalid", op::div, infinity, minus_infinity, indefinite, fp_invalid},
    {"inf / 0 is inf without a fault", op::div, infinity, ext80_zero, infinity, 0},
    {"1 / inf is +0", op::div, ext80_one, infinity, ext80_zero, 0},
    {"-1 / inf is -0", op::div, {0xBFFF, 0x8000000000000000}, infinity, minus_zero, 0},
    // Denormal operands raise fp_denormal whatever the other operand is,
    // except a NaN.
    {"0 / denormal is 0", op::div, ext80_zero, {0x0000, 0x5}, ext80_zero, fp_denormal},
    {"inf * denormal is inf", op::mul, infinity, {0x0000, 0x5}, infinity, fp_denormal},
    {"denormal + 0 is the denormal", op::add, {0x0000, 0x5}, ext80_zero, {0x0000, 0x5}, fp_denormal},
    {"a pseudo-denormal + 0 comes back normal", op::add, {0x0000, 0x8000000000000000}, ext80_zero, {0x0001, 0x8000000000000000}, fp_denormal},
    {"a pseudo-denormal * 1 comes back normal", op::mul, {0x0000, 0x8000000000000000}, ext80_one, {0x0001, 0x8000000000000000}, fp_denormal},
    {"a quiet NaN * denormal is a NaN, without fault", op::mul, quiet_nan, {0x0000, 0x5}, quiet_nan, 0},
    // NaNs and the encodings the hardware refuses.
    {"a quiet NaN + 1 is a NaN", op::add, quiet_nan, ext80_one, quiet_nan, 0},
    {"1 - a quiet NaN is a NaN", op::sub, ext80_one, quiet_nan, quiet_nan, 0},
    {"a signalling NaN * 1 is invalid", op::mul, signalling_nan, ext80_one, quiet_nan, fp_invalid},
    {"a quiet NaN / a signalling NaN is invalid", op::div, quiet_nan, signalling_nan, quiet_nan, fp_invalid},
    {"an unnormal + 1 is invalid", op::add, {0x3FFF, 0x4000000000000000}, ext80_one, indefinite, fp_invalid},
    {"a pseudo-zero * 1 is invalid", op::mul, {0x1234, 0}, ext80_one, indefinite, fp_invalid},
    {"a pseudo-infinity - 1 is invalid", op::sub, {0x7FFF, 0}, ext80_one, indefinite, fp_invalid},
    {"an unnormal * a quiet NaN is invalid", op::mul, {0x3FFF, 0x4000000000000000}, quiet_nan, indefinite, fp_invalid},
    // Which of two NaNs comes back: the quiet one over a signalling one,
    // whatever the significands; of two of a kind, the larger significand,
    // quieted; of two equal significands, the positive one.
    {"signalling + quiet gives the quiet one, not the larger", op::add, signalling_nan, {0x7FFF, 0xC000000000000000}, {0x7FFF, 0xC000000000000000}, fp_invalid},
    {"quiet * signalling gives the quiet one, not the larger", op::mul, {0xFFFF, 0xC000000000000000}, {0x7FFF, 0xBFFFFFFFFFFFFFFF}, {0xFFFF, 0xC000000000000000}, fp_invalid},
    {"two quiet NaNs give the larger significand", op::div, {0x7FFF, 0xC000000000000002}, {0xFFFF, 0xC000000000000005}, {0xFFFF, 0xC000000000000005}, 0},
    {"two signalling NaNs give the larger, quieted", op::sub, {0xFFFF, 0x8000000000000007}, {0x7FFF, 0x8000000000000003}, {0xFFFF, 0xC000000000000007}, fp_invalid},
    {"two equal significands give the positive one", op::add, {0xFFFF, 0xC000000000000009}, {0x7FFF, 0xC000000000000009}, {0x7FFF, 0xC000000000000009}, 0},
};

// Narrowing's edge cases, with the float's bits.
struct narrow_case {
    const char* name;
    ext80 a;
    // Kept as bits, because comparing floats would take -0 for +0 and would never find two NaNs
    // equal.
    std::uint32_t want;
    unsigned flags;
};

// A float keeps the top 24 bits of the significand, so 40 are dropped and a tie shows as
// 0x8000000000 in them. In 0x8000018000000000 the kept part 0x800001 is odd, so the tie goes up to
// 0x800002, which is float 0x3F800002. A NaN loses its payload the same way: 0xD234567800000000
// keeps 0xD23456, giving 0xFFD23456 with the sign. Unlike the arithmetic rows, an extended
// denormal raises no fp_denormal here.
constexpr narrow_case narrow_cases[] = {
    {"1 is exact", {0x3FFF, 0x8000000000000000}, 0x3F800000, 0},
    {"1 + 2^-24 ties to even, down", {0x3FFF, 0x8000008000000000}, 0x3F800000, fp_inexact},
    {"1 + 2^-24 + 2^-63 is past the tie, up", {0x3FFF, 0x8000008000000001}, 0x3F800001, fp_inexact},
    {"1 + 3 * 2^-24 ties to even, up", {0x3FFF, 0x8000018000000000}, 0x3F800002, fp_inexact},
    {"2 - 2^-25 rounds up across a power of two", {0x3FFF, 0xFFFFFFC000000000}, 0x40000000, fp_inexact},
    {"-1.5 keeps its sign", {0xBFFF, 0xC000000000000000}, 0xBFC00000, 0},
    {"largest float is exact", {0x407E, 0xFFFFFF0000000000}, 0x7F7FFFFF, 0},
    {"largest float + half an ulp ties, up to overflow", {0x407E, 0xFFFFFF8000000000}, 0x7F800000, fp_overflow | fp_inexact},
    {"largest float + just under half an ulp stays", {0x407E, 0xFFFFFF7FFFFFFFFF}, 0x7F7FFFFF, fp_inexact},
    {"2^128 overflows", {0x407F, 0x8000000000000000}, 0x7F800000, fp_overflow | fp_inexact},
    {"-2^1000 overflows to -inf", {0xC3E7, 0x8000000000000000}, 0xFF800000, fp_overflow | fp_inexact},
    {"2^-126 is the smallest normal float", {0x3F81, 0x8000000000000000}, 0x00800000, 0},
    {"2^-126(1 - 2^-25) is tiny only before rounding", {0x3F80, 0xFFFFFF8000000000}, 0x00800000, fp_inexact},
    {"2^-126(1 - 2^-24) rounds up from denormal to normal", {0x3F80, 0xFFFFFF0000000000}, 0x00800000, fp_underflow | fp_inexact},
    {"2^-127 is a denormal float, exactly", {0x3F80, 0x8000000000000000}, 0x00400000, 0},
    {"2^-149 is the smallest denormal", {0x3F6A, 0x8000000000000000}, 0x00000001, 0},
    {"2^-150 ties to zero", {0x3F69, 0x8000000000000000}, 0x00000000, fp_underflow | fp_inexact},
    {"2^-150(1 + 2^-63) rounds up to the smallest denormal", {0x3F69, 0x8000000000000001}, 0x00000001, fp_underflow | fp_inexact},
    {"1.5 * 2^-149 ties to even, up", {0x3F6A, 0xC000000000000000}, 0x00000002, fp_underflow | fp_inexact},
    {"2^-151 rounds to zero", {0x3F68, 0x8000000000000000}, 0x00000000, fp_underflow | fp_inexact},
    {"-2^-200 rounds to -0", {0xBF37, 0x8000000000000000}, 0x80000000, fp_underflow | fp_inexact},
    {"an extended denormal rounds to zero", {0x0000, 0x0000000000000005}, 0x00000000, fp_underflow | fp_inexact},
    {"-0 stays -0", minus_zero, 0x80000000, 0},
    {"inf stays inf", infinity, 0x7F800000, 0},
    {"-inf stays -inf", minus_infinity, 0xFF800000, 0},
    {"a quiet NaN stays a NaN", quiet_nan, 0x7FC00000, 0},
    {"a signalling NaN is invalid", signalling_nan, 0x7FC00000, fp_invalid},
    {"a negative quiet NaN keeps its sign and the top of its payload", {0xFFFF, 0xD234567800000000}, 0xFFD23456, 0},
    {"an unnormal is invalid", {0x3FFF, 0x4000000000000000}, 0xFFC00000, fp_invalid},
    // The encodings the hardware refuses give the default NaN, whatever
    // their sign and payload.
    {"a positive unnormal gives the negative default NaN", {0x4005, 0x7000000000000000}, 0xFFC00000, fp_invalid},
    {"a pseudo-NaN gives the default NaN", {0x7FFF, 0x4000000000000001}, 0xFFC00000, fp_invalid},
    {"a pseudo-infinity gives the default NaN", {0x7FFF, 0}, 0xFFC00000, fp_invalid},
    {"a negative pseudo-zero gives the default NaN", {0x8123, 0}, 0xFFC00000, fp_invalid},
};

// Bit for bit as well: a NaN's sign and payload are part of the result.
bool same_float(std::uint32_t x, std::uint32_t y) { return x == y; }

// EXPECT and not ASSERT, so one bad row does not hide the rows after it; the row's name tells
// which one failed.
TEST(Ext80, EdgeCasesGiveTheirKnownBitsAndFlags) {
    for (const edge_case& c : edge_cases)
        EXPECT_TRUE(same_outcome(compute(c.o, c.a, c.b), {c.want, c.flags})) << c.name;
}

TEST(Ext80, NarrowEdgeCasesGiveTheirKnownBitsAndFlags) {
    for (const narrow_case& c : narrow_cases) {
        // A new status for each row, so that nothing raised by an earlier row can appear among
        // this row's flags.
        fp_status status;
        std::uint32_t got = std::bit_cast<std::uint32_t>(narrow(c.a, status));
        EXPECT_TRUE(same_float(got, c.want) && status.raised == c.flags)
            << c.name << ": got " << std::hex << got << " " << flag_names(status.raised);
    }
}

// An infinity, and any finite value that narrowing would round to one, must become the largest
// float with the same sign. Largest float + half an ulp is the dividing line: narrow gives
// 0x7F800000 for it, narrow_clamped 0x7F7FFFFF. At the lower end nothing is clamped, so tiny
// values still round to a zero that keeps its sign.
TEST(Ext80, NarrowClampedClampsOnlyWhatWouldOverflow) {
    constexpr struct {
        const char* name;
        ext80 a;
        std::uint32_t want;
    } cases[] = {
        {"inf", infinity, 0x7F7FFFFF},
        {"-inf", minus_infinity, 0xFF7FFFFF},
        {"2^128", {0x407F, top_bit}, 0x7F7FFFFF},
        {"-2^16000", {0xFE7F, top_bit}, 0xFF7FFFFF},
        {"largest float + half an ulp", {0x407E, 0xFFFFFF8000000000}, 0x7F7FFFFF},
        {"largest float + just under half an ulp", {0x407E, 0xFFFFFF7FFFFFFFFF}, 0x7F7FFFFF},
        {"largest float", {0x407E, 0xFFFFFF0000000000}, 0x7F7FFFFF},
        {"1 + 3 * 2^-24, a tie", {0x3FFF, 0x8000018000000000}, 0x3F800002},
        {"2^-150, a tie to zero", {0x3F69, top_bit}, 0x00000000},
        {"-2^-200", {0xBF37, top_bit}, 0x80000000},
        {"-0", minus_zero, 0x80000000},
    };
    // Compares bits, since as floats -0 would equal +0 and a lost sign would pass unseen.
    for (const auto& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(narrow_clamped(c.a)), c.want) << c.name;
}

// The 24 bits of a float's significand, with the implied one made explicit, move up 40 places:
// 0.1f has 0xCCCCCD and comes out as 0xCCCCCD0000000000. A denormal float has to be normalised on
// the way, as the extended exponent reaches far lower: bit pattern 1 is 2^-149, so its exponent
// field is 0x3FFF - 149 = 0x3F6A.
TEST(Ext80, WidenFloatGivesItsExactValue) {
    constexpr struct {
        std::uint32_t bits;
        ext80 want;
    } cases[] = {
        {0x00000000, ext80_zero},
        {0x80000000, minus_zero},
        {0x7F800000, infinity},
        {0xFF800000, minus_infinity},
        {0x7FC00000, {0x7FFF, 0xC000000000000000}}, // the default quiet NaN
        {0x7F800001, {0x7FFF, 0xC000010000000000}}, // a signalling NaN comes out quiet
        {0x3F800000, {0x3FFF, 0x8000000000000000}}, // 1
        {0xBF800000, {0xBFFF, 0x8000000000000000}}, // -1
        {0x3DCCCCCD, {0x3FFB, 0xCCCCCD0000000000}}, // 0.1f
        {0x00000001, {0x3F6A, 0x8000000000000000}}, // the smallest denormal, 2^-149
        {0x007FFFFF, {0x3F80, 0xFFFFFE0000000000}}, // the largest denormal
        {0x00800000, {0x3F81, 0x8000000000000000}}, // the smallest normal, 2^-126
        {0x7F7FFFFF, {0x407E, 0xFFFFFF0000000000}}, // the largest finite value
    };
    for (const auto& c : cases)
        EXPECT_EQ(widen(std::bit_cast<float>(c.bits)), c.want) << std::hex << c.bits;
}

// As for float, but the significand has 53 bits and moves up 11 places: 0.1 has 0x1999999999999A,
// which becomes 0xCCCCCCCCCCCCD000. A NaN's payload moves with it, so payload 1 turns into 0x800,
// with the quiet bit added.
TEST(Ext80, WidenDoubleGivesItsExactValue) {
    constexpr struct {
        std::uint64_t bits;
        ext80 want;
    } cases[] = {
        {0x8000000000000000, minus_zero},
        {0x7FF0000000000000, infinity},
        {0x7FF0000000000001, {0x7FFF, 0xC000000000000800}}, // a signalling NaN comes out quiet
        {0x3FF0000000000000, {0x3FFF, 0x8000000000000000}}, // 1
        {0x3FB999999999999A, {0x3FFB, 0xCCCCCCCCCCCCD000}}, // 0.1
        {0x0000000000000001, {0x3BCD, 0x8000000000000000}}, // the smallest denormal, 2^-1074
        {0x000FFFFFFFFFFFFF, {0x3C00, 0xFFFFFFFFFFFFF000}}, // the largest denormal
        {0x7FEFFFFFFFFFFFFF, {0x43FE, 0xFFFFFFFFFFFFF800}}, // the largest finite value
        {0xBE7AD7F29ABCAF48, {0xBFE7, 0xD6BF94D5E57A4000}}, // -1e-7
    };
    for (const auto& c : cases)
        EXPECT_EQ(widen(std::bit_cast<double>(c.bits)), c.want) << std::hex << c.bits;
}

// No rounding can occur, because 64 significand bits hold any 64-bit integer. The leading one
// moves to bit 63 and the exponent records where it was: 10 is binary 1010, so the significand is
// 0xA000000000000000 and the exponent field 0x3FFF + 3 = 0x4002. INT64_MIN is the delicate row, as
// its magnitude 2^63 does not fit in an int64_t.
TEST(Ext80, FromIntegerGivesItsExactValue) {
    constexpr struct {
        std::int64_t v;
        ext80 want;
    } cases[] = {
        {0, ext80_zero},
        {1, {0x3FFF, 0x8000000000000000}},
        {-1, {0xBFFF, 0x8000000000000000}},
        {10, {0x4002, 0xA000000000000000}},
        {12345678901234567, {0x4034, 0xAF715175AD2E1C00}},
        {9223372036854775807, {0x403D, 0xFFFFFFFFFFFFFFFE}},
        {INT64_MIN, {0xC03E, 0x8000000000000000}},
    };
    for (const auto& c : cases) EXPECT_EQ(from_integer(c.v), c.want) << c.v;
    // Zero has no leading one to move to bit 63, yet must come out as plain +0. The other two
    // values already have bit 63 set and so keep their bits unchanged, under the exponent field
    // 0x3FFF + 63 = 0x403E.
    EXPECT_EQ(from_unsigned(0), ext80_zero);
    EXPECT_EQ(from_unsigned(UINT64_MAX), (ext80{0x403E, 0xFFFFFFFFFFFFFFFF}));
    EXPECT_EQ(from_unsigned(std::uint64_t{1} << 63), (ext80{0x403E, top_bit}));
}

// Reading a Real scales by powers of ten formed by multiplication; up to
// 10^27 they are exact, since 5^27 still fits in 64 bits.
TEST(Ext80, PowersOfTenAreExactUpTo10To27) {
    // One status serves the whole loop. The check after it relies on raised keeping the flags of
    // earlier products, so that an inexact one at any step would still show.
    fp_status status;
    ext80 power = ext80_one;
    for (int k = 1; k <= 27; ++k) {
        power = mul(power, ext80_ten, status);
        // 10^19 is the largest power of ten below 2^64, so up to there an integer product gives an
        // independent exact value. The later powers are checked through the last of them and the
        // flags.
        if (k <= 19) {
            std::uint64_t exact = 1;
            for (int i = 0; i < k; ++i) exact *= 10;
            EXPECT_EQ(power, from_unsigned(exact)) << "10^" << k;
        }
    }
    // 10^27 is 5^27 * 2^27, and the power of two goes into the exponent. Only 5^27, which is below
    // 2^63, has to fit in the significand.
    EXPECT_EQ(power, (ext80{0x4058, 0xCECB8F27F4200F3A}));
    EXPECT_EQ(status.raised, 0u);
    // 10^28 needs 5^28, an odd number above 2^64, so this product must round. The status is not
    // reset, so finding fp_inexact alone also shows that nothing else was raised before.
    mul(power, ext80_ten, status);
    EXPECT_EQ(status.raised, unsigned{fp_inexact});
}

// Unordered operands make all three relations false, so less_equal(a, b) cannot be computed as the
// negation of less(b, a). Zeros compare equal whatever their signs. Nor can the raw exponent field
// alone decide the order: {0x0000, 0xC000000000000000} is 1.5 * 2^-16382, which is above the
// smallest normal although its field is lower, because field 0 scales like field 1.
TEST(Ext80, ComparisonsOrderValuesAndLeaveNaNsUnordered) {
    constexpr ext80 minus_one{0xBFFF, top_bit};
    constexpr ext80 denormal{0x0000, 0x5};
    constexpr ext80 largest_denormal{0x0000, 0x7FFFFFFFFFFFFFFF};
    constexpr ext80 smallest_normal{0x0001, top_bit};
    constexpr ext80 minus_two{0xC000, top_bit};
    constexpr struct {
        ext80 a;
        ext80 b;
        // The expected answers for a < b, a <= b and a == b, in that order. Equality with a true
        // less_equal and a false less is how the rows state that two encodings have the same
        // value.
        bool less, less_equal, equal;
    } cases[] = {
        {ext80_one, ext80_two, true, true, false},
        {ext80_two, ext80_one, false, false, false},
        {ext80_one, ext80_one, false, true, true},
        {minus_two, minus_one, true, true, false},
        {minus_one, minus_two, false, false, false},
        {minus_one, ext80_one, true, true, false},
        {ext80_zero, minus_zero, false, true, true},
        {minus_zero, ext80_zero, false, true, true},
        {minus_zero, denormal, true, true, false},
        {largest_denormal, smallest_normal, true, true, false},
        {ext80_one, infinity, true, true, false},
        {minus_infinity, minus_two, true, true, false},
        {infinity, infinity, false, true, true},
        {quiet_nan, quiet_nan, false, false, false},
        {quiet_nan, ext80_one, false, false, false},
        {ext80_one, quiet_nan, false, false, false},
        {minus_infinity, quiet_nan, false, false, false},
        // A pseudo-denormal is worth its value under exponent 1.
        {{0x0000, 0xC000000000000000}, smallest_normal, false, false, false},
        {smallest_normal, {0x0000, 0xC000000000000000}, true, true, false},
        {{0x0000, top_bit}, smallest_normal, false, true, true},
        {{0x8000, top_bit}, {0x8001, top_bit}, false, true, true},
        {largest_denormal, {0x0000, top_bit}, true, true, false},
        {{0x8000, 0xC000000000000000}, {0x8001, top_bit}, true, true, false},
        // The encodings the hardware refuses are unordered, like NaNs.
        {{0x3FFF, 0x4000000000000000}, ext80_one, false, false, false},
        {{0x3FFF, 0x4000000000000000}, {0x3FFF, 0x4000000000000000}, false, false, false},
        {{0x1234, 0}, ext80_zero, false, false, false},
        {{0x7FFF, 0}, infinity, false, false, false},
        {minus_infinity, {0x7FFF, 0x4000000000000001}, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(less(c.a, c.b), c.less) << show(c.a) << " < " << show(c.b);
        EXPECT_EQ(less_equal(c.a, c.b), c.less_equal) << show(c.a) << " <= " << show(c.b);
        EXPECT_EQ(equal(c.a, c.b), c.equal) << show(c.a) << " == " << show(c.b);
    }
}

// The integer part is the significand shifted right by 63 less the unbiased exponent. Just below
// 10 the exponent is 3, so 0x9FFFFFFFFFFFFFFF moves down 60 places and leaves 9; with exponent 63
// nothing is shifted and all 64 bits survive. The rows settle the result for zeros and for
// positive values below 2^64.
TEST(Ext80, TruncateToUnsignedDropsTheFraction) {
    constexpr struct {
        ext80 a;
        std::uint64_t want;
    } cases[] = {
        {ext80_zero, 0},
        {minus_zero, 0},
        {{0x0000, 0x5}, 0},                               // a denormal
        {{0x3FFE, 0xFFFFFFFFFFFFFFFF}, 0},                // just below 1
        {ext80_one, 1},
        {{0x4002, 0x9FFFFFFFFFFFFFFF}, 9},                // just below 10
        {{0x4002, 0xF000000000000000}, 15},
        {{0x403E, 0xFFFFFFFFFFFFFFFF}, UINT64_MAX},
        {{0x403D, 0xFFFFFFFFFFFFFFFF}, UINT64_MAX >> 1},  // 2^63 - 0.5
    };
    for (const auto& c : cases) EXPECT_EQ(truncate_to_unsigned(c.a), c.want) << show(c.a);
}

#if CONSOLE_IO_HARDWARE_EXT80
// The processor's own format, reached through long double. The volatile
// operands keep the compiler from folding an operation at compile time, and
// the volatile result keeps it from moving the operation past the reading
// of the flags.
volatile long double hw_a;
volatile long double hw_b;
// Stored as the full 80 bits, so taking a result out of the register adds no second rounding.
volatile long double hw_result;
// Serves both directions: the target of the store in hardware_narrow and the source of the load in
// hardware_widen.
volatile float hw_float;
volatile double hw_double;
volatile long long hw_integer;
volatile unsigned long long hw_unsigned;

using testing::clear_hardware_flags;
using testing::from_hardware;
using testing::hardware_flags;
using testing::to_hardware;

// The processor's counterpart of compute. Operands go into memory before the flags are cleared, so
// that preparing them leaves no trace in the flags. Loading an 80-bit value raises nothing, even
// for a denormal or a signalling NaN, so what is read afterwards comes from the operation itself.
outcome hardware(op o, ext80 a, ext80 b) {
    hw_a = to_hardware(a);
    hw_b = to_hardware(b);
    clear_hardware_flags();
    switch (o) {
    case op::add: hw_result = hw_a + hw_b; break;
    case op::sub: hw_result = hw_a - hw_b; break;
    case op::mul: hw_result = hw_a * hw_b; break;
    case op::div: hw_result = hw_a / hw_b; break;
    }
    // Taken before from_hardware converts the result, so that nothing done in the conversion can
    // add to the flags.
    unsigned flags = hardware_flags();
    return {from_hardware(hw_result), flags};
}

// The narrowing counterpart of outcome, with the float held as bits so that it is not loaded and
// converted again when compared.
struct narrowed {
    std::uint32_t bits;
    unsigned flags;
};

// fldt pushes the 80-bit operand unchanged, and fstps rounds it once to single precision, stores
// it and pops it, so the register stack is left as it was found. The flags then tell only of that
// one rounding.
narrowed hardware_narrow(ext80 a) {
    hw_a = to_hardware(a);
    clear_hardware_flags();
    // One store of the register to single precision, written out: a 32-bit
    // x86 build would otherwise round through a temporary and load it back,
    // and that load of a denormal float raises the denormal flag, which the
    // narrowing itself does not.
    __asm__ volatile("fldt %1\n\tfstps %0" : "=m"(hw_float) : "m"(hw_a) : "memory");
    // Read before hw_float is loaded again on the next line, since loading a denormal float on the
    // x87 would raise the denormal flag.
    unsigned flags = hardware_flags();
    return {std::bit_cast<std::uint32_t>(static_cast<float>(hw_float)), flags};
}

// Loading a float into the extended format is exact and turns a signalling NaN quiet, which is the
// behaviour widen has to match. The overload is picked by the argument's type, so the tests can
// call both sides with the same variable.
ext80 hardware_widen(float f) {
    hw_float = f;
    hw_result = hw_float;
    return from_hardware(hw_result);
}

ext80 hardware_widen(double d) {
    hw_double = d;
    hw_result = hw_double;
    return from_hardware(hw_result);
}

ext80 hardware_from_integer(std::int64_t v) {
    hw_integer = v;
    hw_result = static_cast<long double>(hw_integer);
    return from_hardware(hw_result);
}

// The x87 integer load takes signed values only, so compilers correct values of 2^63 and above by
// adding 2^64. The sum still fits in 64 significand bits, so the reference stays exact.
ext80 hardware_from_unsigned(std::uint64_t v) {
    hw_unsigned = v;
    hw_result = static_cast<long double>(hw_unsigned);
    return from_hardware(hw_result);
}
#endif

// A macro and not a function, because GTEST_SKIP returns from wherever it stands and has to leave
// the test body itself. It does not replace the #if blocks in the tests: the skipped code would
// still have to compile, and the hardware functions are not declared on other platforms. The macro
// constant must be defined as a number in either case, as it is used in an expression.
#define SKIP_WITHOUT_HARDWARE_FORMAT()                                                             \
    if (!CONSOLE_IO_HARDWARE_EXT80) GTEST_SKIP() << "long double is not the 80-bit extended format here"

// Random operands for the comparisons with the hardware, the same on every
// run. Significands come in shapes that make rounding interesting: long
// runs of ones carry, sparse ones give exact halves and near-ties.
class operand_source {
public:
    std::uint64_t bits() { return rng_(); }
    // Gives 0 to n - 1; n must not be 0. The remainder slightly favours small results, by an
    // amount that does not matter for the small n used here.
    std::uint64_t below(std::uint64_t n) { return rng_() % n; }

    // Picks one of six shapes with equal chance. Each shape has bit 63 set, which value relies on
    // to build a valid normal number.
    std::uint64_t significand() {
        switch (below(6)) {
        // A bit survives three ANDs one time in eight, so about eight of the 64 bits are set; the
        // dense shape below is the complement, with about eight clear.
        case 0: return top_bit | (rng_() & rng_() & rng_());  // sparse
        case 1: return top_bit | ~(rng_() & rng_() & rng_()); // dense
        // The shift is at most 63, so at least the top bit remains; a shift by 64 would be
        // undefined.
        case 2: return ~std::uint64_t{0} << below(64);       // ones, then zeros
        // A run of ones at the low end with a single bit flipped in it or above it. With a shift
        // of 60 and bit 1 flipped, 0xF becomes 0xD and the result is 0x800000000000000D.
        case 3: return top_bit | ((~std::uint64_t{0} >> below(64)) ^ (std::uint64_t{1} << below(63)));
        case 4: return near_power_of_two();
        default: return top_bit | rng_();
        }
    }

    // Just above or just below a power of two: products and quotients of
    // these round across powers of two.
    std::uint64_t near_power_of_two() {
        // The offset is below 2^40, and its length varies with the first shift. From a shift of 40
        // on it is 0, more than a third of the time, which gives the power of two itself or all
        // ones. Two separate shifts are needed, as their sum can reach 87 and a single shift that
        // wide is undefined.
        std::uint64_t offset = rng_() >> below(64) >> 24;
        // Offset 1 gives 0x8000000000000001, just above a power of two, or 0xFFFFFFFFFFFFFFFE,
        // just below the next.
        return below(2) ? top_bit | offset : ~offset;
    }

    // A finite value with exponent field exp, a denormal when exp is 0.
    ext80 value(std::int32_t exp, std::uint64_t sig) {
        std::uint16_t sign = below(2) ? 0x8000 : 0;
        // Shifting by at least one clears bit 63, so the result is a true denormal and not a
        // pseudo-denormal. Shifting by at most 63 keeps the leading one, so a significand with bit
        // 63 set never becomes zero.
        if (exp <= 0) return {sign, sig >> (1 + below(63))};
        // Field 0x7FFF would make an infinity or a NaN, so larger requests end at the largest
        // finite exponent. Callers can thus aim past either end of the range.
        if (exp > 0x7FFE) exp = 0x7FFE;
        return {static_cast<std::uint16_t>(sign | exp), sig};
    }

    ext80 value(std::int32_t exp) { return value(exp, significand()); }

    // 1 + below(0x7FFE) covers the fields 1 to 0x7FFE, which are those of the normal numbers.
    ext80 any_normal() { return value(static_cast<std::int32_t>(1 + below(0x7FFE))); }

    // Any 80 bits, weighted toward the encodings that need special care:
    // zeros, denormals and pseudo-denormals, infinities, NaNs of both kinds,
    // and now and then one that the hardware refuses.
    ext80 any_encoding() {
        static constexpr std::uint16_t exps[] = {0, 1, 0x7FFE, 0x7FFF, 0x3FFF};
        // Two times in three the field is one of five special ones, else it is uniform over all of
        // them; a uniform draw alone would hardly ever hit 0 or 0x7FFF.
        std::uint16_t exp = below(3) ? exps[below(5)] : static_cast<std::uint16_t>(below(0x8000));
        // One significand in eight is zero, which with field 0 is a true zero and with any other
        // field an encoding the hardware refuses. The rest have bit 63 set at this point, and the
        // next line decides whether it stays.
        std::uint64_t sig = below(8) == 0 ? 0 : below(4) == 0 ? top_bit | bits() : significand();
        // With field 0, bit 63 is cleared most of the time, leaving denormals and a few
        // pseudo-denormals. With other fields it is cleared one time in eight, which makes
        // unnormals, pseudo-infinities and pseudo-NaNs.
        if ((exp == 0 && below(8) != 0) || below(8) == 0) sig &= ~top_bit;
        return {static_cast<std::uint16_t>((below(2) ? 0x8000 : 0) | exp), sig};
    }

private:
    // The standard fixes this engine's output for a given seed. Each instance starts at the same
    // point, so adding, removing or reordering draws changes the operands of every later case that
    // uses the same instance.
    std::mt19937_64 rng_{20240607};
};

// The test parameter is the operation. googletest builds a new fixture for each test and
// parameter, so source_ starts from its seed each time and a failure does not depend on which
// tests ran before.
class Ext80Arithmetic : public ::testing::TestWithParam<op> {
protected:
    // Compares the operation with the hardware on count operand pairs from
    // pick, stopping the report after a few mismatches.
    template <typename Pick>
    void compare_with_hardware(const char* family, int count, Pick pick) {
#if CONSOLE_IO_HARDWARE_EXT80
        // Counts disagreeing pairs; at five the loop ends, so one systematic error does not flood
        // the log with up to count reports.
        int mismatches = 0;
        for (int i = 0; i < count && mismatches < 5; ++i) {
            // pick may draw as often as it likes, but must return an object that unpacks into two
            // operands, such as pair.
            auto [a, b] = pick(source_);
            ::testing::AssertionResult agree = same_outcome(compute(GetParam(), a, b),
                                                            hardware(GetParam(), a, b));
            if (!agree) {
                ++mismatches;
                ADD_FAILURE() << family << ": " << describe(GetParam(), a, b) << ": "
                              << agree.message();
            }
        }
#else
        (void)family, (void)count, (void)pick;
#endif
    }

    operand_source source_;
};

struct pair {
    ext80 a;
    ext80 b;
};

TEST_P(Ext80Arithmetic, MatchesHardwareOnWideRandomExponents) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
    compare_with_hardware("wide", 300000, [](operand_source& s) {
        // One operand in ten is a denormal. The exponents are independent and span the whole
        // range, so products and quotients often overflow or underflow, while in a sum the smaller
        // operand is mostly so far down that it only affects the rounding.
        ext80 a = s.below(10) ? s.any_normal() : s.value(0);
        ext80 b = s.below(10) ? s.any_normal() : s.value(0);
        return pair{a, b};
    });
}

// Exponents a few places apart make additions carry and subtractions
// cancel; significands one or two units apart cancel almost completely.
TEST_P(Ext80Arithmetic, MatchesHardwareOnNearbyExponents) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
    compare_with_hardware("nearby", 300000, [](operand_source& s) {
        std::int32_t exp = static_cast<std::int32_t>(0x3F00 + s.below(0x200));
        ext80 a = s.value(exp);
        // From -70 to 70, a little more than the 64 bits of a significand, so the smaller operand
        // lands at times within the larger one, at times on its rounding position and at times
        // wholly below it.
        std::int32_t delta = static_cast<std::int32_t>(s.below(141)) - 70;
        ext80 b = s.value(exp + delta);
        if (s.below(3) == 0) {
            // The subtraction wraps in unsigned arithmetic, and adding the wrapped step to a.sig
            // wraps back, so -1 works as a true step down.
            std::uint64_t step = s.below(9) - 4; // -4 to 4, wrapping
            // b takes a's exponent and keeps its own sign, so both add and sub meet cancelling
            // pairs. Setting the top bit again keeps b normal when the step leaves the range:
            // 0x8000000000000000 less 1 becomes all ones instead of an unnormal.
            b = {static_cast<std::uint16_t>((b.sign_exp & 0x8000) | biased_exp(a)),
                 (a.sig + step) | top_bit};
        }
        return pair{a, b};
    });
}

// Results close to the ends of the range: overflow, rounding into it, tiny
// results, denormals and their rounding up to the smallest normal.
TEST_P(Ext80Arithmetic, MatchesHardwareNearTheEndsOfTheRange) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
    op o = GetParam();
    compare_with_hardware("range ends", 300000, [o](operand_source& s) {
        bool high = s.below(3) == 0;
        // The exponent field wanted for the result, 0x7FFC to 0x8000 at the high end and -80 to 9
        // at the low end. Targets of 0 and less mean denormal results, and the lowest ones lie
        // below the smallest denormal, so they round to zero or to that denormal.
        std::int32_t target = high ? 0x7FFE + static_cast<std::int32_t>(s.below(5)) - 2
                                   : static_cast<std::int32_t>(s.below(90)) - 80;
        auto sig = [&s] { return s.below(2) ? s.near_power_of_two() : s.significand(); };
        if (o == op::add || o == op::sub) {
            // A sum has about the exponent of its larger operand, so here the operands themselves
            // are placed near the end of the range, at most three places apart. value turns fields
            // that fall to 0 or below into denormals and holds those above 0x7FFE there.
            std::int32_t exp = high ? target : static_cast<std::int32_t>(s.below(70));
            return pair{s.value(exp, sig()),
                        s.value(exp - static_cast<std::int32_t>(s.below(4)), sig())};
        }
        // Pick a's exponent among those that leave b's in range.
        std::int32_t low = o == op::mul ? target + ext80_bias - 0x7FFE : target - ext80_bias + 1;
        if (low < 1) low = 1;
        // A product's field is about a + b - bias and a quotient's a - b + bias. Requiring b's
        // field to lie in 1 to 0x7FFE gives the limits for a: for a product with target 1 they are
        // -16382 and 16383, which the clamps turn into 1 and 16383. For the targets drawn above,
        // low stays below high_a, so below gets a positive argument.
        std::int32_t high_a = o == op::mul ? target + ext80_bias - 1 : target - ext80_bias + 0x7FFE;
        if (high_a > 0x7FFE) high_a = 0x7FFE;
        std::int32_t exp_a = low + static_cast<std::int32_t>(s.below(static_cast<std::uint64_t>(high_a - low + 1)));
        // The same equations solved for b. The significands can still move the result's exponent
        // by one, which is why the targets cover a few places on both sides of each limit.
        std::int32_t exp_b = o == op::mul ? target - exp_a + ext80_bias : exp_a - target + ext80_bias;
        if (s.below(16) == 0) exp_b = 0; // now and then a denormal operand
        return pair{s.value(exp_a, sig()), s.value(exp_b, sig())};
    });
}

// Invalid operations, NaN selection and pseudo-denormals meet here in combinations that the table
// does not list, with their flags compared as well.
TEST_P(Ext80Arithmetic, MatchesHardwareOnAnyEncoding) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
    compare_with_hardware("any encoding", 300000,
                          [](operand_source& s) { return pair{s.any_encoding(), s.any_encoding()}; });
}

// The returned name becomes part of the test's name, so op_name has to give a distinct string of
// letters, digits or underscores for each operation listed.
INSTANTIATE_TEST_SUITE_P(Ops, Ext80Arithmetic, ::testing::Values(op::add, op::sub, op::mul, op::div),
                         [](const ::testing::TestParamInfo<op>& info) { return op_name(info.param); });

// The hand-worked tables are only as good as the hand that worked them; on
// the hardware they are checked against its own results.
TEST(Ext80Hardware, EdgeTableAgreesWithHardware) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
#if CONSOLE_IO_HARDWARE_EXT80
    // The hardware takes the place of the software result, so in a failure message "got" is the
    // processor's answer and "want" the table's.
    for (const edge_case& c : edge_cases)
        EXPECT_TRUE(same_outcome(hardware(c.o, c.a, c.b), {c.want, c.flags})) << c.name;
#endif
}

TEST(Ext80Hardware, NarrowEdgeTableAgreesWithHardware) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
#if CONSOLE_IO_HARDWARE_EXT80
    for (const narrow_case& c : narrow_cases) {
        narrowed hw = hardware_narrow(c.a);
        EXPECT_TRUE(same_float(hw.bits, c.want) && hw.flags == c.flags)
            << c.name << ": hardware gives " << std::hex << hw.bits << " " << flag_names(hw.flags);
    }
#endif
}

TEST(Ext80Hardware, NarrowMatchesHardwareOnRandomValues) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
#if CONSOLE_IO_HARDWARE_EXT80
    // A separate instance and so a separate run of the sequence, which starts from the same seed
    // as the fixture's.
    operand_source s;
    int mismatches = 0;
    for (int i = 0; i < 1000000 && mismatches < 5; ++i) {
        ext80 a;
        switch (s.below(4)) {
        case 0: a = s.any_encoding(); break;
        case 1: a = s.any_normal(); break;
        default: {
            // Around the float's range, its denormals included, with the
            // bits below the float's last place often a tie or next to one.
            std::int32_t exp = ext80_bias - 155 + static_cast<std::int32_t>(s.below(290));
            a = s.value(exp);
            if (s.below(2)) {
                // The float's last place lies 40 bits up, more for its
                // denormals; put a half there, give or take one unit.
                std::int32_t float_exp = exp - ext80_bias + 127;
                // Below the normal floats the last place stays at 2^-149 while the value shrinks,
                // so one more bit is dropped for each step down. At 2^-130 float_exp is -3 and 44
                // bits go. The limit of 63 keeps the shifts defined for values below the smallest
                // denormal.
                std::int32_t shift = float_exp >= 1 ? 40 : std::min(40 + 1 - float_exp, 63);
                // The middle one of three patterns is an exact tie; with 40 dropped bits they are
                // 0x7FFFFFFFFF, 0x8000000000 and 0x8000000001.
                std::uint64_t low = (std::uint64_t{1} << (shift - 1)) + s.below(3) - 1;
                // The double shift clears the bits that will be dropped, so the tie pattern
                // replaces them and the kept bits stay random, with odd and even last places both
                // occurring.
                a.sig = (a.sig >> shift << shift | low) | top_bit;
            }
        }
        }
        fp_status status;
        std::uint32_t got = std::bit_cast<std::uint32_t>(narrow(a, status));
        narrowed want = hardware_narrow(a);
        if (!same_float(got, want.bits) || status.raised != want.flags) {
            ++mismatches;
            ADD_FAILURE() << "narrow(" << show(a) << "): got " << std::hex << got << " "
                          << flag_names(status.raised) << ", hardware " << want.bits << " "
                          << flag_names(want.flags);
        }
    }
#endif
}

// The comparisons on any encoding, pseudo-denormals and the refused ones
// included, against the hardware's own.
TEST(Ext80Hardware, ComparisonsMatchHardwareOnAnyEncoding) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
#if CONSOLE_IO_HARDWARE_EXT80
    // Encodings that a comparison of raw fields would misjudge: pseudo-denormals beside the
    // smallest normal, refused encodings and both zeros. Each is compared with each, itself
    // included, since order and unorderedness have to hold both ways round.
    constexpr ext80 edge_table_operands[] = {
        {0x0000, 0xC000000000000000}, {0x0001, 0x8000000000000000}, {0x0000, 0x8000000000000000},
        {0x8000, 0x8000000000000000}, {0x3FFF, 0x4000000000000000}, {0x1234, 0}, {0x7FFF, 0},
        {0x7FFF, 0x4000000000000001}, {0x0000, 0x7FFFFFFFFFFFFFFF}, ext80_zero, minus_zero,
    };
    operand_source s;
    int mismatches = 0;
    // Only the truth values are compared. The flags that the processor raises for unordered
    // operands are neither cleared nor read here.
    auto check = [&](ext80 a, ext80 b) {
        hw_a = to_hardware(a);
        hw_b = to_hardware(b);
        bool hw_less = hw_a < hw_b;
        bool hw_less_equal = hw_a <= hw_b;
        bool hw_equal = hw_a == hw_b;
        if (less(a, b) != hw_less || less_equal(a, b) != hw_less_equal || equal(a, b) != hw_equal) {
            ++mismatches;
            ADD_FAILURE() << show(a) << " against " << show(b) << ": hardware gives <" << hw_less
                          << " <=" << hw_less_equal << " ==" << hw_equal;
        }
    };
    // This loop runs to its end whatever it finds, but its mismatches count toward the limit of
    // the random loop below.
    for (ext80 a : edge_table_operands)
        for (ext80 b : edge_table_operands) check(a, b);
    for (int i = 0; i < 1000000 && mismatches < 5; ++i) {
        ext80 a = s.any_encoding();
        // Often one nearby, so that order and equality are both in play.
        ext80 b = s.below(2) ? s.any_encoding() : ext80{a.sign_exp, a.sig + s.below(3) - 1};
        // Flips the lowest exponent bit and the leading significand bit together. This sets a
        // denormal {0, x} against the normal {1, top_bit | x}, the border where the exponent field
        // changes but the scale does not, and a pseudo-denormal against a refused encoding.
        if (s.below(4) == 0) b = {static_cast<std::uint16_t>(a.sign_exp ^ 1), a.sig ^ top_bit};
        check(a, b);
    }
#endif
}

TEST(Ext80Hardware, WidenMatchesHardwareForFloatsAndDoubles) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
#if CONSOLE_IO_HARDWARE_EXT80
    operand_source s;
    for (int i = 0; i < 1000000; ++i) {
        // Every exponent field, including the denormals' and the NaNs', is
        // equally likely.
        std::uint64_t bits = s.bits();
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        double d = std::bit_cast<double>(bits);
        // Clearing the exponent field leaves sign and fraction, and so a denormal or a zero.
        // Uniform bits alone would give one only once in 256 floats and once in 2048 doubles.
        if (s.below(4) == 0) {
            f = std::bit_cast<float>(static_cast<std::uint32_t>(bits) & 0x807FFFFFu);
            d = std::bit_cast<double>(bits & 0x800FFFFFFFFFFFFFu);
        }
        // ASSERT ends the test at the first mismatch, so this loop needs no counter; the input's
        // bits are printed because its decimal value would not identify a NaN.
        ASSERT_EQ(widen(f), hardware_widen(f)) << std::hex << std::bit_cast<std::uint32_t>(f);
        ASSERT_EQ(widen(d), hardware_widen(d)) << std::hex << std::bit_cast<std::uint64_t>(d);
    }
#endif
}

TEST(Ext80Hardware, FromIntegerMatchesHardware) {
    SKIP_WITHOUT_HARDWARE_FORMAT();
#if CONSOLE_IO_HARDWARE_EXT80
    operand_source s;
    for (int i = 0; i < 1000000; ++i) {
        // A shift of 0 to 63 makes short and long integers equally common, so the normalising
        // shift takes all its lengths. Unshifted values with the top bit set turn negative when
        // converted to int64_t.
        std::uint64_t bits = s.bits() >> s.below(64);
        auto v = static_cast<std::int64_t>(bits);
        if (s.below(2)) v = -v;
        ASSERT_EQ(from_integer(v), hardware_from_integer(v)) << v;
        ASSERT_EQ(from_unsigned(bits), hardware_from_unsigned(bits)) << bits;
    }
    // Random draws would practically never hit the two extremes, so they are checked by name.
    ASSERT_EQ(from_integer(INT64_MIN), hardware_from_integer(INT64_MIN));
    ASSERT_EQ(from_unsigned(UINT64_MAX), hardware_from_unsigned(UINT64_MAX));
#endif
}

} // namespace
} // namespace console_io
