// The key wait: getch() reads one unechoed key, straight from standard
// input past the input stream's buffer, and leaves the terminal as it was.
#pragma once

#include <cstdint>

namespace console_io {

// Waits for one key and returns its character code, 0 to 255. At a terminal
// it reads without echo and without waiting for Enter; Ctrl-C is an ordinary
// key (3), Enter gives 13, and a key that sends an escape sequence of its
// own (a cursor or function key) gives 0. With standard input redirected it
// returns the next byte that the input stream has not taken in, or 0 when
// the input is used up. Flushes nothing.
std::int16_t getch() noexcept;

} // namespace console_io
