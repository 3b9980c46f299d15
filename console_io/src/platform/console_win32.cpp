// SPDX-License-Identifier: MIT
// The console's input mode for the key wait, and the control handler that
// keeps a program ended meanwhile from leaving the console without line
// input or echo.
#include "platform/console_win32.h"

namespace console_io::platform {
namespace {

// Written before the handler is installed and only read while it is, so
// the handler, which runs on a thread of its own, sees the whole of it. The
// key wait is never re-entered: a program has one thread of its own.
HANDLE saved_input;
DWORD saved_mode;

// Ctrl-Break, the console's closing, a log-off or a shut-down: the mode is
// put back, and FALSE lets the next handler, in the end the system's, do
// what it would have done without us. Ctrl-C does not come here, since the
// key mode reads it as a key.
BOOL WINAPI restore_on_event(DWORD) {
    ::SetConsoleMode(saved_input, saved_mode);
    return FALSE;
}

// A key at a time, each as a key event: the cursor and function keys too,
// not as escape sequences.
DWORD key_mode_of(DWORD mode) {
    return mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                      ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

} // namespace

console_key_mode::console_key_mode() noexcept : input_(::GetStdHandle(STD_INPUT_HANDLE)) {
    DWORD mode = 0;
    if (!::GetConsoleMode(input_, &mode)) return; // Not a console.
    saved_input = input_;
    saved_mode = mode;
    // The handler comes first, so that no moment passes in key mode without
    // it; one that runs before the change restores what is there. Adding it
    // fails only when memory runs out, and the key is read all the same.
    ::SetConsoleCtrlHandler(restore_on_event, TRUE);
    if (!::SetConsoleMode(input_, key_mode_of(mode))) {
        ::SetConsoleCtrlHandler(restore_on_event, FALSE);
        return;
    }
    active_ = true;
}

console_key_mode::~console_key_mode() {
    if (!active_) return;
    // The console first: an event between the two steps only restores the
    // same mode once more.
    ::SetConsoleMode(input_, saved_mode);
    ::SetConsoleCtrlHandler(restore_on_event, FALSE);
}

} // namespace console_io::platform
