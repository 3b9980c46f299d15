// SPDX-License-Identifier: MIT
#include "console_io/key_wait.h"
#include "console_io/console.h"
#include "platform/lasting.h"
#include "platform/platform.h"
#include "streams/standard_keys.h"

namespace console_io {
namespace {

// The key wait is the platform's key read as it is: the code, or the reason
// it could not be read.
class platform_keys final : public key_source {
public:
    key_press wait() noexcept override { return platform::read_key(); }
};

constinit platform::lasting<platform_keys> keys;

} // namespace

key_source& standard_keys() noexcept { return keys.get(); }

key_press wait_for_key() noexcept { return standard_console().wait_key(); }

std::int16_t getch() noexcept { return wait_for_key().code; }

} // namespace console_io
