// SPDX-License-Identifier: MIT
// The errors of the standard handles on DOS, told as on the other systems:
// a full disk or a handle that is not open reads the same everywhere; a
// failure that POSIX has no name for keeps DOS's own description.
#include "platform/error_dos.h"

#include "console_io/int_text.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstring>

namespace console_io::platform {
namespace {

struct mapping {
    std::uint16_t code;
    int error;
};

// What the failures of functions 3Fh and 40h on a standard handle mean.
constexpr mapping mappings[] = {
    {0x06, EBADF},  // invalid handle: not open
    {0x05, EBADF},  // access denied: open only the other way
    {0x27, ENOSPC}, // insufficient disk space
    {0x08, ENOMEM}, // insufficient memory
    {0x1D, EIO},    // write fault
    {0x1E, EIO},    // read fault
    {0x1F, EIO},    // general failure
    {0x15, EIO},    // drive not ready
    {0x17, EIO},    // data error (CRC)
};

struct description {
    int error;
    const char* text;
};

// The words of the other systems for the errno values above, and DOS's
// words for the codes it can give a transfer.
constexpr description descriptions[] = {
    {EBADF, "Bad file descriptor"},
    {ENOSPC, "No space left on device"},
    {ENOMEM, "Cannot allocate memory"},
    {EIO, "Input/output error"},
    {EINTR, "Interrupted system call"},
    {dos_error_base + 0x01, "Invalid function"},
    {dos_error_base + 0x0C, "Invalid access code"},
    {dos_error_base + 0x13, "Disk is write-protected"},
    {dos_error_base + 0x14, "Unknown unit"},
    {dos_error_base + 0x16, "Unknown command"},
    {dos_error_base + 0x18, "Bad request structure length"},
    {dos_error_base + 0x19, "Seek error"},
    {dos_error_base + 0x1A, "Unknown media type"},
    {dos_error_base + 0x1B, "Sector not found"},
    {dos_error_base + 0x1C, "Printer out of paper"},
    {dos_error_base + 0x20, "Sharing violation"},
    {dos_error_base + 0x21, "Lock violation"},
    {dos_error_base + 0x22, "Invalid disk change"},
};

} // namespace

int errno_of(std::uint16_t code) noexcept {
    for (const mapping& m : mappings) {
        if (m.code == code) return m.error;
    }
    return dos_error_base + code;
}

const char* error_text(int error) {
    for (const description& d : descriptions) {
        if (d.error == error) return d.text;
    }
    // No words for it: its number. A message that uses it is written
    // before the next one is made, so one buffer will do.
    static char text[32];
    constexpr char prefix[] = "DOS error ";
    std::memcpy(text, prefix, sizeof prefix - 1);
    char* digits = text + sizeof prefix - 1;
    int code = error >= dos_error_base ? error - dos_error_base : error;
    digits[format_integer(static_cast<std::int32_t>(code), digits)] = '\0';
    return text;
}

} // namespace console_io::platform
