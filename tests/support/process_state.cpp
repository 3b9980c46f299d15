// SPDX-License-Identifier: MIT
#include "support/process_state.h"

#include <cstring>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace console_io::testing {
namespace {

// The system call that a blocked process sleeps in: its number and its
// first three arguments.
struct system_call {
    long number = -1;
    unsigned long long args[3]{};
};

// Reads the call as /proc shows it; false for a process that runs, or
// where the system does not show it.
bool sleeping_in(pid_t pid, system_call& call) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string args[3];
    if (!(file >> call.number >> args[0] >> args[1] >> args[2])) return false;
    for (int i = 0; i < 3; ++i) call.args[i] = std::stoull(args[i], nullptr, 16);
    return true;
}

} // namespace

// read: the descriptor, the buffer, the size.
bool blocked_in_read(pid_t pid, std::size_t count) {
    system_call call;
    return sleeping_in(pid, call) && call.number == SYS_read && call.args[0] == 0 &&
           call.args[2] == count;
}

// ppoll: the descriptors, their count, the time limit (a pointer).
bool blocked_in_timed_wait(pid_t pid) {
    system_call call;
    return sleeping_in(pid, call) && call.number == SYS_ppoll && call.args[2] != 0;
}

// poll takes its time limit in milliseconds, negative for none; ppoll as
// a pointer, null for none.
bool blocked_in_untimed_wait(pid_t pid) {
    system_call call;
    if (!sleeping_in(pid, call)) return false;
#ifdef SYS_poll
    if (call.number == SYS_poll) return static_cast<int>(call.args[2]) < 0;
#endif
    return call.number == SYS_ppoll && call.args[2] == 0;
}

bool blocked_in_write(pid_t pid) {
    system_call call;
    return sleeping_in(pid, call) && call.number == SYS_write;
}

namespace {

// The state letter of /proc/PID/stat, after the name in parentheses (which
// may hold blanks); 0 for a process that is gone.
char state_of(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return 0;
    std::size_t name_end = line.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
}

} // namespace

bool is_stopped(pid_t pid) {
    char state = state_of(pid);
    return state == 'T' || state == 't';
}

bool has_ended(pid_t pid) {
    char state = state_of(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

unsigned long long held_signals(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        // The label is 7 characters long, and stoull skips the tab after it. With only SIGINT (2)
        // blocked, the result is 2, bit 1.
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

std::string ending_of(int wait_status) {
    if (WIFEXITED(wait_status)) return "exit " + std::to_string(WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status)) {
        return std::string("signal ") + ::strsignal(WTERMSIG(wait_status));
    }
    return "wait status " + std::to_string(wait_status);
}

} // namespace console_io::testing
