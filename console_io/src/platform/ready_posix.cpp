// SPDX-License-Identifier: MIT
#include "platform/ready_posix.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>

namespace console_io::platform {

bool not_ready(int error) noexcept { return error == EAGAIN || error == EWOULDBLOCK; }

bool terminal_hung_up(int fd) noexcept {
    termios settings{};
    return ::tcgetattr(fd, &settings) != 0 && errno == EIO;
}

bool await_ready(int fd, bool for_input) noexcept {
    pollfd watched{fd, static_cast<short>(for_input ? POLLIN : POLLOUT), 0};
    return retry_interrupted([&] { return ::poll(&watched, 1, -1); }) > 0;
}

} // namespace console_io::platform
