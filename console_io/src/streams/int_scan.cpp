// SPDX-License-Identifier: MIT
// Reading an Integer from the input stream, operator>>: an optionally
// signed Integer whose base is detected from its start, 0x or 0X for
// hexadecimal, a 0 followed by an octal digit for octal, decimal otherwise.
// Digits accumulate in 32-bit two's complement, wrapping, and the low 16
// bits are stored.
#include "console_io/in_stream.h"
#include "streams/read_driver.h"

#include <cassert>
#include <cstdint>

namespace console_io {
namespace {

// The value of c as a digit of the base, or -1 when it is none; requires a
// base of 8, 10 or 16.
int digit_value(int c, unsigned base) {
    assert(base == 8 || base == 10 || base == 16);
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < static_cast<int>(base) ? d : -1;
}

// The Integer's own rules on a cursor whose read has begun; the read
// driver does the rest. Always inlined into the driver, so that the cursor
// stays in registers.
[[gnu::always_inline]] inline scan_outcome scan_integer_text(scan_cursor& in, std::int16_t& value) {
    // Step 1: the sign, which must be followed directly by the number.
    int c = in.peek();
    bool negative = c == '-';
    if (c == '+' || c == '-') c = in.take();

    // Step 2: the base, from how the number begins.
    unsigned base = 10;
    if (c == '0') {
        c = in.take();
        if (c == 'x' || c == 'X') {
            c = in.take();
            if (digit_value(c, 16) < 0) return scan_outcome::expected_hex_digit;
            base = 16;
        } else if (c >= '0' && c <= '7') {
            base = 8;
        } else {
            // A lone 0 is the whole number; what follows stays for the next read.
            value = 0;
            return scan_outcome::ok;
        }
    } else if (!is_decimal_digit(c)) {
        return scan_outcome::expected_digit;
    }

    // Step 3: the digits, in 32-bit arithmetic that wraps without notice.
    std::uint32_t v = 0;
    for (int d; (d = digit_value(c, base)) >= 0; c = in.take()) {
        v = v * base + static_cast<std::uint32_t>(d);
    }

    // Step 4: the sign, then the low 16 bits, modulo 65536.
    if (negative) v = 0u - v;
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    return scan_outcome::ok;
}

} // namespace

in_stream& in_stream::operator>>(std::int16_t& value) noexcept {
    return read_number<std::int16_t, scan_integer_text>(*this, value);
}

} // namespace console_io
