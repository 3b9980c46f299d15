#include "console_io/key_wait.h"

#include "platform/platform.h"

namespace console_io {

std::int16_t getch() noexcept { return static_cast<std::int16_t>(platform::read_key()); }

} // namespace console_io
