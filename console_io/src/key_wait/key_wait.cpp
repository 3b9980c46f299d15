// SPDX-License-Identifier: MIT
#include "console_io/key_wait.h"

#include "platform/platform.h"

namespace console_io {

key_press wait_for_key() noexcept {
    int c = platform::read_key();
    if (c < 0) return {0, -c};
    return {static_cast<std::int16_t>(c), 0};
}

// Drops the error, so a failed read gives 0, just like a key without a code; wait_for_key tells
// them apart.
std::int16_t getch() noexcept { return wait_for_key().code; }

} // namespace console_io
