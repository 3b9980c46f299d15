// SPDX-License-Identifier: MIT
// The Windows side of the platform seam, on real handles: pipes, a file,
// the NUL device and handles that are not open, put in place of the
// standard handles with SetStdHandle, as a parent process would hand them
// over.
#include "console_io/out_stream.h"
#include "platform/platform.h"
#include "reals/fp_fault.h"
#include "support/fault_report.h"
#include "support/win32_pipe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace console_io::platform {
namespace {

// Puts a handle in place of a standard handle for one test, and the old
// one back after it.
class standard_handle {
public:
    standard_handle(DWORD which, HANDLE h) : which_(which), saved_(::GetStdHandle(which)) {
        ::SetStdHandle(which, h);
    }
    ~standard_handle() { ::SetStdHandle(which_, saved_); }
    standard_handle(const standard_handle&) = delete;
    standard_handle& operator=(const standard_handle&) = delete;

private:
    DWORD which_;
    HANDLE saved_;
};

using testing::pipe_ends;

std::string temporary_path(const char* name) {
    char dir[MAX_PATH];
    DWORD n = ::GetTempPathA(MAX_PATH, dir);
    return std::string(dir, n) + name;
}

HANDLE open_file(const std::string& path, DWORD access, DWORD disposition) {
    return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string file_contents(const std::string& path) {
    HANDLE h = open_file(path, GENERIC_READ, OPEN_EXISTING);
    std::string bytes(4096, '\0');
    DWORD got = 0;
    if (h == INVALID_HANDLE_VALUE) return "(no file)";
    ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

// Bytes pass as they are in both directions: no line end or Ctrl-Z is
// translated below the streams.
TEST(PlatformWin32, MovesBytesThroughAPipeUntranslated) {
    pipe_ends out;
    {
        standard_handle h(STD_OUTPUT_HANDLE, out.write);
        io_result r = standard_output().write("a\nb\r\n\x1a", 6);
        EXPECT_EQ(r.count, 6u);
        EXPECT_EQ(r.error, 0);
    }
    EXPECT_EQ(out.take(64), "a\nb\r\n\x1a");

    pipe_ends in;
    in.put("1\r\n\x1a"
           "2");
    in.close_write();
    standard_handle h(STD_INPUT_HANDLE, in.read);
    char block[512];
    io_result r = standard_input().read(block, sizeof block);
    EXPECT_EQ(std::string(block, r.count), "1\r\n\x1a"
                                           "2");
    EXPECT_EQ(r.error, 0);
    // The writer has closed the pipe: the end of the input, not an error.
    r = standard_input().read(block, sizeof block);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.error, 0);
}

TEST(PlatformWin32, TakesTheConsoleAndDevicesAsCharacterDevicesButNotFilesOrPipes) {
    HANDLE nul = open_file("NUL", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    {
        standard_handle h(STD_OUTPUT_HANDLE, nul);
        EXPECT_TRUE(standard_output().is_char_device());
    }
    ::CloseHandle(nul);

    const std::string path = temporary_path("platform_win32_test.device");
    HANDLE file = open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
        standard_handle h(STD_ERROR_HANDLE, file);
        EXPECT_FALSE(standard_error().is_char_device());
    }
    ::CloseHandle(file);
    ::DeleteFileA(path.c_str());

    pipe_ends pipe;
    standard_handle h(STD_OUTPUT_HANDLE, pipe.write);
    EXPECT_FALSE(standard_output().is_char_device());
}

// Each failure reads as the same words that POSIX gives for it.
TEST(PlatformWin32, ReportsFailedTransfersInPosixWords) {
    {
        standard_handle h(STD_OUTPUT_HANDLE, nullptr);
        io_result r = standard_output().write("x", 1);
        EXPECT_EQ(r.error, EBADF);
        EXPECT_STREQ(error_text(r.error), "Bad file descriptor");
    }
    {
        standard_handle h(STD_INPUT_HANDLE, nullptr);
        char byte;
        EXPECT_EQ(standard_input().read(&byte, 1).error, EBADF);
    }
    // Written through a handle opened for reading only.
    const std::string path = temporary_path("platform_win32_test.read_only");
    ::CloseHandle(open_file(path, GENERIC_WRITE, CREATE_ALWAYS));
    HANDLE file = open_file(path, GENERIC_READ, OPEN_EXISTING);
    {
        standard_handle h(STD_OUTPUT_HANDLE, file);
        EXPECT_EQ(standard_output().write("x", 1).error, EBADF);
    }
    ::CloseHandle(file);
    ::DeleteFileA(path.c_str());
}

// With redirected input the key is the next byte that the stream has not
// taken in; when none is left, 0.
TEST(PlatformWin32, ReadsTheKeyFromRedirectedInputByteByByte) {
    pipe_ends in;
    in.put("x\r\xff");
    in.close_write();
    standard_handle h(STD_INPUT_HANDLE, in.read);
    EXPECT_EQ(read_key().code, 'x');
    EXPECT_EQ(read_key().code, '\r');
    EXPECT_EQ(read_key().code, 0xff);
    key_press end = read_key();
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.error, 0);
}

// A key read of redirected input that fails, here through a handle open
// for writing only or not open at all, is told as the error it is, never
// as a key. The failed read of a console is tried at one (key_feeder).
TEST(PlatformWin32, ReportsAKeyReadThatFails) {
    const std::string path = temporary_path("platform_win32_test.write_only");
    HANDLE file = open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    for (HANDLE input : {file, static_cast<HANDLE>(nullptr)}) {
        standard_handle h(STD_INPUT_HANDLE, input);
        key_press key = read_key();
        EXPECT_EQ(key.code, 0);
        EXPECT_EQ(key.error, EBADF);
    }
    ::CloseHandle(file);
    ::DeleteFileA(path.c_str());
}

// A write that finds the reader of its pipe gone ends the process at once
// with status 141 and no message, on standard output and on standard
// error alike, as SIGPIPE does on POSIX.
TEST(PlatformWin32DeathTest, AWriteToAPipeWithoutReaderEndsTheProcessQuietly) {
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        SCOPED_TRACE(which == STD_OUTPUT_HANDLE ? "standard output" : "standard error");
        EXPECT_EXIT(
            {
                pipe_ends pipe;
                pipe.close_read();
                ::SetStdHandle(which, pipe.write);
                byte_sink& sink = which == STD_OUTPUT_HANDLE ? standard_output() : standard_error();
                sink.write("x", 1);
                ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
                std::abort();
            },
            ::testing::ExitedWithCode(141), ::testing::Eq(""));
    }
}

// A sink over a file named by its path, so that a death test's child, a
// process of its own on Windows, writes where the parent can look.
class file_sink final : public byte_sink {
public:
    explicit file_sink(const std::string& path)
        : file_(open_file(path, GENERIC_WRITE, CREATE_ALWAYS)) {}
    ~file_sink() override { ::CloseHandle(file_); }
    io_result write(const char* bytes, std::size_t n) override {
        DWORD done = 0;
        if (!::WriteFile(file_, bytes, static_cast<DWORD>(n), &done, nullptr)) return {0, EIO};
        return {done, 0};
    }
    bool is_char_device() override { return false; }

private:
    HANDLE file_;
};

// The fault report is one write to standard error, its lines ended as
// standard output's are, then the process ends with status 3 at once: what
// the output stream holds is never written. The child writes its errors to
// a file, which keeps every byte as it was written.
TEST(PlatformWin32DeathTest, TheFaultEndsTheProcessWithoutAFlush) {
    const std::string path = temporary_path("platform_win32_test.fault");
    const std::string errors = temporary_path("platform_win32_test.fault_errors");
    EXPECT_EXIT(
        {
            ::SetStdHandle(STD_ERROR_HANDLE, open_file(errors, GENERIC_WRITE, CREATE_ALWAYS));
            file_sink sink(path);
            static out_stream out(sink, line_end::crlf);
            out << "Result " << '2' << "\n";
            raise_fp_fault(fp_overflow);
        },
        ::testing::ExitedWithCode(3), ::testing::Eq(""));
    EXPECT_EQ(file_contents(path), "");
    EXPECT_EQ(file_contents(errors), testing::fault_report_of("Overflow"));
    {
        file_sink sink(path);
        out_stream out(sink, line_end::crlf);
        out << "Result " << '2' << "\n";
    }
    EXPECT_EQ(file_contents(path), "Result 2\r\n");
    ::DeleteFileA(path.c_str());
    ::DeleteFileA(errors.c_str());
}

} // namespace
} // namespace console_io::platform
