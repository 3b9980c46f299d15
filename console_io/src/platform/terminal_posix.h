// SPDX-License-Identifier: MIT
// The terminal under the POSIX key wait: single bytes from standard input,
// and the single-key mode of a terminal.
#pragma once

namespace console_io::platform {

// A byte is 0 to 255; no_byte means that the input has ended or nothing
// came in time, read_failed that reading it failed, with errno set.
constexpr int no_byte = -1;
constexpr int read_failed = -2;

// Reads the next byte of standard input, retrying interrupted reads and
// waiting on a non-blocking descriptor until the byte is there.
int read_input_byte() noexcept;

// The same, but gives up with no_byte when nothing has arrived within the
// given time; requires 0 <= milliseconds.
int read_input_byte_within(int milliseconds) noexcept;

// While one of these lives, a terminal on standard input hands over every
// key as it is typed: no line editing, no echo, no signal or flow-control
// keys, and carriage return kept as itself. Its end puts the terminal's
// settings back exactly as they were. So does a hang-up, interrupt, quit or
// termination signal that arrives meanwhile, before it ends the process as
// it would have. A stop (SIGTSTP, SIGTTIN, SIGTTOU) puts the settings back
// before the process stops, and SIGCONT brings single-key mode back, so
// that a shell's job control finds its terminal as it left it. When
// standard input is not a terminal, nothing changes and active() is false.
class single_key_mode {
public:
    single_key_mode() noexcept;
    ~single_key_mode();
    single_key_mode(const single_key_mode&) = delete;
    single_key_mode& operator=(const single_key_mode&) = delete;

    bool active() const noexcept { return active_; }

private:
    bool active_ = false;
};

} // namespace console_io::platform
