// SPDX-License-Identifier: MIT
#include "platform/ready_posix.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <termios.h>

namespace console_io::platform {
namespace {

long long now_ms() noexcept {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

bool not_ready(int error) noexcept { return error == EAGAIN || error == EWOULDBLOCK; }

bool terminal_hung_up(int fd) noexcept {
    termios settings{};
    return ::tcgetattr(fd, &settings) != 0 && errno == EIO;
}

bool await_ready(int fd, bool for_input, int milliseconds) noexcept {
    const long long deadline = milliseconds < 0 ? 0 : now_ms() + milliseconds;
    for (int left = milliseconds;;) {
        pollfd watched{fd, static_cast<short>(for_input ? POLLIN : POLLOUT), 0};
        int ready = ::poll(&watched, 1, left);
        if (ready > 0) return true;
        if (ready == 0) {
            errno = EAGAIN;
            return false;
        }
        if (errno != EINTR) return false;
        // A signal cut the wait short: go on for what is left of it, so
        // that signals arriving one after another cannot stretch it.
        if (milliseconds >= 0) {
            long long rest = deadline - now_ms();
            left = rest > 0 ? static_cast<int>(rest) : 0;
        }
    }
}

} // namespace console_io::platform
