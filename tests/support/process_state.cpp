// SPDX-License-Identifier: MIT
#include "support/process_state.h"

#include <cstring>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace console_io::testing {

bool blocked_in_read(pid_t pid, std::size_t count) {
    // The system call's number, then its arguments in hex: descriptor,
    // buffer, size.
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    // The number stays -1 unless a decimal call number is read. A process that is not blocked has
    // only the word "running" here, so the extraction below fails, as it does when the file cannot
    // be opened.
    long number = -1;
    std::string fd;
    std::string buffer;
    std::string size;
    if (!(file >> number >> fd >> buffer >> size)) return false;
    // Base 16 accepts the 0x prefix of the arguments: a read of 512 bytes shows its size as 0x200.
    return number == SYS_read && std::stoul(fd, nullptr, 16) == 0 &&
           std::stoul(size, nullptr, 16) == count;
}

bool blocked_in_timed_wait(pid_t pid) {
    // The system call's number, then its arguments: the descriptors, their
    // count, the timeout.
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fds;
    std::string count;
    std::string timeout;
    if (!(file >> number >> fds >> count >> timeout)) return false;
    // The third argument of ppoll is a pointer to the time limit, not the limit itself. Null means
    // a wait without end, so any other value counts, however short the limit.
    return number == SYS_ppoll && std::stoul(timeout, nullptr, 16) != 0;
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
