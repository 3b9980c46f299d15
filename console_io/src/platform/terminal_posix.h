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
// waiting on a non-blocking descriptor until the byte is there. While a
// single_key_mode lives, the wait also carries out the signals it noted.
int read_input_byte() noexcept;

// The next byte of a key being read while a single_key_mode is active (a
// terminal has gaps; redirected input is taken as it is), or no_byte when
// nothing has arrived within the given time; requires 0 <= milliseconds.
int read_input_byte_within(int milliseconds) noexcept;

// While one of these lives, a terminal on standard input hands over every
// key as it is typed: no line editing, no echo, no signal or flow-control
// keys, and carriage return kept as itself. Its end puts back the settings
// that the terminal had when the mode was entered.
//
// The terminal belongs to whoever is in its foreground: a process in the
// background never changes it. A wait that begins there leaves the
// terminal alone, and its read stops the process (SIGTTIN) as any
// background read does. A terminal that is not the controlling one has no
// foreground, and is always ours to change.
//
// The signals that would end or stop the process meanwhile are noted by
// their handlers and carried out by the wait itself: any signal whose
// default ends the process (a fault only when it is sent: the system's
// own report of a fault still ends the process at once) puts the settings
// back, then ends the process as it would have; a stop (SIGTSTP, SIGTTIN,
// SIGTTOU) puts them back, then stops, the whole process group when the
// process is not its leader, unless a continue came after it. Each continue
// in the foreground after a stop of the wait's own reads the settings
// afresh, as the user or the shell may have changed them meanwhile, and
// enters single-key mode from them; they are then the ones to give back.
// Any other continue (after SIGSTOP, or without a stop) enters single-key
// mode again from the settings saved before. When standard input is not a
// terminal, nothing changes and active() is false.
class single_key_mode {
public:
    single_key_mode() noexcept;
    ~single_key_mode();
    single_key_mode(const single_key_mode&) = delete;
    single_key_mode& operator=(const single_key_mode&) = delete;

    // Whether standard input is a terminal that the mode looks after,
    // whether or not single-key mode is on it at this moment.
    bool active() const noexcept { return active_; }

private:
    bool active_ = false;
};

} // namespace console_io::platform
