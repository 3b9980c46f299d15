// SPDX-License-Identifier: MIT
// Reading an Integer from the input stream, once the read has passed the
// failed-stream check, the flush of the tied stream and the whitespace
// (scan_cursor::begin_read); in_stream's operator>> is the whole read.
#pragma once

#include "console_io/in_stream.h"
#include "streams/read_driver.h"

#include <cstdint>

namespace console_io {

// Reads an optionally signed Integer whose base is detected from its start:
// 0x or 0X for hexadecimal, a 0 followed by an octal digit for octal,
// decimal otherwise. Digits accumulate in 32-bit two's complement, wrapping,
// and the low 16 bits are stored. The value is written only on success.
scan_result scan_integer(in_stream& in, std::int16_t& value);

} // namespace console_io
