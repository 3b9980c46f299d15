// SPDX-License-Identifier: MIT
// The one answer to an interrupted call. A signal that comes while a call
// waits may cut it short before it has done anything (EINTR): nothing
// failed, and the call is simply made again. This holds for the system's
// calls, which give -1 and set errno, and for the transfers of a byte_sink
// or byte_source, which give an io_result that moved nothing.
#pragma once

#include "console_io/byte_io.h"

#include <cerrno>
#include <type_traits>

namespace console_io::platform {

template <class Call>
auto retry_interrupted(Call call) noexcept(noexcept(call())) {
    for (;;) {
        auto result = call();
        if constexpr (std::is_same_v<decltype(result), io_result>) {
            if (result.count != 0 || result.error != EINTR) return result;
        } else {
            if (result != -1 || errno != EINTR) return result;
        }
    }
}

} // namespace console_io::platform
