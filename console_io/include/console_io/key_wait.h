// SPDX-License-Identifier: MIT
// The key wait: what one wait gives (key_press), where a console's key
// wait reads (key_source), and wait_for_key() and getch(), the standard
// console's key wait for code that has no console at hand. The standard console's key source reads one unechoed key,
// straight from standard input past the input stream's buffer, and leaves
// the terminal as it was.
#pragma once

#include <cstdint>

namespace console_io {

// What one key wait gave: the key's character code, 0 to 255, or, when
// standard input could not be read, code 0 and the system's error code.
struct key_press {
    std::int16_t code = 0;
    int error = 0;
};

// Where a console's key wait reads: the standard console's reads the
// platform's keyboard or standard input; a test or a fuzz target gives its
// own, with whatever state its run needs.
//
// The standard console's waits for one key. At a terminal it reads without
// echo and without waiting for Enter; Ctrl-C is an ordinary key (3), Enter
// gives 13, a key that sends an escape sequence of its own (a cursor or
// function key) gives 0, and a key that sends a character of several bytes
// (UTF-8) is read whole and gives the code of its first byte. With standard
// input redirected it returns the next byte that the input stream has not
// taken in, or 0 when the input is used up. It flushes nothing.
class key_source {
public:
    virtual ~key_source() = default;
    virtual key_press wait() noexcept = 0;
};

// The standard console's key wait, as standard_console().wait_key() gives
// it: the code, or the reason the key could not be read.
key_press wait_for_key() noexcept;

// The standard console's key wait as a bare code, for code written to the
// classic single-key read. A key read that failed gives 0, as a key
// without a code of its own does; the console's wait_key() and
// finish_with_key() tell the two apart.
std::int16_t getch() noexcept;

} // namespace console_io
