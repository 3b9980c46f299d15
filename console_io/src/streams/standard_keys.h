// SPDX-License-Identifier: MIT
// The standard console's key source, which reads the platform's key.
#pragma once

#include "console_io/key_wait.h"

namespace console_io {

// Built on first use and never torn down, as the standard console is.
key_source& standard_keys() noexcept;

} // namespace console_io
