// SPDX-License-Identifier: MIT
// The console under the Windows key wait: its input mode for one key.
#pragma once

#include <windows.h>

namespace console_io::platform {

// While one of these lives, a console on standard input hands over each key
// as a key event: no line input, no echo, and Ctrl-C an ordinary key rather
// than an interrupt. Its end puts the console's mode back exactly as it
// was, and so does a Ctrl-Break or the console's closing meanwhile, before
// the process ends by it as it would have. When standard input is not a
// console, nothing changes and active() is false.
class console_key_mode {
public:
    console_key_mode() noexcept;
    ~console_key_mode();
    console_key_mode(const console_key_mode&) = delete;
    console_key_mode& operator=(const console_key_mode&) = delete;

    bool active() const noexcept { return active_; }
    HANDLE input() const noexcept { return input_; }

private:
    HANDLE input_;
    bool active_ = false;
};

} // namespace console_io::platform
