// SPDX-License-Identifier: MIT
// Windows error codes, told in the words POSIX gives the same failures.
#include "platform/error_win32.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace console_io::platform {
namespace {

struct mapping_case {
    DWORD code;
    int error;
    const char* text;
};

TEST(ErrorWin32, MapsTheFailuresOfTransfersToErrnoValuesAndTheirPosixWords) {
    const mapping_case cases[] = {
        {ERROR_INVALID_HANDLE, EBADF, "Bad file descriptor"},
        {ERROR_ACCESS_DENIED, EBADF, "Bad file descriptor"},
        {ERROR_INVALID_FUNCTION, EBADF, "Bad file descriptor"},
        {ERROR_BROKEN_PIPE, EPIPE, "Broken pipe"},
        {ERROR_NO_DATA, EPIPE, "Broken pipe"},
        {ERROR_PIPE_NOT_CONNECTED, EPIPE, "Broken pipe"},
        {ERROR_DISK_FULL, ENOSPC, "No space left on device"},
        {ERROR_HANDLE_DISK_FULL, ENOSPC, "No space left on device"},
        {ERROR_FILE_TOO_LARGE, EFBIG, "File too large"},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM, "Cannot allocate memory"},
        {ERROR_INVALID_PARAMETER, EINVAL, "Invalid argument"},
        {ERROR_WRITE_FAULT, EIO, "Input/output error"},
        {ERROR_IO_DEVICE, EIO, "Input/output error"},
        {ERROR_OPERATION_ABORTED, EINTR, "Interrupted system call"},
    };
    for (const mapping_case& c : cases) {
        SCOPED_TRACE("Windows error " + std::to_string(c.code));
        EXPECT_EQ(errno_of(c.code), c.error);
        EXPECT_STREQ(error_text(errno_of(c.code)), c.text);
    }
}

// A failure that POSIX has no name for keeps Windows' description, without
// the full stop and line end that it comes with, or its number when
// Windows has no words for it either.
TEST(ErrorWin32, KeepsWindowsWordsForACodeWithoutAPosixName) {
    int error = errno_of(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(error, windows_error_base + ERROR_SHARING_VIOLATION);
    std::string text = error_text(error);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);

    EXPECT_STREQ(error_text(windows_error_base + 0xFFFF), "Windows error 65535");
    EXPECT_EQ(errno_of(0x10000), EIO);
}

} // namespace
} // namespace console_io::platform
