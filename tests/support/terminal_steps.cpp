// SPDX-License-Identifier: MIT
#include "support/terminal_steps.h"

#include "support/process_state.h"
#include "support/program_text.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <thread>

namespace console_io::testing {

using namespace std::chrono_literals;

namespace {

// Everything the terminal has shown, made printable, once the program has
// ended and a moment has passed for anything still on its way, such as a
// late echo.
std::string screen_at_end(pty_run& tty) {
    return printable(tty.read_until("text that never appears", 200ms));
}

} // namespace

void await_key_wait(pty_run& tty, std::string_view who) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while ((tty.settings().c_lflag & ICANON) != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << who << " never reached the key wait; the terminal shows: "
            << printable(tty.read_until("", 0ms));
        std::this_thread::sleep_for(1ms);
    }
}

void expect_ended_by_key(pty_run& tty, std::string_view who, std::string_view key,
                         const std::string& screen, int status) {
    await_key_wait(tty, who);
    tty.send(key);
    int wait_status = tty.wait();
    EXPECT_EQ(screen_at_end(tty), printable(screen));
    EXPECT_EQ(ending_of(wait_status), "exit " + std::to_string(status));
}

} // namespace console_io::testing
