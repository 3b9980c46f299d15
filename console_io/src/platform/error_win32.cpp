// SPDX-License-Identifier: MIT
// The errors of the standard handles, told as on POSIX. A user who meets a
// full disk or a closed pipe reads the same words on either system; only a
// failure that POSIX has no name for keeps Windows' own description.
#include "platform/error_win32.h"

#include "console_io/int_text.h"
#include "platform/platform.h"

#include <cassert>
#include <cerrno>
#include <cstring>

namespace console_io::platform {
namespace {

struct mapping {
    DWORD code;
    int error;
};

// What the failures of ReadFile and WriteFile on a standard handle mean.
constexpr mapping mappings[] = {
    // A handle that is not open, or not open for this direction: POSIX
    // says the same of a closed descriptor or one opened the other way.
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_ACCESS_DENIED, EBADF},
    // A handle to something that cannot be read or written at all, which
    // is what wine hands a program whose standard handle was not open.
    {ERROR_INVALID_FUNCTION, EBADF},
    // The reader of a pipe is gone: the pipe is closed, being closed, or,
    // as wine reports a pipe whose POSIX reader has left, not connected.
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_NOT_ENOUGH_QUOTA, ENOMEM},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_INVALID_USER_BUFFER, EINVAL},
    {ERROR_READ_FAULT, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_CRC, EIO},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_NOT_READY, EIO},
    // A console read cut short by Ctrl-C or Ctrl-Break that the process
    // survived (it ignores them, or a handler returned): try again, as
    // after a signal on POSIX.
    {ERROR_OPERATION_ABORTED, EINTR},
};

// The words of the GNU C library for the errno values above, so that the
// messages do not depend on the run-time library's own list.
struct description {
    int error;
    const char* text;
};

constexpr description descriptions[] = {
    {EBADF, "Bad file descriptor"},      {EPIPE, "Broken pipe"},
    {ENOSPC, "No space left on device"}, {EFBIG, "File too large"},
    {ENOMEM, "Cannot allocate memory"},  {EINVAL, "Invalid argument"},
    {EIO, "Input/output error"},         {EINTR, "Interrupted system call"},
};

// Windows' description of one of its codes, in UTF-8 as every message of
// the programs is, without the full stop and line end that it ends with. A
// message that uses it is written before the next one is made, so one
// buffer will do.
const char* windows_text(DWORD code) {
    static char text[256];
    wchar_t wide[128];
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), wide,
                               sizeof wide / sizeof wide[0], nullptr);
    while (n > 0 && (wide[n - 1] == L'\n' || wide[n - 1] == L'\r' || wide[n - 1] == L' ' ||
                     wide[n - 1] == L'.')) {
        --n;
    }
    int length = n == 0 ? 0
                        : ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text,
                                                sizeof text - 1, nullptr, nullptr);
    if (length > 0) {
        text[length] = '\0';
        return text;
    }
    // No text for it: its number.
    constexpr char prefix[] = "Windows error ";
    std::memcpy(text, prefix, sizeof prefix - 1);
    char* digits = text + sizeof prefix - 1;
    digits[format_integer(static_cast<std::int32_t>(code), digits)] = '\0';
    return text;
}

} // namespace

int errno_of(DWORD code) noexcept {
    assert(code != 0);
    for (const mapping& m : mappings) {
        if (m.code == code) return m.error;
    }
    // Codes past 16 bits are not errors of a transfer; no words fit them.
    if (code > 0xFFFF) return EIO;
    return windows_error_base + static_cast<int>(code);
}

const char* error_text(int error) {
    if (error >= windows_error_base)
        return windows_text(static_cast<DWORD>(error - windows_error_base));
    for (const description& d : descriptions) {
        if (d.error == error) return d.text;
    }
    return std::strerror(error);
}

} // namespace console_io::platform
