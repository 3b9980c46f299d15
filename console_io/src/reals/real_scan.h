// SPDX-License-Identifier: MIT
// Reading a Real from the input stream: its syntax and the folding of its
// digits. The runs of digits are measured in digit_run.h, the value is
// chosen in real_value.h, and the scaling by the power of ten is in
// decimal_scale.h.
#pragma once

#include "console_io/in_stream.h"
#include "streams/read_driver.h"

namespace console_io {

// Reads an optionally signed decimal Real: digits with an optional point
// (at least one digit before or after it), then an optional exponent (e or
// E, an optional sign, at least one digit). The digits are folded into an
// extended-precision value, scaled by the power of ten, negated for a minus
// sign and narrowed to single precision, values beyond its range clamped to
// the largest finite one. The value is written only on success. A digit
// string too long for the extended range raises the "Overflow" fault and
// ends the program.
scan_result scan_real(in_stream& in, float& value);

} // namespace console_io
