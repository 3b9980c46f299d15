// SPDX-License-Identifier: MIT
#include "support/process_state.h"

#include <cstring>
#include <fstream>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace console_io::testing {

bool blocked_in_read(pid_t pid, std::size_t count) {
    // The system call's number, then its arguments in hex: descriptor,
    // buffer, size.
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    std::string buffer;
    std::string size;
    if (!(file >> number >> fd >> buffer >> size)) return false;
    return number == SYS_read && std::stoul(fd, nullptr, 16) == 0 &&
           std::stoul(size, nullptr, 16) == count;
}

std::string ending_of(int wait_status) {
    if (WIFEXITED(wait_status)) return "exit " + std::to_string(WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status)) {
        return std::string("signal ") + ::strsignal(WTERMSIG(wait_status));
    }
    return "wait status " + std::to_string(wait_status);
}

} // namespace console_io::testing
