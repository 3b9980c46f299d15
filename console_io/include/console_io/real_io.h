// SPDX-License-Identifier: MIT
// Reals on the streams: single-precision values read through an 80-bit
// extended type computed in software, so that every platform gives the
// same bits, and printed by the Real rule (fixed notation from 0.0001 up to
// 10^7, scientific otherwise, six places, trailing zeros dropped). What the
// hardware would trap, a number too long to form or an infinity or NaN to
// print, ends the program with the floating-point fault report.
#pragma once

#include "console_io/in_stream.h"
#include "console_io/out_stream.h"

namespace console_io {

// Reads a Real; the variable changes only when the read succeeds. A digit
// string too long for the extended range ends the program with the
// floating-point fault report.
in_stream& operator>>(in_stream& in, float& value) noexcept;

// Writes the text of a Real as one insertion. An infinity or a NaN has no
// text and ends the program with the floating-point fault report.
out_stream& operator<<(out_stream& out, float value) noexcept;

} // namespace console_io
