// SPDX-License-Identifier: MIT
// Holds the software extended type against the hardware it stands for:
// on x86-64 `long double` is the 80-bit extended format, computed by the
// x87 unit. Every 20 bytes of input are two operands of 10 bytes each, in
// the format's memory layout (64-bit significand, then sign and exponent),
// any encoding included. For each pair, add, sub, mul and div, narrowing to
// single precision, the comparisons, and the exact conversions into the
// format must agree with the hardware bit for bit, exceptions raised
// included, NaN results too: which NaN comes back, its sign and its payload.
#include "fuzz_support.h"

#include "ext80/ext80.h"
#include "support/hardware_ext80.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(__x86_64__) || LDBL_MANT_DIG != 64
#error "fuzz_ext80 needs the x87 extended long double of x86-64"
#endif

namespace {

using namespace console_io;

constexpr std::size_t operand_size = 10;

using testing::clear_hardware_flags;
using testing::from_hardware;
using testing::hardware_flags;
using testing::to_hardware;

constexpr unsigned compared_exceptions = testing::hardware_exception_bits;

ext80 to_ext80(const std::uint8_t* bytes) {
    ext80 a;
    std::memcpy(&a.sig, bytes, 8);
    std::memcpy(&a.sign_exp, bytes + 8, 2);
    return a;
}

enum class operation { add, sub, mul, div };

long double hardware(operation op, long double a, long double b, unsigned& raised) {
    volatile long double x = a;
    volatile long double y = b;
    volatile long double r;
    clear_hardware_flags();
    switch (op) {
    case operation::add: r = x + y; break;
    case operation::sub: r = x - y; break;
    case operation::mul: r = x * y; break;
    case operation::div: r = x / y; break;
    }
    raised = hardware_flags();
    return r;
}

ext80 software(operation op, ext80 a, ext80 b, unsigned& raised) {
    fp_status status;
    ext80 r{};
    switch (op) {
    case operation::add: r = add(a, b, status); break;
    case operation::sub: r = sub(a, b, status); break;
    case operation::mul: r = mul(a, b, status); break;
    case operation::div: r = div(a, b, status); break;
    }
    raised = status.raised & compared_exceptions;
    return r;
}

void check_operation(operation op, ext80 a, ext80 b) {
    unsigned soft_raised = 0;
    unsigned hard_raised = 0;
    ext80 soft = software(op, a, b, soft_raised);
    long double hard = hardware(op, to_hardware(a), to_hardware(b), hard_raised);
    FUZZ_CHECK(soft_raised == hard_raised);
    FUZZ_CHECK(soft == from_hardware(hard));
}

void check_narrow(ext80 a) {
    fp_status status;
    float soft = narrow(a, status);
    volatile long double x = to_hardware(a);
    volatile float hard;
    clear_hardware_flags();
    hard = static_cast<float>(x);
    unsigned hard_raised = hardware_flags();
    FUZZ_CHECK((status.raised & compared_exceptions) == hard_raised);
    float h = hard;
    FUZZ_CHECK(std::bit_cast<std::uint32_t>(soft) == std::bit_cast<std::uint32_t>(h));
    if (!std::isnan(h)) {
        // Clamping changes only what narrowing turns into an infinity.
        float clamped = narrow_clamped(a);
        float expected = std::isinf(h) ? std::copysign(FLT_MAX, h) : h;
        FUZZ_CHECK(std::bit_cast<std::uint32_t>(clamped) == std::bit_cast<std::uint32_t>(expected));
    }
}

// Encodings that the library's values can take: the integer bit set
// exactly when the exponent is not 0. The integer part is asked only about
// those; the arithmetic and the comparisons take any encoding.
bool is_canonical(ext80 a) { return (biased_exp(a) != 0) == ((a.sig >> 63) != 0); }

void check_comparisons(ext80 a, ext80 b) {
    volatile long double x = to_hardware(a);
    volatile long double y = to_hardware(b);
    FUZZ_CHECK(less(a, b) == (x < y));
    FUZZ_CHECK(less_equal(a, b) == (x <= y));
    FUZZ_CHECK(equal(a, b) == (x == y));
    if (!is_canonical(a) || !is_canonical(b)) return;
    long double v = x;
    if (!std::isnan(v) && v >= 0 && v < 0x1p64L) {
        FUZZ_CHECK(truncate_to_unsigned(a) == static_cast<std::uint64_t>(v));
    }
}

// Every float, double and 64-bit integer widens exactly.
void check_widening(const std::uint8_t* bytes) {
    float f;
    double d;
    std::int64_t i;
    std::memcpy(&f, bytes, sizeof f);
    std::memcpy(&d, bytes, sizeof d);
    std::memcpy(&i, bytes, sizeof i);
    volatile float vf = f;
    volatile double vd = d;
    volatile std::int64_t vi = i;
    long double hf = vf;
    long double hd = vd;
    long double hi = vi;
    FUZZ_CHECK(widen(f) == from_hardware(hf));
    FUZZ_CHECK(widen(d) == from_hardware(hd));
    FUZZ_CHECK(from_integer(i) == from_hardware(hi));
    auto u = static_cast<std::uint64_t>(i);
    FUZZ_CHECK(from_unsigned(u) == from_hardware(static_cast<long double>(u)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 2 * operand_size <= size; i += 2 * operand_size) {
        ext80 a = to_ext80(data + i);
        ext80 b = to_ext80(data + i + operand_size);
        for (operation op : {operation::add, operation::sub, operation::mul, operation::div}) {
            check_operation(op, a, b);
            check_operation(op, b, a);
        }
        check_narrow(a);
        check_narrow(b);
        check_comparisons(a, b);
        check_widening(data + i);
    }
    return 0;
}
