// SPDX-License-Identifier: MIT
// Waiting for a descriptor that is not ready yet. A parent may hand over
// standard input, output or error with O_NONBLOCK set on the open file they
// share (event-loop runtimes do), and the flag is theirs to keep: a read or
// write then reports EAGAIN whenever the other side is not ready, which
// means "wait", never "failed".
#pragma once

namespace console_io::platform {

// Whether a transfer's errno means only that the descriptor is not ready.
bool not_ready(int error) noexcept;

// Waits until fd is ready to read (for_input) or to write, or has hung up
// or failed, which the next transfer then reports; retries interrupted
// waits with the time that is left. A negative time waits as long as it
// takes. Returns false when the time ran out first, or the wait itself
// failed, with errno set.
bool await_ready(int fd, bool for_input, int milliseconds) noexcept;

// Whether fd is a terminal that has hung up (its other side closed, its
// line dropped). Such a terminal gives every read the end of the input, as
// a normal end would be; only its refusal of every other request, with
// EIO, tells the two apart. Asked only when a read found the end.
bool terminal_hung_up(int fd) noexcept;

} // namespace console_io::platform
