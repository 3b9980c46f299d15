// SPDX-License-Identifier: MIT
// A Windows child process with the standard handles that a test gives it,
// started as cmd starts a program: CreateProcessW and inherited handles.
#pragma once

#include <string>
#include <windows.h>

namespace console_io::testing {

struct win32_child {
    PROCESS_INFORMATION info{};
    bool started = false;
    // Starts the command line, its standard handles the three given, each
    // made inheritable; the parent's other handles should not be, since a
    // pipe end that the child holds keeps that pipe open behind the
    // parent's back.
    win32_child(std::wstring command, HANDLE in, HANDLE out, HANDLE err) {
        for (HANDLE h : {in, out, err}) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 1);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = in;
        start.hStdOutput = out;
        start.hStdError = err;
        started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &start, &info);
    }
    ~win32_child() {
        if (!started) return;
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
    }
    win32_child(const win32_child&) = delete;
    win32_child& operator=(const win32_child&) = delete;
    // The child's exit status; one still running after `patience_ms` is
    // ended with status 99.
    DWORD wait(DWORD patience_ms = 30000) {
        if (::WaitForSingleObject(info.hProcess, patience_ms) != WAIT_OBJECT_0) {
            ::TerminateProcess(info.hProcess, 99);
            ::WaitForSingleObject(info.hProcess, INFINITE);
        }
        DWORD status = 0;
        ::GetExitCodeProcess(info.hProcess, &status);
        return status;
    }
};

} // namespace console_io::testing
