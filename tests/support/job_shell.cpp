// SPDX-License-Identifier: MIT
#include "support/job_shell.h"
#include "support/run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/close_range.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console_io::testing {
namespace {

// Reads errno, so call it straight after the call that failed.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("job_shell: " + what + ": " + std::strerror(errno));
}

int high_cloexec(int fd, const std::string& what) {
    if (fd < 0) fail(what);
    // Moves the descriptor to 3 or above. If the test process runs with 0, 1 or 2 closed, a new
    // terminal could land there, and the dup2 calls in become_program() would overwrite it.
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    if (high < 0) fail(what);
    return high;
}

// Gives up silently on any error but EINTR. The leader also uses it after the fork, where throwing
// is no option.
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

// What the leader's side needs, all prepared before the fork.
struct leader_plan {
    int slave;
    int input; // the program's standard input: the slave or a second terminal
    bool ignore_ttou;
    bool stays_in_foreground;
    char* const* argv;
    int changes;
    int commands;
};

// The program's side, between fork and exec: its own group in the
// foreground, a fresh shell's signal state, the terminal as 0, 1 and 2
// (or the second terminal as 0).
[[noreturn]] void become_program(const leader_plan& plan) {
    // The group and the foreground are set before exec, so the program finds itself in the
    // foreground from its first instruction. lead() makes the same two calls from its side, so it
    // does not matter which process runs first.
    int slave = plan.slave;
    ::setpgid(0, 0);
    ::tcsetpgrp(slave, ::getpid()); // SIGTTOU is still ignored here, as in the leader
    // Ignored signals stay ignored across exec, so the leader's SIG_IGN settings must be undone
    // here. This has to follow tcsetpgrp(): from a background group with SIGTTOU at its default,
    // that call would stop the process.
    for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
    if (plan.ignore_ttou) ::signal(SIGTTOU, SIG_IGN);
    // The signal mask also survives exec; a signal blocked in the test process would stay blocked
    // in the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::dup2(plan.input, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execv(plan.argv[0], plan.argv);
    ::_exit(127);
}

// A later job: a process group of its own that holds the terminal and
// does nothing, gone when the leader is.
void start_waiting_job(int slave) {
    pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A caught signal makes pause() return, hence the loop.
        for (;;) ::pause();
    }
    ::setpgid(pid, pid);
    ::tcsetpgrp(slave, pid);
}

// The leader: only system calls from here on, as after any fork.
[[noreturn]] void lead(const leader_plan& plan) {
    const int slave = plan.slave;
    const int changes = plan.changes;
    const int commands = plan.commands;
    // TIOCSCTTY works only for a session leader without a controlling terminal, so setsid() comes
    // first. On failure the exit closes the report pipe, and the constructor's read_within()
    // returns false.
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0) ::_exit(126);
    // As an interactive shell: it is never stopped by its own terminal.
    ::signal(SIGTTOU, SIG_IGN);
    ::signal(SIGTTIN, SIG_IGN);
    ::signal(SIGTSTP, SIG_IGN);
    pid_t pid = ::fork();
    if (pid < 0) ::_exit(126);
    if (pid == 0) become_program(plan);
    ::setpgid(pid, pid);
    ::tcsetpgrp(slave, pid);
    // The pid goes first, then one int per change; the constructor and next_change() read them in
    // that order and size.
    write_all_to(changes, &pid, sizeof pid);
    for (;;) {
        pollfd command{commands, POLLIN, 0};
        // The 5 ms limit also paces the waitpid() below: with no command pending, a change of the
        // program is noticed within about that time.
        if (::poll(&command, 1, 5) > 0) {
            char c = 0;
            if (::read(commands, &c, 1) != 1) ::_exit(0); // the test is gone
            if (c == 'j') {
                start_waiting_job(slave);
                continue;
            }
            // The terminal is handed over before SIGCONT, so the program is already in the
            // foreground when it wakes. For 'b' only the signal is sent.
            if (c == 'f') ::tcsetpgrp(slave, pid);
            ::kill(-pid, SIGCONT);
        }
        int status = 0;
        pid_t changed = ::waitpid(pid, &status, WUNTRACED | WCONTINUED | WNOHANG);
        // With WNOHANG, 0 means no change, and nothing is reported.
        if (changed != pid) continue;
        // A stopped job hands the terminal back to the shell.
        if (WIFSTOPPED(status) && !plan.stays_in_foreground) ::tcsetpgrp(slave, ::getpgrp());
        // Reported only after the terminal is taken back, so a test that has seen the stop can
        // rely on terminal_owner().
        write_all_to(changes, &status, sizeof status);
        if (WIFEXITED(status) || WIFSIGNALED(status)) ::_exit(0);
    }
}

bool read_within(int fd, void* into, std::size_t n, std::chrono::milliseconds timeout) {
    pollfd ready{fd, POLLIN, 0};
    int r;
    while ((r = ::poll(&ready, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {}
    if (r <= 0) return false;
    // A closed pipe also wakes poll(); the read then gives 0 bytes, which counts as failure just
    // as a timeout does.
    return ::read(fd, into, n) == static_cast<ssize_t>(n);
}

// A new pseudo-terminal: its test side and its program side.
void open_terminal(int& master, int& slave) {
    // O_NOCTTY keeps the terminal from becoming the test process's own; the leader must be able to
    // claim it. The program side can be opened only after unlockpt().
    master = high_cloexec(::posix_openpt(O_RDWR | O_NOCTTY), "posix_openpt");
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) fail("unlockpt");
    const char* name = ::ptsname(master);
    if (name == nullptr) fail("ptsname");
    slave = high_cloexec(::open(name, O_RDWR | O_NOCTTY), "open the terminal");
}

} // namespace

job_shell::job_shell(std::string program, job_options options) {
    open_terminal(master_, slave_);
    if (options.second_terminal) open_terminal(input_master_, input_slave_);
    int changes[2];
    int commands[2];
    if (::pipe2(changes, O_CLOEXEC) != 0 || ::pipe2(commands, O_CLOEXEC) != 0) fail("pipe2");
    std::vector<std::string> words{std::move(program)};
    words.insert(words.end(), options.args.begin(), options.args.end());
    words = wrapped(std::move(words));
    std::vector<char*> argv;
    // Built before the fork, since allocating memory in the child of a threaded process can
    // deadlock. The pointers lead into `words`, which must not change from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    leader_ = ::fork();
    if (leader_ < 0) fail("fork");
    const leader_plan plan{slave_,
                           input_slave_ >= 0 ? input_slave_ : slave_,
                           options.ignore_ttou,
                           options.stays_in_foreground,
                           argv.data(),
                           changes[1],
                           commands[0]};
    // lead() never returns, so only the test process goes on. It must close its copy of the
    // reports' write end, or the leader's death would not show as the end of the pipe.
    if (leader_ == 0) lead(plan);
    ::close(changes[1]);
    ::close(commands[0]);
    changes_ = changes[0];
    commands_ = commands[1];
    // Success means that the program's process exists, not that exec worked: a failed exec arrives
    // later through next_change() as exit status 127.
    if (!read_within(changes_, &program_, sizeof program_, std::chrono::seconds(10))) {
        fail("the leader did not start the program");
    }
}

job_shell::~job_shell() {
    // The checks matter: negating an unset -1 would name process 1, and kill(-1) below would reach
    // every process it may signal.
    if (program_ > 0) ::kill(-program_, SIGKILL);
    if (leader_ > 0) {
        ::kill(leader_, SIGKILL);
        // Only the leader is a child of the test process, so only it is reaped here.
        while (::waitpid(leader_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    for (int fd : {master_, slave_, input_master_, input_slave_, changes_, commands_}) {
        if (fd >= 0) ::close(fd);
    }
}

std::vector<pid_t> job_shell::program_children() const {
    const std::string pid = std::to_string(program_);
    // This lists the children of the program's main thread. If the program is gone the file does
    // not open, and the result is empty.
    std::ifstream file("/proc/" + pid + "/task/" + pid + "/children");
    std::vector<pid_t> children;
    for (pid_t child; file >> child;) children.push_back(child);
    return children;
}

void job_shell::send(std::string_view keys) { type_at(master_, keys); }

void job_shell::send_input(std::string_view keys) {
    type_at(input_master_ >= 0 ? input_master_ : master_, keys);
}

void job_shell::type_at(int master, std::string_view keys) {
    // A write may take only part of the keys; the rest goes in the next round.
    while (!keys.empty()) {
        ssize_t done = ::write(master, keys.data(), keys.size());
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

termios job_shell::input_settings() const {
    termios now{};
    if (::tcgetattr(input_slave_ >= 0 ? input_slave_ : slave_, &now) != 0) fail("tcgetattr");
    return now;
}

void job_shell::set_settings(const termios& settings) {
    // TCSANOW applies the settings at once and keeps typed input that is still unread.
    if (::tcsetattr(slave_, TCSANOW, &settings) != 0) fail("tcsetattr");
}

int job_shell::input_queued() const {
    int queued = 0;
    // While the terminal is in line mode, Linux counts finished lines only: "ab" typed without
    // Enter gives 0.
    if (::ioctl(input_slave_ >= 0 ? input_slave_ : slave_, FIONREAD, &queued) != 0)
        fail("FIONREAD");
    return queued;
}

pid_t job_shell::terminal_owner() const {
    pid_t group = -1;
    // Asked of the master side, because the slave side answers only a process whose controlling
    // terminal it is.
    if (::ioctl(master_, TIOCGPGRP, &group) != 0) fail("TIOCGPGRP");
    return group;
}

int job_shell::next_change(std::chrono::milliseconds timeout) {
    int status = 0;
    // A program that exits with 3 gives 768 on Linux, to be taken apart with WEXITSTATUS. Once the
    // leader has gone and its reports are read, the result is -1.
    return read_within(changes_, &status, sizeof status, timeout) ? status : -1;
}

// Does not wait for the leader to act; a test has to watch for the effect, by next_change() or
// terminal_owner().
void job_shell::command(char c) { write_all_to(commands_, &c, 1); }

void job_shell::foreground() { command('f'); }

void job_shell::background() { command('b'); }

void job_shell::start_later_job() { command('j'); }

std::string job_shell::screen() {
    for (;;) {
        pollfd ready{master_, POLLIN, 0};
        // A zero timeout takes only what is there now. `screen_` keeps growing, so each call
        // returns the whole output since the start.
        if (::poll(&ready, 1, 0) <= 0) return screen_;
        char block[4096];
        ssize_t n = ::read(master_, block, sizeof block);
        if (n <= 0) return screen_;
        screen_.append(block, static_cast<std::size_t>(n));
    }
}

} // namespace console_io::testing
