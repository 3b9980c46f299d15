// SPDX-License-Identifier: MIT
// key_feeder: drives the key wait of a program at a real console. For each
// case it sets the console's input mode, starts the program (lowval) on the
// console, types a line for it as key events, waits until the program has
// switched the console out of line input, then puts the case's key events
// into the console's input with WriteConsoleInput, the way a keyboard
// would, and waits for the program to end. One line per case goes to the
// report file: the exit status, whether line input, echo and processed
// input were off during the wait, and whether the console's mode was as
// found afterwards. A line more tells the key read of a console that
// fails, made in the feeder itself at the same console. Given a second
// program (partlist), the feeder also starts it with arguments beyond the
// console's code page and looks for them on the screen.
//
// Usage: key_feeder PROGRAM REPORT [PARTLIST]
//
// Typed bytes are no substitute here: a console reached through a
// pseudo-terminal takes Ctrl-C as an interrupt and Escape as the start of a
// sequence before any program sees them.
#include "platform/platform.h"
#include "support/win32_child.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD patience_ms = 10000;

KEY_EVENT_RECORD key(WORD virtual_key, char c, bool down, DWORD state = 0) {
    KEY_EVENT_RECORD k{};
    k.bKeyDown = down;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = virtual_key;
    k.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyA(virtual_key, MAPVK_VK_TO_VSC));
    k.uChar.AsciiChar = c;
    k.dwControlKeyState = state;
    return k;
}

using events = std::vector<KEY_EVENT_RECORD>;

// A press and its release.
events press(WORD virtual_key, char c, DWORD state = 0) {
    return {key(virtual_key, c, true, state), key(virtual_key, c, false, state)};
}

events operator+(events a, const events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `keys` pressed while the modifier `virtual_key` is held down.
events held(WORD virtual_key, DWORD state, const events& keys) {
    return events{key(virtual_key, 0, true, state)} + keys + events{key(virtual_key, 0, false)};
}

// The keys of a line of plain characters and Enter.
events typed(const std::string& text) {
    events all;
    for (char c : text) {
        if (c == '\r') {
            all = all + press(VK_RETURN, '\r');
        } else {
            WORD vk = static_cast<WORD>(::VkKeyScanA(c) & 0xFF);
            all = all + press(vk, c);
        }
    }
    return all;
}

const events shift_alone = press(VK_SHIFT, 0, SHIFT_PRESSED);
const events ctrl_alone = press(VK_CONTROL, 0, LEFT_CTRL_PRESSED);
const events alt_alone = press(VK_MENU, 0, LEFT_ALT_PRESSED);
const events caps_lock_alone = press(VK_CAPITAL, 0, CAPSLOCK_ON);
const events num_lock_alone = press(VK_NUMLOCK, 0, NUMLOCK_ON);
const events windows_alone = press(VK_LWIN, 0);

struct key_case {
    const char* name;
    events keys;
    DWORD start_mode;
    // Instead of the keys, a Ctrl-C event for every process on the console,
    // as from another program: the wait does not read it as a key, and the
    // program ends by it.
    bool interrupt = false;
};

constexpr DWORD usual_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                             ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS;
// Echo off and quick edit on: the wait must put back this mode, not a
// usual one.
constexpr DWORD unusual_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_MOUSE_INPUT |
                               ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS;

std::vector<key_case> cases() {
    return {
        {"letter a", press('A', 'a'), usual_mode},
        {"shift and A", held(VK_SHIFT, SHIFT_PRESSED, press('A', 'A', SHIFT_PRESSED)), usual_mode},
        {"enter", press(VK_RETURN, '\r'), usual_mode},
        {"escape", press(VK_ESCAPE, 27), usual_mode},
        {"ctrl-c", held(VK_CONTROL, LEFT_CTRL_PRESSED, press('C', 3, LEFT_CTRL_PRESSED)),
         usual_mode},
        {"cursor up", press(VK_UP, 0, ENHANCED_KEY), usual_mode},
        {"cursor left", press(VK_LEFT, 0, ENHANCED_KEY), usual_mode},
        {"f1", press(VK_F1, 0), usual_mode},
        {"f12", press(VK_F12, 0), usual_mode},
        {"alt and x", held(VK_MENU, LEFT_ALT_PRESSED, press('X', 'x', LEFT_ALT_PRESSED)),
         usual_mode},
        // AltGr, as Windows reports it, types a character of its own.
        {"altgr and q",
         held(VK_MENU, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED,
              press('Q', '@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)),
         usual_mode},
        // Alt and 6 5 on the keypad: the character comes with Alt's release.
        {"alt and keypad 6 5",
         events{key(VK_MENU, 0, true, LEFT_ALT_PRESSED)} +
             press(VK_NUMPAD6, 0, LEFT_ALT_PRESSED | NUMLOCK_ON) +
             press(VK_NUMPAD5, 0, LEFT_ALT_PRESSED | NUMLOCK_ON) +
             events{key(VK_MENU, 'A', false, NUMLOCK_ON)},
         usual_mode},
        {"modifiers alone, then z",
         shift_alone + ctrl_alone + alt_alone + caps_lock_alone + num_lock_alone + windows_alone +
             press('Z', 'z'),
         usual_mode},
        {"a release alone, then b", events{key('Q', 'q', false)} + press('B', 'b'), usual_mode},
        {"digit 7", press('7', '7'), usual_mode},
        {"letter a from an unusual mode", press('A', 'a'), unusual_mode},
        {"ctrl-break", held(VK_CONTROL, LEFT_CTRL_PRESSED, press(VK_CANCEL, 0, LEFT_CTRL_PRESSED)),
         usual_mode},
        {"ctrl-c event", {}, usual_mode, true},
    };
}

void write_keys(HANDLE input, const events& keys) {
    std::vector<INPUT_RECORD> records;
    for (const KEY_EVENT_RECORD& k : keys) {
        INPUT_RECORD r{};
        r.EventType = KEY_EVENT;
        r.Event.KeyEvent = k;
        records.push_back(r);
    }
    DWORD written = 0;
    ::WriteConsoleInputA(input, records.data(), static_cast<DWORD>(records.size()), &written);
}

std::string hex(DWORD value) {
    const char digits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
    return text;
}

// Waits until the program has left line input, its key wait begun, or has
// ended. Returns the mode seen then.
DWORD await_key_wait(HANDLE input, HANDLE process) {
    DWORD mode = 0;
    for (DWORD waited = 0; waited < patience_ms; waited += 5) {
        ::GetConsoleMode(input, &mode);
        if ((mode & ENABLE_LINE_INPUT) == 0) return mode;
        if (::WaitForSingleObject(process, 5) == WAIT_OBJECT_0) return mode;
    }
    return mode;
}

std::string run_case(const std::string& program, HANDLE input, HANDLE nul, const key_case& c) {
    ::SetConsoleMode(input, c.start_mode);
    DWORD before = 0;
    ::GetConsoleMode(input, &before);
    ::FlushConsoleInputBuffer(input);

    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = nul;
    start.hStdError = nul;
    PROCESS_INFORMATION child{};
    std::string command = "\"" + program + "\"";
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &start, &child)) {
        return std::string(c.name) + ": could not start " + program;
    }
    // lowval reads 3 and the closing 0 from this line; the 9 stays in the
    // input stream's block, where the key wait must not look.
    write_keys(input, typed("3 0 9\r"));
    DWORD during = await_key_wait(input, child.hProcess);
    if (c.interrupt) {
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    } else {
        write_keys(input, c.keys);
    }
    std::string line = c.name;
    if (::WaitForSingleObject(child.hProcess, patience_ms) != WAIT_OBJECT_0) {
        ::TerminateProcess(child.hProcess, 99);
        ::WaitForSingleObject(child.hProcess, INFINITE);
        line += ": did not end";
    } else {
        DWORD status = 0;
        ::GetExitCodeProcess(child.hProcess, &status);
        line += ": exit " + std::to_string(status);
    }
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);

    constexpr DWORD key_mode_off = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
    if (during == (before & ~key_mode_off)) {
        line += ", wait mode right";
    } else {
        line += ", wait mode " + hex(during) + " from " + hex(before);
    }
    DWORD after = 0;
    ::GetConsoleMode(input, &after);
    if (after == before) {
        line += ", mode as found";
    } else {
        line += ", mode " + hex(after) + " not " + hex(before);
    }
    return line + "\n";
}

BOOL WINAPI survive(DWORD) { return TRUE; }

// A console screen buffer in place of standard input: the key wait can set
// its mode, as that of a console, but reading input from it fails. The
// read must give the failure, never a key, and leave the mode as found.
std::string failed_console_read() {
    HANDLE screen =
        ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD before = 0;
    if (screen == INVALID_HANDLE_VALUE || !::GetConsoleMode(screen, &before)) {
        return "screen buffer: not opened\n";
    }
    std::string line = "screen buffer:";
    // The key wait's own change of mode is taken there, so the read is the
    // console's.
    if (!::SetConsoleMode(screen, 0) || !::SetConsoleMode(screen, before)) {
        line += " mode not settable";
    }
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    ::SetStdHandle(STD_INPUT_HANDLE, screen);
    console_io::key_press key = console_io::platform::read_key();
    ::SetStdHandle(STD_INPUT_HANDLE, input);
    line += " code " + std::to_string(key.code) + ", error ";
    line += key.error != 0 ? console_io::platform::error_text(key.error) : "none";
    DWORD after = 0;
    ::GetConsoleMode(screen, &after);
    line += after == before ? ", mode as found" : ", mode " + hex(after) + " not " + hex(before);
    ::CloseHandle(screen);
    return line + "\n";
}

} // namespace

// partlist refuses each argument on standard error, here the console,
// whose output code page is 437: the refusal must show the characters
// themselves, which that code page cannot all hold.
std::string arguments_on_screen(const std::string& partlist) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, OPEN_EXISTING, 0, nullptr);
    HANDLE nul =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, OPEN_EXISTING, 0, nullptr);
    UINT code_page = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(437);
    std::string report;
    const struct {
        const char* name;
        const wchar_t* argument;
    } cases[] = {{"cafe with an acute accent", L"caf\u00e9"}, {"nihon", L"\u65e5\u672c"}};
    for (const auto& c : cases) {
        std::wstring command(partlist.begin(), partlist.end());
        console_io::testing::win32_child child(L"\"" + command + L"\" " + c.argument, nul, nul,
                                               screen);
        std::string line = std::string("argument ") + c.name + ":";
        if (!child.started) {
            report += line + " could not start\n";
            continue;
        }
        DWORD status = child.wait(patience_ms);
        line += " exit " + std::to_string(status);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(screen, &info);
        std::wstring shown(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
        DWORD got = 0;
        ::ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(shown.size()),
                                      COORD{0, 0}, &got);
        shown.resize(got);
        const std::wstring wanted = std::wstring(L"unexpected argument '") + c.argument + L"'";
        line += shown.find(wanted) != std::wstring::npos ? ", shown" : ", not shown";
        report += line + "\n";
    }
    ::SetConsoleOutputCP(code_page);
    ::CloseHandle(nul);
    ::CloseHandle(screen);
    return report;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(input, &mode)) return 3; // not at a console
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE nul = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                               nullptr);
    // The feeder lives on after the control events that it sends.
    ::SetConsoleCtrlHandler(survive, TRUE);

    std::string report;
    for (const key_case& c : cases()) report += run_case(argv[1], input, nul, c);
    report += failed_console_read();
    if (argc == 4) report += arguments_on_screen(argv[3]);
    ::SetConsoleMode(input, mode);

    HANDLE file = ::CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !::WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr)) {
        return 4;
    }
    ::CloseHandle(file);
    // Tells whoever watches the screen that the report is complete.
    const char done[] = "key_feeder done\r\n";
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), done, sizeof done - 1, &written, nullptr);
    return 0;
}
