// SPDX-License-Identifier: MIT
// The Windows side of the seam: the standard handles, read and written with
// ReadFile and WriteFile. The C run-time library's read and write are not
// used: in text mode they would turn line ends and Ctrl-Z into something
// else behind the streams' back, and the streams translate for themselves.
// Standard error at a console is the one exception: its messages are UTF-8
// text, which the console shows right only when given it in UTF-16.
#include "platform/error_win32.h"
#include "platform/lasting.h"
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

// The most bytes of UTF-8 that one write to a console takes: a message
// line and more.
constexpr std::size_t console_block = 1024;

// The length of the first n bytes of UTF-8 text cut back, where n falls
// inside a character of several bytes, to the start of that character.
std::size_t whole_characters(const char* bytes, std::size_t n, std::size_t total) {
    if (n == total) return n;
    std::size_t cut = n;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    return cut > 0 ? cut : n;
}

class handle_sink final : public byte_sink {
public:
    // `text_to_console`: the bytes are UTF-8 text, which a console is
    // given in UTF-16, so that every character shows whatever the
    // console's code page.
    handle_sink(DWORD which, bool text_to_console) : which_(which), text_(text_to_console) {}
    io_result write(const char* bytes, std::size_t n) override {
        HANDLE h = ::GetStdHandle(which_);
        DWORD mode = 0;
        if (text_ && ::GetConsoleMode(h, &mode)) return write_console(h, bytes, n);
        DWORD done = 0;
        if (!::WriteFile(h, bytes, clamped(n), &done, nullptr)) return failed(::GetLastError());
        return {done, 0};
    }
    // The console, or a device such as NUL; files and pipes are not.
    bool is_char_device() override {
        return ::GetFileType(::GetStdHandle(which_)) == FILE_TYPE_CHAR;
    }

private:
    static io_result failed(DWORD code) {
        if (is_reader_gone(code)) terminate_now(reader_gone_status);
        return {0, errno_of(code)};
    }

    // A byte that is no part of valid UTF-8 shows as U+FFFD.
    static io_result write_console(HANDLE h, const char* bytes, std::size_t n) {
        std::size_t take = whole_characters(bytes, n < console_block ? n : console_block, n);
        wchar_t wide[console_block];
        int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(take), wide,
                                           static_cast<int>(console_block));
        DWORD done = 0;
        if (length <= 0 || !::WriteConsoleW(h, wide, static_cast<DWORD>(length), &done, nullptr)) {
            DWORD code = ::GetLastError();
            return failed(code != 0 ? code : ERROR_GEN_FAILURE);
        }
        return {take, 0};
    }

    DWORD which_;
    bool text_;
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

// Standard output, input and error outlive every static destructor of the
// program, so that the standard streams can still reach them there.
constinit lasting<handle_sink> output_sink;
constinit lasting<handle_source> input_source;
constinit lasting<handle_sink> error_sink;

} // namespace

byte_sink& standard_output() { return output_sink.get(STD_OUTPUT_HANDLE, false); }

byte_source& standard_input() { return input_source.get(); }

byte_sink& standard_error() { return error_sink.get(STD_ERROR_HANDLE, true); }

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
