// SPDX-License-Identifier: MIT
// Windows hands a program's argv over in the ANSI code page, where a
// character it lacks becomes '?'. The arguments are taken instead from the
// command line in UTF-16, split by the C run-time library's own rules, so
// that they match argv in everything but the characters.
#include "platform_side.h"

#include <windows.h>

extern "C" {
// The C run-time library's split of the command line in UTF-16, which it
// makes for the programs that start at wmain; msvcrt.dll has it for all.
struct crt_startup_info {
    int new_mode;
};
__declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env,
                                                 int expand_wildcards, crt_startup_info* info);
}

argument_list utf8_arguments(int argc, const char* const* argv) noexcept {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    crt_startup_info info{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) != 0 || wide == nullptr) {
        return {argc, argv};
    }
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        if (n <= 0) return {argc, argv};
        bytes += static_cast<std::size_t>(n);
    }
    // One block for the pointers and the texts, held to the end of the
    // program as argv is.
    std::size_t pointers = (static_cast<std::size_t>(count) + 1) * sizeof(char*);
    void* block = ::HeapAlloc(::GetProcessHeap(), 0, pointers + bytes);
    if (block == nullptr) return {argc, argv};
    auto** values = static_cast<char**>(block);
    char* text = static_cast<char*>(block) + pointers;
    for (int i = 0; i < count; ++i) {
        int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text, static_cast<int>(bytes),
                                      nullptr, nullptr);
        values[i] = text;
        text += n;
        bytes -= static_cast<std::size_t>(n);
    }
    values[count] = nullptr;
    return {count, values};
}

const bool arguments_are_utf8 = true;

// No signal ends a Windows program when the reader of its output has gone;
// the platform layer ends it with the status that a POSIX shell shows.
const char* const platform_statuses =
    "  141    the reader of standard output went away early (no message)\n";
const char* const platform_key_notes =
    "\nAt a Windows console the key's code is the character's code in the\n"
    "console's input code page, as chcp shows it: an e with an acute accent\n"
    "gives 130 under code page 437.\n";
