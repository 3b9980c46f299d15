// SPDX-License-Identifier: MIT
#include "support/pty_run.h"
#include "support/run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace console_io::testing {
namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error("pty_run: " + what + ": " + std::strerror(error));
}

void close_if_open(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Moves a new descriptor to 3 or above, closed on exec. A test run with a
// standard descriptor closed would otherwise get it back from open, and the
// program's own 0, 1 or 2 would then be overwritten while it is set up.
int keep_high(int fd, const std::string& what) {
    if (fd < 0) fail(what, errno);
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int error = errno;
    ::close(fd);
    if (high < 0) fail(what, error);
    return high;
}

// What the program side needs, all prepared before the fork: the child may
// only make calls that are safe between fork and exec.
struct child_plan {
    int slave;
    int input;  // the file for standard input, or -1 for the terminal
    int output; // the file for standard output, or -1 for the terminal
    int errors; // the file for standard error, or -1 for the terminal
    bool close_stdin;
    bool ignore_hangup;
    char* const* argv;
    int report; // receives the failing step and errno if exec is not reached
};

constexpr const char* child_steps[] = {"setsid", "make the terminal controlling", "set up descriptors",
                                       "exec"};

// Tells the parent which step failed and why, and ends the child.
[[noreturn]] void report_failure(int report, int step) {
    int failure[2] = {step, errno};
    [[maybe_unused]] ssize_t ignored = ::write(report, failure, sizeof failure);
    ::_exit(127);
}

[[noreturn]] void run_child(const child_plan& plan) {
    auto die = [&](int step) { report_failure(plan.report, step); };
    if (::setsid() < 0) die(0);
    if (::ioctl(plan.slave, TIOCSCTTY, 0) < 0) die(1);
    // A program under test starts as it would from a fresh shell, whatever
    // the test runner ignores or blocks, and a killed one leaves no core.
    for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
    if (plan.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (::dup2(plan.input >= 0 ? plan.input : plan.slave, 0) < 0) die(2);
    if (plan.close_stdin) ::close(0);
    if (::dup2(plan.output >= 0 ? plan.output : plan.slave, 1) < 0) die(2);
    if (::dup2(plan.errors >= 0 ? plan.errors : plan.slave, 2) < 0) die(2);
    ::execv(plan.argv[0], plan.argv);
    report_failure(plan.report, 3);
}

enum class taken { some, none, closed };

// Waits up to the given time for the terminal to show something, and
// appends one block of it to the transcript.
taken take_output(int master, std::string& transcript, int milliseconds) {
    pollfd ready{master, POLLIN, 0};
    int r = ::poll(&ready, 1, milliseconds);
    if (r < 0 && errno != EINTR) fail("poll the terminal", errno);
    if (r <= 0) return taken::none;
    char block[4096];
    ssize_t n = ::read(master, block, sizeof block);
    if (n > 0) {
        transcript.append(block, static_cast<std::size_t>(n));
        return taken::some;
    }
    // Nothing can arrive any more once every program side is closed.
    return n < 0 && errno == EINTR ? taken::none : taken::closed;
}

} // namespace

pty_run::pty_run(std::string program, std::vector<std::string> args, pty_options options) {
    int input = -1;
    int output = -1;
    int errors = -1;
    int report[2] = {-1, -1};
    try {
        // Step 1: the terminal, both sides, and its starting settings.
        master_ = keep_high(::posix_openpt(O_RDWR | O_NOCTTY), "posix_openpt");
        if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("unlockpt", errno);
        const char* name = ::ptsname(master_);
        if (name == nullptr) fail("ptsname", errno);
        slave_ = keep_high(::open(name, O_RDWR | O_NOCTTY), std::string("open ") + name);
        if (options.nonblocking && ::fcntl(slave_, F_SETFL, ::fcntl(slave_, F_GETFL) | O_NONBLOCK) != 0) {
            fail("fcntl", errno);
        }
        if (options.adjust_settings) {
            termios settings = this->settings();
            options.adjust_settings(settings);
            if (::tcsetattr(slave_, TCSANOW, &settings) != 0) fail("tcsetattr", errno);
        }

        // Step 2: the redirections, opened here so that a bad path is
        // reported to the test rather than lost in the child.
        if (options.stdin_fd >= 0 && !options.close_stdin) {
            input = keep_high(::fcntl(options.stdin_fd, F_DUPFD_CLOEXEC, 3), "dup stdin_fd");
        } else if (!options.stdin_path.empty() && !options.close_stdin) {
            input = keep_high(::open(options.stdin_path.c_str(), O_RDONLY), "open " + options.stdin_path);
        }
        if (!options.stdout_path.empty()) {
            output = keep_high(::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                               "open " + options.stdout_path);
        }
        if (!options.stderr_path.empty()) {
            errors = keep_high(::open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                               "open " + options.stderr_path);
        }
        int raw[2];
        if (::pipe(raw) != 0) fail("pipe", errno);
        report[1] = raw[1]; // closed below should the next step fail
        report[0] = keep_high(raw[0], "pipe");
        report[1] = keep_high(std::exchange(report[1], -1), "pipe");

        // Step 3: start the program, and learn whether it got as far as exec.
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        if (options.wrap) words = wrapped(std::move(words));
        std::vector<char*> argv;
        for (std::string& a : words) argv.push_back(a.data());
        argv.push_back(nullptr);
        child_plan plan{slave_,          input, output, errors, options.close_stdin, options.ignore_hangup,
                        argv.data(), report[1]};
        pid_ = ::fork();
        if (pid_ < 0) fail("fork", errno);
        if (pid_ == 0) run_child(plan);
        close_if_open(report[1]);
        close_if_open(input);
        close_if_open(output);
        close_if_open(errors);
        int failure[2];
        ssize_t got;
        while ((got = ::read(report[0], failure, sizeof failure)) < 0 && errno == EINTR) {
        }
        close_if_open(report[0]);
        if (got == sizeof failure) {
            wait();
            fail(std::string(child_steps[failure[0]]) + " " + program, failure[1]);
        }
    } catch (...) {
        close_if_open(input);
        close_if_open(output);
        close_if_open(errors);
        close_if_open(report[0]);
        close_if_open(report[1]);
        close_if_open(master_);
        close_if_open(slave_);
        throw;
    }
}

pty_run::~pty_run() {
    if (pid_ > 0 && !reaped_) {
        try {
            wait(std::chrono::milliseconds(0));
        } catch (const std::exception&) {
            // Someone else reaped it; there is nothing left to end.
        }
    }
    close_if_open(master_);
    close_if_open(slave_);
}

void pty_run::send(std::string_view keys) {
    while (!keys.empty()) {
        ssize_t done = ::write(master_, keys.data(), keys.size());
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) fail("write to the terminal", errno);
        keys.remove_prefix(static_cast<std::size_t>(done));
    }
}

void pty_run::hang_up() { close_if_open(master_); }

std::string pty_run::read_until(std::string_view needle, std::chrono::milliseconds timeout) {
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + timeout;
    for (;;) {
        // What the terminal has shown already is taken before looking, so
        // that an empty needle or a zero timeout still sees all of it.
        taken last;
        while ((last = take_output(master_, transcript_, 0)) == taken::some) {
        }
        std::size_t at = transcript_.find(needle, matched_end_);
        if (at != std::string::npos) {
            matched_end_ = at + needle.size();
            return transcript_;
        }
        clock::time_point now = clock::now();
        if (last == taken::closed || now >= deadline) return transcript_;
        // Rounded up, so that a wait never ends just short of the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        if (take_output(master_, transcript_, static_cast<int>(left)) == taken::closed) {
            return transcript_;
        }
    }
}

termios pty_run::settings() const {
    termios now{};
    if (::tcgetattr(slave_, &now) != 0) fail("tcgetattr", errno);
    return now;
}

void pty_run::set_settings(const termios& settings) {
    if (::tcsetattr(slave_, TCSANOW, &settings) != 0) fail("tcsetattr", errno);
}

int pty_run::status_flags() const { return ::fcntl(slave_, F_GETFL); }

pid_t pty_run::foreground_group() const {
    pid_t group = -1;
    if (::ioctl(master_, TIOCGPGRP, &group) != 0) fail("TIOCGPGRP", errno);
    return group;
}

int pty_run::input_queued() const {
    int queued = 0;
    if (::ioctl(slave_, FIONREAD, &queued) != 0) fail("FIONREAD", errno);
    return queued;
}

bool pty_run::running() {
    if (reaped_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

void pty_run::signal(int signal_number) {
    if (reaped_) throw std::logic_error("pty_run: signal after the program was reaped");
    if (::kill(pid_, signal_number) != 0) fail("kill", errno);
}

int pty_run::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int options = WNOHANG;
    while (!reaped_) {
        pid_t done = ::waitpid(pid_, &status_, options);
        if (done < 0 && errno != EINTR) fail("waitpid", errno);
        if (done == pid_) {
            reaped_ = true;
        } else if (options == WNOHANG && std::chrono::steady_clock::now() >= deadline) {
            // The program leads a process group of its own: end all of it.
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            options = 0;
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return status_;
}

std::string describe_settings(const termios& t) {
    char head[160];
    std::snprintf(head, sizeof head, "iflag=%#lx oflag=%#lx cflag=%#lx lflag=%#lx ispeed=%lu ospeed=%lu cc=",
                  static_cast<unsigned long>(t.c_iflag), static_cast<unsigned long>(t.c_oflag),
                  static_cast<unsigned long>(t.c_cflag), static_cast<unsigned long>(t.c_lflag),
                  static_cast<unsigned long>(cfgetispeed(&t)), static_cast<unsigned long>(cfgetospeed(&t)));
    std::string text = head;
    for (int i = 0; i < NCCS; ++i) {
        char one[4];
        std::snprintf(one, sizeof one, "%02x", static_cast<unsigned>(t.c_cc[i]));
        if (i != 0) text += ' ';
        text += one;
    }
    return text;
}

} // namespace console_io::testing
