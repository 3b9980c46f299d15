// SPDX-License-Identifier: MIT
// Signals that end the programs while they sit at a terminal: during line
// input, before the Enter, and during the key wait of midval and lowval.
// However a program dies, it dies of that signal, and the terminal's
// settings are afterwards exactly what they were before it started. And
// the stops of job control during the key wait: the terminal is as found
// while the program is stopped, and the wait goes on once it continues.

#include "support/program_paths.h"
#include "support/job_shell.h"
#include "support/process_state.h"
#include "support/program_text.h"
#include "support/pty_run.h"
#include "support/run_program.h"
#include "support/terminal_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <vector>

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

enum class moment { line_input, key_wait };

struct signal_case {
    std::string program;
    std::string name; // for the test's name: program, moment, signal
    moment when;
    std::string typed; // what is typed before the signal comes
    int signal;
    bool from_key; // sent by the terminal's interrupt key, not by kill
};

void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }

// For each program: a line input cut short before its Enter, and, for the
// two that have one, the whole input, after which the key wait begins.
std::vector<signal_case> signal_cases() {
    const struct {
        const char* name;
        std::string path;
        std::string half_line;
        std::string whole;
    } programs[] = {
        {"partlist", PARTLIST_PATH, "6\r3", ""},
        {"midval", MIDVAL_PATH, "3\r5 1", "3\r5 1 3\r"},
        {"lowval", LOWVAL_PATH, "5 -2\r7", "5 -2 0\r"},
    };
    const struct {
        const char* name;
        int number;
    } signals[] = {{"Int", SIGINT}, {"Term", SIGTERM}, {"Hup", SIGHUP}, {"Quit", SIGQUIT}};
    std::vector<signal_case> cases;
    for (const auto& p : programs) {
        const std::string base = std::string(p.name) + "_";
        for (const auto& s : signals) {
            cases.push_back({p.path, base + "LineInput_" + s.name, moment::line_input, p.half_line,
                             s.number, false});
            if (!p.whole.empty()) {
                cases.push_back({p.path, base + "KeyWait_" + s.name, moment::key_wait, p.whole,
                                 s.number, false});
            }
        }
        // At line input the interrupt key is the terminal's, and it works.
        cases.push_back({p.path, base + "LineInput_CtrlC", moment::line_input, p.half_line + "\x03",
                         SIGINT, true});
    }
    return cases;
}

// Settings unlike the system's defaults in fields the key wait changes, so
// that putting back the defaults instead of what was there shows. The
// interrupt key stays Ctrl-C for the row that types it.
void make_unusual(termios& t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON);
    t.c_iflag |= IXOFF;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    t.c_cc[VMIN] = 3;
    t.c_cc[VTIME] = 7;
}

bool syscalls_visible() {
    std::ifstream file("/proc/self/syscall");
    std::string word;
    return static_cast<bool>(file >> word);
}

// Line input: the input stream waits in a read of its 512-byte block for
// a line that has not been ended yet.
void await_line_input(pty_run& tty) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!blocked_in_read(tty.pid(), 512)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the program never waited for a line; the terminal shows: "
            << printable(tty.read_until("", 0ms));
        std::this_thread::sleep_for(1ms);
    }
}

class signal_at_terminal : public ::testing::TestWithParam<signal_case> {};

TEST_P(signal_at_terminal, DiesOfItAndLeavesTheTerminalAsFound) {
    const signal_case& c = GetParam();
    if (c.when == moment::line_input && !syscalls_visible()) {
        GTEST_SKIP() << "/proc does not show where a process waits";
    }
    pty_options options;
    options.adjust_settings = make_unusual;
    pty_run tty(c.program, {}, options);
    const termios before = tty.settings();

    if (c.when == moment::line_input) {
        // The half line first, so that the program waits with it typed; the
        // interrupt key, if any, comes after that.
        const std::string line = c.from_key ? c.typed.substr(0, c.typed.size() - 1) : c.typed;
        tty.send(line);
        ASSERT_NO_FATAL_FAILURE(await_line_input(tty));
        if (c.from_key) tty.send(c.typed.substr(line.size()));
    } else {
        // The terminal leaves line mode only once the handlers that put it
        // back are in place.
        tty.send(c.typed);
        ASSERT_NO_FATAL_FAILURE(await_key_wait(tty, "the program"));
    }
    if (!c.from_key) tty.signal(c.signal);

    EXPECT_EQ(ending_of(tty.wait(patience)), std::string("signal ") + ::strsignal(c.signal));
    EXPECT_EQ(describe_settings(tty.settings()), describe_settings(before));
}

INSTANTIATE_TEST_SUITE_P(Signals, signal_at_terminal, ::testing::ValuesIn(signal_cases()),
                         [](const auto& info) { return info.param.name; });

// The stops of job control at the key wait, under a stand-in for the
// shell: stopped, the program leaves the terminal as it found it; brought
// back to the foreground, it is in single-key mode again and a key ends
// it as usual, with the terminal as found.
struct stop_case {
    std::string name;
    std::string program;
    std::string typed;  // the whole input, with the line ends Enter sends
    std::string result; // the line printed before the wait
    int signal;
};

void PrintTo(const stop_case& c, std::ostream* os) { *os << c.name; }

std::vector<stop_case> stop_cases() {
    const struct {
        const char* name;
        int number;
    } signals[] = {{"Tstp", SIGTSTP}, {"Ttin", SIGTTIN}, {"Ttou", SIGTTOU}};
    std::vector<stop_case> cases;
    for (const auto& s : signals) {
        cases.push_back({std::string("midval_") + s.name, MIDVAL_PATH, "3\r5 1 3\r", "Result 1", s.number});
        cases.push_back({std::string("lowval_") + s.name, LOWVAL_PATH, "5 -2 0\r", "Minimum value is -2",
                         s.number});
    }
    return cases;
}

// Waits for the program's next change and gives it as text.
std::string next_change_of(job_shell& shell) {
    int status = shell.next_change(patience);
    if (status == -1) return "no change";
    if (WIFSTOPPED(status)) return std::string("stopped by ") + ::strsignal(WSTOPSIG(status));
    if (WIFCONTINUED(status)) return "continued";
    return ending_of(status);
}

bool in_single_key_mode(const termios& t) { return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

// Waits until the terminal is in single-key mode, the key wait's.
void await_single_key_mode(job_shell& shell) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!in_single_key_mode(shell.settings())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the terminal never went into single-key mode; it shows: " << printable(shell.screen());
        std::this_thread::sleep_for(1ms);
    }
}

class stop_at_key_wait : public ::testing::TestWithParam<stop_case> {};

// A wrapper (valgrind) takes the program's signals and carries out their
// default actions itself, and it does not stop for one.
#define SKIP_UNDER_WRAPPER()                                                                       \
    if (!test_wrapper().empty()) GTEST_SKIP() << "under the wrapper the stop would be the wrapper's"

TEST_P(stop_at_key_wait, RestoresTheTerminalWhileStoppedAndWaitsOnWhenContinued) {
    SKIP_UNDER_WRAPPER();
    const stop_case& c = GetParam();
    job_shell shell(c.program);
    const termios before = shell.settings();
    shell.send(c.typed);
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));

    ::kill(shell.program(), c.signal);
    ASSERT_EQ(next_change_of(shell), std::string("stopped by ") + ::strsignal(c.signal));
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));

    shell.foreground();
    ASSERT_EQ(next_change_of(shell), "continued");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));

    shell.send("a");
    EXPECT_EQ(next_change_of(shell), "exit 97");
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
    std::this_thread::sleep_for(50ms);
    EXPECT_NE(shell.screen().find(c.result), std::string::npos) << printable(shell.screen());
}

INSTANTIATE_TEST_SUITE_P(JobControl, stop_at_key_wait, ::testing::ValuesIn(stop_cases()),
                         [](const auto& info) { return info.param.name; });

// Continued in the background, the program leaves the terminal alone, as
// the shell has it; its read there stops it again, and only the return to
// the foreground brings single-key mode back.
TEST(JobControl, ContinuedInTheBackgroundLeavesTheTerminalAloneUntilForeground) {
    SKIP_UNDER_WRAPPER();
    job_shell shell(MIDVAL_PATH);
    const termios before = shell.settings();
    shell.send("1\r5\r");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));

    ::kill(shell.program(), SIGTSTP);
    ASSERT_EQ(next_change_of(shell), std::string("stopped by ") + ::strsignal(SIGTSTP));
    shell.background();
    EXPECT_EQ(next_change_of(shell), "continued");
    EXPECT_EQ(next_change_of(shell), std::string("stopped by ") + ::strsignal(SIGTTIN));
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));

    shell.foreground();
    ASSERT_EQ(next_change_of(shell), "continued");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    shell.send("\x1a"); // Ctrl-Z is a key at the wait, not a stop
    EXPECT_EQ(next_change_of(shell), "exit 26");
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
}

} // namespace
} // namespace console_io::testing
