// SPDX-License-Identifier: MIT
// DOS error codes in the terms the streams speak: errno values, so that the
// messages of a failed transfer read the same as on the other systems, and
// DOS's own words for a code that has no errno name; and the test of what
// a handle is open on, which the platform files share.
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

// A bit of the device word of function 44h/00h on a character device: the
// console's input.
inline constexpr std::uint16_t console_input = 0x01;

// Whether a handle is open on a character device (the console, NUL, a
// printer or serial port), and one whose device word has all of `bits`
// too.
bool is_device(std::uint16_t handle, std::uint16_t bits = 0) noexcept;

} // namespace console_io::platform
