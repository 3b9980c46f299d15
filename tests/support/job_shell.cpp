// SPDX-License-Identifier: MIT
#include "support/job_shell.h"
#include "support/run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console_io::testing {
namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("job_shell: " + what + ": " + std::strerror(errno));
}

int high_cloexec(int fd, const std::string& what) {
    if (fd < 0) fail(what);
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    if (high < 0) fail(what);
    return high;
}

void write_all_to(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        p += done;
        n -= static_cast<std::size_t>(done);
    }
}

// The program's side, between fork and exec: its own group in the
// foreground, a fresh shell's signal state, the terminal as 0, 1 and 2.
[[noreturn]] void become_program(int slave, char* const* argv) {
    ::setpgid(0, 0);
    ::tcsetpgrp(slave, ::getpid()); // SIGTTOU is still ignored here, as in the leader
    for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execv(argv[0], argv);
    ::_exit(127);
}

// The leader: only system calls from here on, as after any fork.
[[noreturn]] void lead(int slave, char* const* argv, int changes, int commands) {
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0) ::_exit(126);
    // As an interactive shell: it is never stopped by its own terminal.
    ::signal(SIGTTOU, SIG_IGN);
    ::signal(SIGTTIN, SIG_IGN);
    ::signal(SIGTSTP, SIG_IGN);
    pid_t pid = ::fork();
    if (pid < 0) ::_exit(126);
    if (pid == 0) become_program(slave, argv);
    ::setpgid(pid, pid);
    ::tcsetpgrp(slave, pid);
    write_all_to(changes, &pid, sizeof pid);
    for (;;) {
        pollfd command{commands, POLLIN, 0};
        if (::poll(&command, 1, 5) > 0) {
            char c = 0;
            if (::read(commands, &c, 1) != 1) ::_exit(0); // the test is gone
            if (c == 'f') ::tcsetpgrp(slave, pid);
            ::kill(-pid, SIGCONT);
        }
        int status = 0;
        pid_t changed = ::waitpid(pid, &status, WUNTRACED | WCONTINUED | WNOHANG);
        if (changed != pid) continue;
        // A stopped job hands the terminal back to the shell.
        if (WIFSTOPPED(status)) ::tcsetpgrp(slave, ::getpgrp());
        write_all_to(changes, &status, sizeof status);
        if (WIFEXITED(status) || WIFSIGNALED(status)) ::_exit(0);
    }
}

bool read_within(int fd, void* into, std::size_t n, std::chrono::milliseconds timeout) {
    pollfd ready{fd, POLLIN, 0};
    int r;
    while ((r = ::poll(&ready, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {}
    if (r <= 0) return false;
    return ::read(fd, into, n) == static_cast<ssize_t>(n);
}

} // namespace

job_shell::job_shell(std::string program) {
    master_ = high_cloexec(::posix_openpt(O_RDWR | O_NOCTTY), "posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("unlockpt");
    const char* name = ::ptsname(master_);
    if (name == nullptr) fail("ptsname");
    slave_ = high_cloexec(::open(name, O_RDWR | O_NOCTTY), "open the terminal");
    int changes[2];
    int commands[2];
    if (::pipe2(changes, O_CLOEXEC) != 0 || ::pipe2(commands, O_CLOEXEC) != 0) fail("pipe2");
    std::vector<std::string> words = wrapped({std::move(program)});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    leader_ = ::fork();
    if (leader_ < 0) fail("fork");
    if (leader_ == 0) lead(slave_, argv.data(), changes[1], commands[0]);
    ::close(changes[1]);
    ::close(commands[0]);
    changes_ = changes[0];
    commands_ = commands[1];
    if (!read_within(changes_, &program_, sizeof program_, std::chrono::seconds(10))) {
        fail("the leader did not start the program");
    }
}

job_shell::~job_shell() {
    if (program_ > 0) ::kill(-program_, SIGKILL);
    if (leader_ > 0) {
        ::kill(leader_, SIGKILL);
        while (::waitpid(leader_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    for (int fd : {master_, slave_, changes_, commands_}) {
        if (fd >= 0) ::close(fd);
    }
}

void job_shell::send(std::string_view keys) {
    while (!keys.empty()) {
        ssize_t done = ::write(master_, keys.data(), keys.size());
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) fail("write to the terminal");
        keys.remove_prefix(static_cast<std::size_t>(done));
    }
}

termios job_shell::settings() const {
    termios now{};
    if (::tcgetattr(slave_, &now) != 0) fail("tcgetattr");
    return now;
}

int job_shell::next_change(std::chrono::milliseconds timeout) {
    int status = 0;
    return read_within(changes_, &status, sizeof status, timeout) ? status : -1;
}

void job_shell::command(char c) { write_all_to(commands_, &c, 1); }

void job_shell::foreground() { command('f'); }

void job_shell::background() { command('b'); }

std::string job_shell::screen() {
    for (;;) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0) return screen_;
        char block[4096];
        ssize_t n = ::read(master_, block, sizeof block);
        if (n <= 0) return screen_;
        screen_.append(block, static_cast<std::size_t>(n));
    }
}

} // namespace console_io::testing
