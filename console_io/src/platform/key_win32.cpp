// SPDX-License-Identifier: MIT
// The Windows key read. At a console, keys come as key events: each press
// of a key that is more than a modifier ends the wait with its character
// code, or 0 when it has none (a cursor or function key). Redirected input
// is taken a byte at a time, as it is.
#include "platform/console_win32.h"
#include "platform/error_win32.h"
#include "platform/platform.h"
#include "platform/retry.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <windows.h>

namespace console_io::platform {
namespace {

template <std::size_t n>
bool is_one_of(WORD key, const WORD (&keys)[n]) {
    return std::find(keys, keys + n, key) != keys + n;
}

// Keys that only change what another key means, or lock such a change.
constexpr WORD modifiers[] = {VK_SHIFT,    VK_LSHIFT,  VK_RSHIFT,  VK_CONTROL, VK_LCONTROL,
                              VK_RCONTROL, VK_MENU,    VK_LMENU,   VK_RMENU,   VK_LWIN,
                              VK_RWIN,     VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};

// The keypad's digits when Num Lock is off; the separate cursor keys send
// the same codes, marked as enhanced.
constexpr WORD keypad_without_num_lock[] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                            VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};

bool is_keypad_digit(const KEY_EVENT_RECORD& key) {
    WORD k = key.wVirtualKeyCode;
    if (k >= VK_NUMPAD0 && k <= VK_NUMPAD9) return true;
    return (key.dwControlKeyState & ENHANCED_KEY) == 0 && is_one_of(k, keypad_without_num_lock);
}

constexpr DWORD alt_keys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD ctrl_keys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// The code that a key event ends the wait with, or -1 for an event that
// does not end it.
int code_of(const KEY_EVENT_RECORD& key) {
    auto code = static_cast<unsigned char>(key.uChar.AsciiChar);
    // A character typed as Alt and digits on the keypad comes with the
    // release of Alt, the one release that counts.
    if (!key.bKeyDown) return key.wVirtualKeyCode == VK_MENU && code != 0 ? code : -1;
    if (is_one_of(key.wVirtualKeyCode, modifiers)) return -1;
    // Alt with a key has no code of its own, as on a terminal, where it
    // sends an escape first. Alt with Ctrl is AltGr, which types
    // characters; Alt with keypad digits is composing one.
    if ((key.dwControlKeyState & alt_keys) != 0 && (key.dwControlKeyState & ctrl_keys) == 0) {
        return is_keypad_digit(key) ? -1 : 0;
    }
    return code;
}

key_press read_console_key(HANDLE input) {
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        // The console is gone or broken: no key will come, and the failure
        // is told as a failed read of redirected input is.
        if (!::ReadConsoleInputA(input, &record, 1, &got)) {
            DWORD code = ::GetLastError();
            return {0, code != 0 ? errno_of(code) : EIO};
        }
        if (got != 1 || record.EventType != KEY_EVENT) continue;
        int code = code_of(record.Event.KeyEvent);
        if (code >= 0) return {static_cast<std::int16_t>(code), 0};
    }
}

// The next byte of redirected standard input, past the input stream's
// block, read as the stream reads it: the end of the input or a closed
// pipe give 0, as for a key without a code, and a failed read its error.
key_press read_input_byte() {
    char byte = 0;
    io_result r = retry_interrupted([&] { return standard_input().read(&byte, 1); });
    if (r.count == 1) return {static_cast<unsigned char>(byte), 0};
    return {0, r.error};
}

} // namespace

key_press read_key() noexcept {
    console_key_mode mode;
    return mode.active() ? read_console_key(mode.input()) : read_input_byte();
}

} // namespace console_io::platform
