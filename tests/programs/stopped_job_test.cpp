// SPDX-License-Identifier: MIT
// A program stopped by job control at its key wait and continued: settings
// that the user changed at the shell meanwhile, in any one field, are the
// ones it leaves; and a job that its shell left behind, orphaned in the
// background of its terminal, reports the key read that the system fails.

#include "support/job_shell.h"
#include "support/process_state.h"
#include "support/program_lines.h"
#include "support/program_text.h"
#include "support/pty_run.h"
#include "support/run_program.h"
#include "support/terminal_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef LOWVAL_PATH
#error "LOWVAL_PATH must name the lowval binary under test"
#endif

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

// A wrapper (valgrind) takes the program's signals and carries out their
// default actions itself, and it does not stop for one.
#define SKIP_UNDER_WRAPPER()                                                                       \
    if (!test_wrapper().empty())                                                                   \
    GTEST_SKIP() << "under the wrapper the stop would be the "                                     \
                    "wrapper's"

// Waits until the program waits for its key, for as long as it takes.
void await_wait_for_key(pid_t program) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!blocked_in_untimed_wait(program)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the program never waited for its key";
        std::this_thread::sleep_for(1ms);
    }
}

// One field of the settings changed, as the shell's stty changes it.
struct settings_change {
    const char* name;
    void (*change)(termios&);
};

const settings_change changes[] = {
    {"output modes (stty tab3)", [](termios& t) { t.c_oflag = (t.c_oflag & ~TABDLY) | TAB3; }},
    {"control modes (stty cstopb)", [](termios& t) { t.c_cflag |= CSTOPB; }},
    {"local modes (stty -echoctl)",
     [](termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL); }},
    {"a control character (stty intr ^X)", [](termios& t) { t.c_cc[VINTR] = 0x18; }},
    {"the speed (stty 9600)",
     [](termios& t) {
         ::cfsetispeed(&t, B9600);
         ::cfsetospeed(&t, B9600);
     }},
};

// The terminal as found: the system's defaults, or already raw as a
// full-screen program may leave it, in the very form the key wait gives
// it, so that only the changed field tells the new settings from the
// wait's own.
struct starting_settings {
    const char* name;
    void (*make)(termios&);
    const char* typed; // lowval's series, ended by its zero and a separator
};

const starting_settings starts[] = {
    {"defaults", [](termios&) {}, "5 -2 0\r"},
    {"raw",
     [](termios& t) {
         ::cfmakeraw(&t);
         t.c_lflag &= ~static_cast<tcflag_t>(ECHOE | ECHOK);
     },
     "5 -2 0 "},
};

// Stopped at the wait, the program has put the terminal back; the user
// changes one field at the shell, and fg brings the program back. The wait
// goes on in single-key mode made from the changed settings, and they are
// what the program leaves once a key ends it.
TEST(StoppedAtTheKeyWait, KeepsSettingsChangedInAnyOneField) {
    SKIP_UNDER_WRAPPER();
    for (const starting_settings& start : starts) {
        for (const settings_change& c : changes) {
            SCOPED_TRACE(std::string(start.name) + ", " + c.name);
            job_shell shell(LOWVAL_PATH);
            termios found = shell.settings();
            start.make(found);
            shell.set_settings(found);
            shell.send(start.typed);
            ASSERT_NO_FATAL_FAILURE(await_wait_for_key(shell.program()));
            termios waiting = shell.settings();

            ::kill(shell.program(), SIGTSTP);
            const int stop = shell.next_change(patience);
            ASSERT_TRUE(WIFSTOPPED(stop) && WSTOPSIG(stop) == SIGTSTP) << ending_of(stop);
            ASSERT_EQ(describe_settings(shell.settings()), describe_settings(found));
            termios changed = found;
            c.change(changed);
            shell.set_settings(changed);
            shell.foreground();
            ASSERT_TRUE(WIFCONTINUED(shell.next_change(patience)));
            ASSERT_NO_FATAL_FAILURE(await_wait_for_key(shell.program()));
            c.change(waiting);
            EXPECT_EQ(describe_settings(shell.settings()), describe_settings(waiting));

            shell.send("a");
            EXPECT_EQ(ending_of(shell.next_change(patience)), "exit 97");
            EXPECT_EQ(describe_settings(shell.settings()), describe_settings(changed));
        }
    }
}

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("nested shells: " + what + ": " + std::strerror(errno));
}

// A shell started from another shell, and the program started from it, as
// a user who typed `bash` at a login shell and then `nohup lowval` has
// them. The outer shell leads the session of a new pseudo-terminal; the
// inner shell runs in a process group of its own and starts the program in
// another one, in the foreground, with hang-ups ignored. When the program
// stops, the inner shell takes the terminal back. When the inner shell
// ends, the outer one takes the terminal, and nothing in the session is
// the parent of the program's group any more: the group is orphaned, and
// the system continues the stopped program (after a SIGHUP, ignored).
// The test then becomes the program's parent, so that it sees its end.
class nested_shells {
public:
    explicit nested_shells(std::string program) {
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) fail("PR_SET_CHILD_SUBREAPER");
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            fail("posix_openpt");
        const char* name = ::ptsname(master_);
        if (name == nullptr) fail("ptsname");
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        int report[2];
        int commands[2];
        if (slave_ < 0 || ::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(commands, O_CLOEXEC) != 0) {
            fail("open the terminal and the pipes");
        }
        std::vector<std::string> words = wrapped({std::move(program)});
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        outer_ = ::fork();
        if (outer_ < 0) fail("fork");
        if (outer_ == 0) {
            // The test's own ends: the inner shell must see the commands'
            // pipe end when the test closes its side.
            ::close(report[0]);
            ::close(commands[1]);
            lead(argv.data(), report[1], commands[0]);
        }
        ::close(report[1]);
        ::close(commands[0]);
        commands_ = commands[1];
        // The inner shell tells the program's process id, or ends.
        ssize_t got;
        while ((got = ::read(report[0], &program_, sizeof program_)) < 0 && errno == EINTR) {}
        ::close(report[0]);
        if (got != static_cast<ssize_t>(sizeof program_)) fail("start the program");
    }

    ~nested_shells() {
        end_inner_shell();
        if (program_ > 0 && !reaped_) ::kill(program_, SIGKILL);
        if (outer_ > 0) ::kill(-outer_, SIGKILL); // the outer shell's group holds the inner shell
        for (pid_t pid : {program_, outer_}) {
            while (pid > 0 && ::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        for (int fd : {master_, slave_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    nested_shells(const nested_shells&) = delete;
    nested_shells& operator=(const nested_shells&) = delete;

    pid_t program() const { return program_; }

    // Types a few keys, which the terminal takes in one go.
    void send(std::string_view keys) {
        if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            fail("type at the terminal");
        }
    }

    termios settings() const {
        termios now{};
        if (::tcgetattr(slave_, &now) != 0) fail("tcgetattr");
        return now;
    }

    // The process group in the terminal's foreground.
    pid_t terminal_owner() const {
        pid_t group = -1;
        if (::ioctl(master_, TIOCGPGRP, &group) != 0) fail("TIOCGPGRP");
        return group;
    }

    // The inner shell ends, as after `exit` at its prompt.
    void end_inner_shell() {
        if (commands_ >= 0) ::close(commands_);
        commands_ = -1;
    }

    // The program's end, once the test has become its parent, or -1 when it
    // has not ended within `timeout`.
    int program_end(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            if (::waitpid(program_, &status, WNOHANG) == program_) {
                reaped_ = true;
                return status;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(1ms);
        }
    }

    std::string screen() {
        for (;;) {
            pollfd ready{master_, POLLIN, 0};
            char block[4096];
            ssize_t n = ::poll(&ready, 1, 50) > 0 ? ::read(master_, block, sizeof block) : 0;
            if (n <= 0) return screen_;
            screen_.append(block, static_cast<std::size_t>(n));
        }
    }

private:
    // The outer shell: only system calls from here on, as after any fork.
    [[noreturn]] void lead(char* const* argv, int report, int commands) {
        if (::setsid() < 0 || ::ioctl(slave_, TIOCSCTTY, 0) < 0) ::_exit(126);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (int s : {SIGTTOU, SIGTTIN, SIGTSTP}) ::signal(s, SIG_IGN);
        pid_t inner = ::fork();
        if (inner < 0) ::_exit(126);
        if (inner == 0) run_inner(argv, report, commands);
        ::setpgid(inner, inner);
        ::close(report);
        ::close(commands);
        while (::waitpid(inner, nullptr, 0) < 0 && errno == EINTR) {}
        ::tcsetpgrp(slave_, ::getpgrp());
        for (;;) ::pause();
    }

    // The inner shell, in a group of its own, with the outer shell's
    // signals ignored as an interactive shell has them.
    [[noreturn]] void run_inner(char* const* argv, int report, int commands) {
        ::setpgid(0, 0);
        pid_t pid = ::fork();
        if (pid < 0) ::_exit(126);
        if (pid == 0) {
            ::setpgid(0, 0);
            ::tcsetpgrp(slave_, ::getpid());
            for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
            ::signal(SIGHUP, SIG_IGN);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            for (int fd = 0; fd < 3; ++fd) ::dup2(slave_, fd);
            ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        ::tcsetpgrp(slave_, pid);
        ::write(report, &pid, sizeof pid); // a pipe takes so few bytes whole
        ::close(report);
        for (;;) {
            pollfd command{commands, POLLIN, 0};
            if (::poll(&command, 1, 5) > 0) ::_exit(0); // the test ends this shell
            int status = 0;
            if (::waitpid(pid, &status, WUNTRACED | WNOHANG) == pid && WIFSTOPPED(status)) {
                ::tcsetpgrp(slave_, ::getpgrp());
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    int commands_ = -1;
    pid_t outer_ = -1;
    pid_t program_ = -1;
    bool reaped_ = false;
    std::string screen_;
};

// The key read of an orphaned job in the background cannot stop it for
// the terminal, as a read there otherwise does: the system fails it with
// EIO, and the program reports that, status 1, with the terminal as found.
TEST(StoppedAtTheKeyWait, OrphanedInTheBackgroundReportsTheFailedRead) {
    SKIP_UNDER_WRAPPER();
    nested_shells shells(LOWVAL_PATH);
    const termios found = shells.settings();
    shells.send("5 -2 0\r");
    ASSERT_NO_FATAL_FAILURE(await_wait_for_key(shells.program()));
    // Stopped, the program has put the terminal back; the inner shell then
    // takes it.
    ::kill(shells.program(), SIGTSTP);
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (shells.terminal_owner() == shells.program()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never stopped";
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(describe_settings(shells.settings()), describe_settings(found));

    shells.end_inner_shell();
    EXPECT_EQ(ending_of(shells.program_end(patience)), "exit 1");
    EXPECT_EQ(printable(shells.screen()),
              printable("5 -2 0\r\n" + as_shown(lowval_result_line("-2")) +
                        as_shown(std::string("lowval: the key could not be read (") +
                                 std::strerror(EIO) + ")\n")));
    EXPECT_EQ(describe_settings(shells.settings()), describe_settings(found));
}

} // namespace
} // namespace console_io::testing
