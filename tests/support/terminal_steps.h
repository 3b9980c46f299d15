// SPDX-License-Identifier: MIT
// Steps of a test that types at a program on a terminal of its own: waiting
// for the program to reach its key wait, and ending it with a key.
#pragma once

#include "support/pty_run.h"

#include <chrono>
#include <string>
#include <string_view>

namespace console_io::testing {

// Long enough for a loaded machine; only a failing test waits this long.
constexpr std::chrono::milliseconds patience = std::chrono::seconds(10);

// Waits until the program has entered its key wait: the terminal has left
// line mode. A key typed before that would be taken into a line and echoed.
// Fails the test, naming `who`, when that does not happen within patience.
void await_key_wait(pty_run& tty, std::string_view who);

// Once the program shows `screen`: types `key` at its key wait and expects
// it to end with `status`, the key's code, and the screen to show nothing
// more, the key not echoed.
void expect_ended_by_key(pty_run& tty, std::string_view who, std::string_view key,
                         const std::string& screen, int status);

} // namespace console_io::testing
