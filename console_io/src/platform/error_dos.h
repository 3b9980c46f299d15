// SPDX-License-Identifier: MIT
// DOS error codes in the terms the streams speak: errno values, so that the
// messages of a failed transfer read the same as on the other systems, and
// DOS's own words for a code that has no errno name.
#pragma once

#include <cstdint>

namespace console_io::platform {

// Codes of DOS's own that the platform files report by themselves.
inline constexpr std::uint16_t dos_write_fault = 0x1D;
inline constexpr std::uint16_t dos_disk_full = 0x27;

// The errno value that stands for a DOS error code, or, for a code with no
// counterpart, the code itself as dos_error_base + code, which error_text
// describes in DOS's words.
int errno_of(std::uint16_t code) noexcept;

// Above every errno value.
inline constexpr int dos_error_base = 0x10000;

// Whether a handle is open on a character device (function 44h/00h).
bool is_device(std::uint16_t handle) noexcept;

} // namespace console_io::platform
