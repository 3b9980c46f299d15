// SPDX-License-Identifier: MIT
#include "console_io/byte_io.h"

#include "platform/retry.h"

#include <cerrno>

namespace console_io::detail {

// Kept out of line even under link-time optimisation, so that its loop and
// the registers it needs stay off the path of the write that moved all.
[[gnu::noinline]] int finish_write(byte_sink& sink, const char* bytes, std::size_t n,
                                   io_result first) noexcept {
    auto write_rest = [&] {
        return platform::retry_interrupted([&] { return sink.write(bytes, n); });
    };
    io_result done = first.count == 0 && first.error == EINTR ? write_rest() : first;
    while (done.count != 0) {
        bytes += done.count;
        n -= done.count;
        if (n == 0) return 0;
        done = write_rest();
    }
    return done.error != 0 ? done.error : EIO;
}

} // namespace console_io::detail
