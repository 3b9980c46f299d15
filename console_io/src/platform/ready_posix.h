// SPDX-License-Identifier: MIT
// Waiting for a descriptor that is not ready yet. A parent may hand over
// standard input, output or error with O_NONBLOCK set on the open file they
// share (event-loop runtimes do), and the flag is theirs to keep: a read or
// write then reports EAGAIN whenever the other side is not ready, which
// means "wait", never "failed".
#pragma once

#include "platform/retry.h"

#include <cerrno>
#include <sys/types.h>

namespace console_io::platform {

// Whether a transfer's errno means only that the descriptor is not ready.
bool not_ready(int error) noexcept;

// Waits as long as it takes until fd is ready to read (for_input) or to
// write, or has hung up or failed, which the next transfer then reports.
// Returns false when the wait itself failed, with errno set.
bool await_ready(int fd, bool for_input) noexcept;

// One transfer (a read or write of fd) on a descriptor that may be
// non-blocking: when it is not ready, waits for it and tries once more,
// and an interrupted transfer is made again, so that the caller sees
// exactly the transfer it asked for. The descriptor's flags stay as found.
// Gives the transfer's result, with errno set when it is -1.
template <class Transfer>
ssize_t when_ready(int fd, bool for_input, Transfer transfer) noexcept {
    for (;;) {
        ssize_t n = retry_interrupted(transfer);
        if (n >= 0 || !not_ready(errno) || !await_ready(fd, for_input)) return n;
    }
}

// Whether fd is a terminal that has hung up (its other side closed, its
// line dropped). Such a terminal gives every read the end of the input, as
// a normal end would be; only its refusal of every other request, with
// EIO, tells the two apart. Asked only when a read found the end.
bool terminal_hung_up(int fd) noexcept;

} // namespace console_io::platform
