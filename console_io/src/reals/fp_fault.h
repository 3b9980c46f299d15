// SPDX-License-Identifier: MIT
// The floating-point fault: a trapped exception ends the program at once
// with a report on standard error and exit status 3, without flushing the
// output stream, so text still in its buffer is never written.
#pragma once

#include "ext80/ext80.h"

namespace console_io {

// The exceptions that end a program; underflow, inexact results and
// denormal operands only ever round.
inline constexpr unsigned trapped_exceptions = fp_invalid | fp_divide_by_zero | fp_overflow;

// The name the report gives an exception ("Domain", "Overflow", ...).
const char* fp_exception_name(fp_exception e);

// Writes "Floating point error: NAME.\n" and "Abnormal program termination"
// with a line end to standard error and ends the process with status 3.
[[noreturn]] void raise_fp_fault(fp_exception e);

// Raises the fault for the first trapped exception in status, if any, in
// the order invalid, divide by zero, overflow.
void check_trapped(const fp_status& status);

} // namespace console_io
