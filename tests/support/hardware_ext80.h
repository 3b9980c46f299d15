// SPDX-License-Identifier: MIT
// The bridge from the software extended type to the processor's own 80-bit
// format, for the checks that compare the two operation by operation. On
// x86 `long double` is that format: it holds the same ten bytes, the
// significand and then the sign and exponent, so values convert both ways
// bit for bit, and the x87 status word keeps each exception at the bit
// where fp_status raises it. Elsewhere CONSOLE_IO_HARDWARE_EXT80 is 0 and
// there is no bridge.
#pragma once

#include "ext80/ext80.h"

#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    LDBL_MANT_DIG == 64
#define CONSOLE_IO_HARDWARE_EXT80 1
#else
#define CONSOLE_IO_HARDWARE_EXT80 0
#endif

#if CONSOLE_IO_HARDWARE_EXT80
namespace console_io::testing {

inline long double to_hardware(ext80 a) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &a.sig, 8);
    std::memcpy(bytes + 8, &a.sign_exp, 2);
    long double x;
    std::memcpy(&x, bytes, sizeof x);
    return x;
}

inline ext80 from_hardware(long double x) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &x, sizeof x);
    ext80 a;
    std::memcpy(&a.sig, bytes, 8);
    std::memcpy(&a.sign_exp, bytes + 8, 2);
    return a;
}

// The exceptions that the hardware and fp_status share: invalid, denormal,
// divide by zero, overflow, underflow and inexact.
constexpr unsigned hardware_exception_bits = 0x3F;

// Clears the exceptions of the x87 unit, and those of the SSE unit, which
// <cfenv> also reads. The operands of a compared operation go through
// volatile objects, and these steps are volatile asm with a memory
// clobber, so the compiler cannot move the arithmetic outside them.
inline void clear_hardware_flags() {
    std::feclearexcept(FE_ALL_EXCEPT);
    // <cfenv> leaves the denormal-operand flag alone; this clears it too.
    __asm__ volatile("fnclex" ::: "memory");
}

// The exceptions raised since clear_hardware_flags(), as fp_status bits.
inline unsigned hardware_flags() {
    int raised = std::fetestexcept(FE_ALL_EXCEPT);
    unsigned flags = 0;
    if (raised & FE_INVALID) flags |= fp_invalid;
    if (raised & FE_DIVBYZERO) flags |= fp_divide_by_zero;
    if (raised & FE_OVERFLOW) flags |= fp_overflow;
    if (raised & FE_UNDERFLOW) flags |= fp_underflow;
    if (raised & FE_INEXACT) flags |= fp_inexact;
    // <cfenv> has no name for the denormal-operand flag; the status word
    // has them all.
    std::uint16_t status;
    __asm__ volatile("fnstsw %0" : "=m"(status) : : "memory");
    return flags | (status & hardware_exception_bits);
}

} // namespace console_io::testing
#endif
