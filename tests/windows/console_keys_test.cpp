// SPDX-License-Identifier: MIT
// The key wait at a real Windows console: key_feeder, a Windows program,
// runs on a pseudo-terminal of its own, so that wine gives it a console,
// and drives lowval's key wait there with key events (see key_feeder.cpp).
// This host test starts it and compares its report line by line.
#include "support/pty_run.h"
#include "support/scratch_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

#ifndef KEY_FEEDER
#error "KEY_FEEDER must name the key_feeder program"
#endif
#ifndef LOWVAL_PATH
#error "LOWVAL_PATH must name the lowval program under test"
#endif
#ifndef PARTLIST_PATH
#error "PARTLIST_PATH must name the partlist program under test"
#endif

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

// Wine shows this machine's root directory as drive Z:.
std::string windows_path(const std::string& path) {
    std::string shown = "Z:" + path;
    for (char& c : shown) {
        if (c == '/') c = '\\';
    }
    return shown;
}

// Whether a live process (not one that has ended and waits to be reaped)
// is left in the session `session`, as /proc shows the sessions.
bool session_has_processes(pid_t session) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The fields after the command's name, which ends in the last ')':
        // state, parent, process group, session.
        std::size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream fields(stat.substr(end + 1));
        char state = 0;
        long parent = 0;
        long group = 0;
        long its_session = 0;
        if (fields >> state >> parent >> group >> its_session && its_session == session &&
            state != 'Z') {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

TEST(ConsoleKeys, EachKeyEndsTheWaitWithItsCodeAndTheModeComesBack) {
    scratch_file report;
    pty_run tty(KEY_FEEDER, {windows_path(LOWVAL_PATH), windows_path(report.path()),
                             windows_path(PARTLIST_PATH)});
    const termios before = tty.settings();
    // The screen is drained while the feeder works, so that it never waits
    // for room on the terminal.
    tty.read_until("key_feeder done", 60s);
    int status = tty.wait(60s);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "key_feeder ended with wait status " << status;
    EXPECT_EQ(report.contents(),
              "letter a: exit 97, wait mode right, mode as found\n"
              "shift and A: exit 65, wait mode right, mode as found\n"
              "enter: exit 13, wait mode right, mode as found\n"
              "escape: exit 27, wait mode right, mode as found\n"
              "ctrl-c: exit 3, wait mode right, mode as found\n"
              "cursor up: exit 0, wait mode right, mode as found\n"
              "cursor left: exit 0, wait mode right, mode as found\n"
              "f1: exit 0, wait mode right, mode as found\n"
              "f12: exit 0, wait mode right, mode as found\n"
              "alt and x: exit 0, wait mode right, mode as found\n"
              "altgr and q: exit 64, wait mode right, mode as found\n"
              "alt and keypad 6 5: exit 65, wait mode right, mode as found\n"
              "modifiers alone, then z: exit 122, wait mode right, mode as found\n"
              "a release alone, then b: exit 98, wait mode right, mode as found\n"
              "digit 7: exit 55, wait mode right, mode as found\n"
              "letter a from an unusual mode: exit 97, wait mode right, mode as found\n"
              // Windows itself takes Ctrl-Break as an interrupt, which ends
              // the program with status 0xC000013A; wine hands it to the
              // program as a key without a code.
              "ctrl-break: exit 0, wait mode right, mode as found\n"
              // Windows ends a program by Ctrl-C with status 0xC000013A;
              // wine's default handler ends it with 0.
              "ctrl-c event: exit 0, wait mode right, mode as found\n"
              "screen buffer: code 0, error Bad file descriptor, mode as found\n"
              // Standard error at the console, in code page 437.
              "argument cafe with an acute accent: exit 2, shown\n"
              "argument nihon: exit 2, shown\n");
    // Wine's console host, which puts the terminal into raw mode for the
    // feeder and its programs and back as it ends, outlives the feeder in
    // the feeder's session: on a busy machine for seconds. The terminal is
    // compared once all of the session has gone.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (session_has_processes(tty.pid()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(session_has_processes(tty.pid()))
        << "wine's console host was still there after 60 s";
    EXPECT_EQ(describe_settings(tty.settings()), describe_settings(before))
        << "the console left the terminal changed";
}

} // namespace
} // namespace console_io::testing
