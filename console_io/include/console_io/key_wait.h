// SPDX-License-Identifier: MIT
// The key wait: wait_for_key() and getch() read one unechoed key, straight
// from standard input past the input stream's buffer, and leave the
// terminal as it was.
#pragma once

#include <cstdint>

namespace console_io {

// What one key wait gave: the key's character code, 0 to 255, or, when
// standard input could not be read, code 0 and the system's error code.
struct key_press {
    std::int16_t code = 0;
    int error = 0;
};

// Waits for one key. At a terminal it reads without echo and without
// waiting for Enter; Ctrl-C is an ordinary key (3), Enter gives 13, a key
// that sends an escape sequence of its own (a cursor or function key) gives
// 0, and a key that sends a character of several bytes (UTF-8) is read
// whole and gives the code of its first byte. With standard input
// redirected it returns the next byte that the input stream has not taken
// in, or 0 when the input is used up. Flushes nothing.
key_press wait_for_key() noexcept;

// The code of wait_for_key(), 0 when the read failed.
std::int16_t getch() noexcept;

} // namespace console_io
