// SPDX-License-Identifier: MIT
#include "reals/fp_fault.h"

#include "console_io/console.h"
#include "platform/platform.h"

#include <bit>
#include <cassert>
#include <initializer_list>

namespace console_io {
namespace {

// The names by bit position of the exception, from invalid operation (bit 0)
// to stack fault (bit 6).
constexpr const char* exception_names[] = {
    "Domain",   // invalid operation
    "Denormal", // denormal operand
    "Divide by 0",
    "Overflow",
    "Underflow",
    "Partial loss of precision", // inexact result
    "Stack fault",
};

} // namespace

const char* fp_exception_name(fp_exception e) {
    // Exactly one exception, one of the seven bits 0 to 6.
    assert(std::has_single_bit(static_cast<unsigned>(e)) && e <= fp_stack_fault);
    return exception_names[std::countr_zero(static_cast<unsigned>(e))];
}

// Standard error is not the output stream: it is written directly and
// unbuffered, its lines ending as every other message the library writes
// there. The report goes out in one write, so that nothing can come between
// its two lines.
void raise_fp_fault(fp_exception e) {
    write_line({platform::standard_error(), platform::standard_line_end()},
               message() << "Floating point error: " << fp_exception_name(e)
                         << ".\nAbnormal program termination");
    // No flush, no destructors: text still buffered in the output stream is
    // never written, as after a trap.
    platform::terminate_now(3);
}

void check_trapped(const fp_status& status) {
    unsigned trapped = status.raised & trapped_exceptions;
    if (trapped == 0) return;
    for (fp_exception e : {fp_invalid, fp_divide_by_zero, fp_overflow}) {
        if ((trapped & e) != 0) raise_fp_fault(e);
    }
}

} // namespace console_io
