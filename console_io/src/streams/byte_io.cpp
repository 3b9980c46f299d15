// SPDX-License-Identifier: MIT
#include "console_io/byte_io.h"

#include "platform/retry.h"

#include <cerrno>

namespace console_io {

int write_all(byte_sink& sink, const char* bytes, std::size_t n) noexcept {
    while (n > 0) {
        io_result done = platform::retry_interrupted([&] { return sink.write(bytes, n); });
        if (done.count == 0) return done.error != 0 ? done.error : EIO;
        bytes += done.count;
        n -= done.count;
    }
    return 0;
}

} // namespace console_io
