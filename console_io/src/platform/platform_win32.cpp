// SPDX-License-Identifier: MIT
// The Windows side of the seam: the standard handles, read and written with
// ReadFile and WriteFile. The C run-time library's read and write are not
// used: in text mode they would turn line ends and Ctrl-Z into something
// else behind the streams' back, and the streams translate for themselves.
#include "platform/error_win32.h"
#include "platform/platform.h"

#include <cerrno>
#include <windows.h>

namespace console_io::platform {
namespace {

// A single transfer moves at most this much; the streams ask for far less.
constexpr std::size_t most_per_call = 1u << 30;

DWORD clamped(std::size_t n) { return static_cast<DWORD>(n < most_per_call ? n : most_per_call); }

// A write that finds the reader of its pipe gone ends the process at once,
// with no message, as SIGPIPE ends it on POSIX; the status is the one a
// POSIX shell shows for that end (128 + 13), so that scripts see the same
// number for either build.
constexpr int reader_gone_status = 141;

bool is_reader_gone(DWORD code) {
    return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED;
}

class handle_sink final : public byte_sink {
public:
    explicit handle_sink(DWORD which) : which_(which) {}
    io_result write(const char* bytes, std::size_t n) override {
        DWORD done = 0;
        if (!::WriteFile(::GetStdHandle(which_), bytes, clamped(n), &done, nullptr)) {
            DWORD code = ::GetLastError();
            if (is_reader_gone(code)) terminate_now(reader_gone_status);
            return {0, errno_of(code)};
        }
        return {done, 0};
    }
    // The console, or a device such as NUL; files and pipes are not.
    bool is_char_device() override {
        return ::GetFileType(::GetStdHandle(which_)) == FILE_TYPE_CHAR;
    }

private:
    DWORD which_;
};

class handle_source final : public byte_source {
public:
    io_result read(char* bytes, std::size_t n) override {
        DWORD got = 0;
        ::SetLastError(ERROR_SUCCESS);
        if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), bytes, clamped(n), &got, nullptr)) {
            // A console read that Ctrl-C or Ctrl-Break cut short also comes
            // back empty; a process that lives on after it reads again.
            if (got == 0 && ::GetLastError() == ERROR_OPERATION_ABORTED) return {0, EINTR};
            // Otherwise zero bytes with success are the end of a file, or of
            // a pipe as wine reports it.
            return {got, 0};
        }
        DWORD code = ::GetLastError();
        // The writer of a pipe has closed it: the end of the input, not an
        // error.
        if (code == ERROR_BROKEN_PIPE) return {0, 0};
        return {0, errno_of(code)};
    }
};

} // namespace

byte_sink& standard_output() {
    static handle_sink sink(STD_OUTPUT_HANDLE);
    return sink;
}

byte_source& standard_input() {
    static handle_source source;
    return source;
}

byte_sink& standard_error() {
    static handle_sink sink(STD_ERROR_HANDLE);
    return sink;
}

// TerminateProcess, unlike ExitProcess, detaches no DLL: the C run-time
// library would otherwise run the exit handlers it holds and flush its
// own buffers on the way out.
void terminate_now(int status) {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    // TerminateProcess on the process itself does not return; should it
    // ever, ExitProcess still ends it with the same status.
    ::ExitProcess(static_cast<UINT>(status));
}

} // namespace console_io::platform
