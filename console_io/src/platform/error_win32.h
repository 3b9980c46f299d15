// SPDX-License-Identifier: MIT
// Windows error codes in the terms the streams speak: errno values, so that
// retrying an interrupted transfer and the messages of a failed one read the
// same as on POSIX.
#pragma once

#include <windows.h>

namespace console_io::platform {

// The errno value that stands for a Windows error code of ReadFile or
// WriteFile, or, for a code with no counterpart, the code itself as
// windows_error_base + code, which error_text describes in Windows' words.
// Requires code != 0; a code above 0xFFFF is EIO.
int errno_of(DWORD code) noexcept;

// Above every errno value of the C run-time library, which stay below 200.
inline constexpr int windows_error_base = 0x10000;

} // namespace console_io::platform
