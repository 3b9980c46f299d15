// SPDX-License-Identifier: MIT
// What a test can see of a program it runs: where the process waits, as
// the kernel shows it, and how it ended, as text a failed check can show.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace console_io::testing {

// Whether the process is blocked in a read of `count` bytes from its
// standard input, as /proc shows the system call it sleeps in. A running
// process, or a system that does not show it, gives false.
bool blocked_in_read(pid_t pid, std::size_t count);

// Whether the process is blocked in a wait for its standard input with a
// time limit (a ppoll of descriptor 0 with a timeout), as the key wait
// waits for the rest of a key.
bool blocked_in_timed_wait(pid_t pid);

// Whether the process is blocked in a wait for input without a time limit
// (a poll or ppoll that waits as long as it takes), as a read of a
// non-blocking descriptor waits for its byte and the key wait for its key.
bool blocked_in_untimed_wait(pid_t pid);

// Whether the process is blocked in a write, to any descriptor (such as
// one to a terminal whose output Ctrl-S has stopped).
bool blocked_in_write(pid_t pid);

// Whether the process is stopped (by a signal, or for a tracer), as /proc
// shows its state; one that is gone is not.
bool is_stopped(pid_t pid);

// Whether the process has ended: gone, or a zombie not yet reaped.
bool has_ended(pid_t pid);

// The signals that the process holds blocked, as /proc shows its mask
// (bit n-1 for signal n); 0 when that cannot be read.
unsigned long long held_signals(pid_t pid);

// A wait status as "exit 3", "signal Interrupt" or, for anything else,
// "wait status N".
std::string ending_of(int wait_status);

} // namespace console_io::testing
