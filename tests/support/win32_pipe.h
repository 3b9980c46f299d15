// SPDX-License-Identifier: MIT
// The two ends of an anonymous Windows pipe, for tests that hand one end
// to the code under test, or to a child, and read or feed the other.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace console_io::testing {

// Neither end is inheritable; a test that starts a child marks the child's.
struct pipe_ends {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    pipe_ends() { EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 0)); }
    ~pipe_ends() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read != nullptr) ::CloseHandle(read);
        read = nullptr;
    }
    void close_write() {
        if (write != nullptr) ::CloseHandle(write);
        write = nullptr;
    }
    // What one read gives, at most `most` bytes.
    std::string take(DWORD most) const {
        std::string bytes(most, '\0');
        DWORD got = 0;
        EXPECT_TRUE(::ReadFile(read, bytes.data(), most, &got, nullptr));
        bytes.resize(got);
        return bytes;
    }
    void put(const std::string& bytes) const {
        DWORD done = 0;
        EXPECT_TRUE(
            ::WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
        EXPECT_EQ(done, bytes.size());
    }
    // Everything up to the end of the pipe, or its first `most` bytes.
    std::string take_all(std::size_t most = std::string::npos) const {
        std::string bytes;
        char byte = 0;
        DWORD got = 0;
        while (bytes.size() < most && ::ReadFile(read, &byte, 1, &got, nullptr) && got == 1) {
            bytes += byte;
        }
        return bytes;
    }
};

} // namespace console_io::testing
