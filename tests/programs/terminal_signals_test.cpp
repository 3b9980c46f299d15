// SPDX-License-Identifier: MIT
// Signals that end the programs while they sit at a terminal: during line
// input, before the Enter, and during the key wait of midval and lowval.
// However a program dies, it dies of that signal, and the terminal's
// settings are afterwards exactly what they were before it started. And
// the stops of job control during the key wait: the terminal is as found
// while the program is stopped, and the wait goes on once it continues.
// A program in the background never changes the terminal, and settings
// changed while it was stopped are the ones it keeps; shown under a
// stand-in shell and under real interactive shells.

#include "support/job_shell.h"
#include "support/process_state.h"
#include "support/program_paths.h"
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
#include <unistd.h>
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

class SignalAtTerminal : public ::testing::TestWithParam<signal_case> {};

TEST_P(SignalAtTerminal, DiesOfItAndLeavesTheTerminalAsFound) {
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

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTerminal, ::testing::ValuesIn(signal_cases()),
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
        cases.push_back(
            {std::string("midval_") + s.name, MIDVAL_PATH, "3\r5 1 3\r", "Result 1", s.number});
        cases.push_back({std::string("lowval_") + s.name, LOWVAL_PATH, "5 -2 0\r",
                         "Minimum value is -2", s.number});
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

// The change that follows a continue: the shell that watches the program
// may not see the continue itself when the next change comes at once.
std::string change_after_continue(job_shell& shell) {
    std::string change = next_change_of(shell);
    return change == "continued" ? next_change_of(shell) : change;
}

bool in_single_key_mode(const termios& t) { return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

// Waits until the terminal is in single-key mode, the key wait's.
void await_single_key_mode(job_shell& shell) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!in_single_key_mode(shell.settings())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the terminal never went into single-key mode; it shows: "
            << printable(shell.screen());
        std::this_thread::sleep_for(1ms);
    }
}

class StopAtKeyWait : public ::testing::TestWithParam<stop_case> {};

// A wrapper (valgrind) takes the program's signals and carries out their
// default actions itself, and it does not stop for one.
#define SKIP_UNDER_WRAPPER()                                                                       \
    if (!test_wrapper().empty())                                                                   \
    GTEST_SKIP() << "under the wrapper the stop would be the "                                     \
                    "wrapper's"

TEST_P(StopAtKeyWait, RestoresTheTerminalWhileStoppedAndWaitsOnWhenContinued) {
    SKIP_UNDER_WRAPPER();
    const stop_case& c = GetParam();
    job_shell shell(c.program);
    const termios before = shell.settings();
    shell.send(c.typed);
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));

    ::kill(shell.program(), c.signal);
    ASSERT_EQ(next_change_of(shell), std::string("stopped by ") + ::strsignal(c.signal));
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
    // Stopped, it holds the signals it took: one sent meanwhile waits to
    // be carried out by the wait once it goes on, never halfway through.
    // Only a continue comes in at once, which ends the stop.
    const unsigned long long held = held_signals(shell.program());
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPWR, SIGTRAP, SIGRTMIN, SIGRTMAX}) {
        EXPECT_NE(held & (1ull << (s - 1)), 0u) << ::strsignal(s) << " is not held";
    }
    EXPECT_EQ(held & (1ull << (SIGCONT - 1)), 0u) << "a continue is held";

    shell.foreground();
    ASSERT_EQ(next_change_of(shell), "continued");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));

    shell.send("a");
    EXPECT_EQ(next_change_of(shell), "exit 97");
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
    std::this_thread::sleep_for(50ms);
    EXPECT_NE(shell.screen().find(c.result), std::string::npos) << printable(shell.screen());
}

INSTANTIATE_TEST_SUITE_P(JobControl, StopAtKeyWait, ::testing::ValuesIn(stop_cases()),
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
    EXPECT_EQ(change_after_continue(shell), std::string("stopped by ") + ::strsignal(SIGTTIN));
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));

    shell.foreground();
    ASSERT_EQ(next_change_of(shell), "continued");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    shell.send("\x1a"); // Ctrl-Z is a key at the wait, not a stop
    EXPECT_EQ(next_change_of(shell), "exit 26");
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
}

// Waits until the program waits for a line, then types it and waits until
// the program has read it.
void type_line(job_shell& shell, std::string_view line) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!blocked_in_read(shell.program(), 512)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never read its input";
        std::this_thread::sleep_for(1ms);
    }
    shell.send(line);
    while (blocked_in_read(shell.program(), 512) || shell.input_queued() != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never read its input";
        std::this_thread::sleep_for(1ms);
    }
}

std::string stopped_by(int signal_number) {
    return std::string("stopped by ") + ::strsignal(signal_number);
}

// A key wait that begins in the background: lowval's result line is held
// up by a stopped output (Ctrl-S) until the program has been stopped and
// continued in the background. The wait then changes nothing: its read
// stops it with SIGTTIN, and only the return to the foreground brings
// single-key mode, whose keys then reach it whole. So too when SIGTTOU is
// ignored, which would let it change the foreground's settings.
TEST(JobControl, AWaitBegunInTheBackgroundChangesNothingUntilForeground) {
    SKIP_UNDER_WRAPPER();
    for (bool ignore_ttou : {false, true}) {
        SCOPED_TRACE(ignore_ttou ? "SIGTTOU ignored" : "SIGTTOU at its default");
        job_options options;
        options.ignore_ttou = ignore_ttou;
        job_shell shell(LOWVAL_PATH, options);
        const termios before = shell.settings();
        shell.send("\x13"); // Ctrl-S: the terminal holds the program's output
        ASSERT_NO_FATAL_FAILURE(type_line(shell, "5 -2 0\r"));
        ::kill(shell.program(), SIGTSTP);
        ASSERT_EQ(next_change_of(shell), stopped_by(SIGTSTP));
        shell.background();
        EXPECT_EQ(next_change_of(shell), "continued");
        shell.send("\x11"); // Ctrl-Q: the result line goes out, the wait begins
        EXPECT_EQ(next_change_of(shell), stopped_by(SIGTTIN));
        EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));

        shell.foreground();
        ASSERT_EQ(next_change_of(shell), "continued");
        ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
        shell.send("\x1b[A"); // a cursor key: 0, and nothing of it left over
        EXPECT_EQ(next_change_of(shell), "exit 0");
        EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
        EXPECT_EQ(shell.input_queued(), 0);
    }
}

// Settings that an interactive shell's line editor keeps at its prompt:
// no canonical mode, no echo, carriage return left alone.
termios line_editor_settings(termios t) {
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    t.c_cc[VERASE] = 0x08;
    return t;
}

// Killed while stopped, the program ends without touching the terminal:
// the shell holds it, in its own settings, and the program is not in the
// foreground. Stopped at the wait, or continued in the background and
// stopped again there by its read.
TEST(JobControl, KilledWhileStoppedLeavesTheShellsSettingsAlone) {
    SKIP_UNDER_WRAPPER();
    const struct {
        const char* name;
        int number;
    } signals[] = {{"Term", SIGTERM}, {"Hup", SIGHUP}, {"Int", SIGINT}};
    for (bool rearmed : {false, true}) {
        for (const auto& s : signals) {
            SCOPED_TRACE(std::string(s.name) + (rearmed ? ", stopped by its read" : ", stopped"));
            job_shell shell(MIDVAL_PATH);
            shell.send("1\r5\r");
            ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
            ::kill(shell.program(), SIGTSTP);
            ASSERT_EQ(next_change_of(shell), stopped_by(SIGTSTP));
            if (rearmed) {
                shell.background();
                ASSERT_EQ(change_after_continue(shell), stopped_by(SIGTTIN));
            }
            const termios shells = line_editor_settings(shell.settings());
            shell.set_settings(shells);
            ::kill(shell.program(), s.number);
            ::kill(shell.program(), SIGCONT);
            EXPECT_EQ(change_after_continue(shell), std::string("signal ") + ::strsignal(s.number));
            EXPECT_EQ(describe_settings(shell.settings()), describe_settings(shells));
        }
    }
}

// Settings changed while the program was stopped (stty at the shell) are
// the ones found on its return: single-key mode is made from them, and
// they are what the program leaves.
TEST(JobControl, SettingsChangedWhileStoppedAreTheOnesGivenBack) {
    SKIP_UNDER_WRAPPER();
    job_shell shell(LOWVAL_PATH);
    shell.send("5 -2 0\r");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    ::kill(shell.program(), SIGTSTP);
    ASSERT_EQ(next_change_of(shell), stopped_by(SIGTSTP));
    termios changed = shell.settings();
    changed.c_cc[VERASE] = 0x08;
    changed.c_iflag &= ~static_cast<tcflag_t>(IXON);
    changed.c_cc[VMIN] = 4;
    shell.set_settings(changed);

    shell.foreground();
    ASSERT_EQ(next_change_of(shell), "continued");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    EXPECT_EQ(shell.settings().c_cc[VERASE], 0x08)
        << "single-key mode not made from the new settings";
    shell.send("a");
    EXPECT_EQ(next_change_of(shell), "exit 97");
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(changed));
}

// Standard input a terminal that is not the controlling one: it has no
// foreground, so its settings go back before every stop and single-key
// mode returns with every continue; the controlling terminal is never
// touched.
TEST(JobControl, AnotherTerminalIsPutBackBeforeEveryStop) {
    SKIP_UNDER_WRAPPER();
    job_options options;
    options.second_terminal = true;
    job_shell shell(LOWVAL_PATH, options);
    const termios before = shell.input_settings();
    const termios controlling = shell.settings();
    shell.send_input("5 -2 0\r");
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!in_single_key_mode(shell.input_settings())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no single-key mode on the input";
        std::this_thread::sleep_for(1ms);
    }
    for (int stop : {SIGTSTP, SIGTTIN}) {
        SCOPED_TRACE(::strsignal(stop));
        ::kill(shell.program(), stop);
        ASSERT_EQ(next_change_of(shell), stopped_by(stop));
        EXPECT_EQ(describe_settings(shell.input_settings()), describe_settings(before));
        shell.foreground();
        ASSERT_EQ(next_change_of(shell), "continued");
        deadline = std::chrono::steady_clock::now() + patience;
        while (!in_single_key_mode(shell.input_settings())) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "no single-key mode after the stop";
            std::this_thread::sleep_for(1ms);
        }
    }
    shell.send_input("a");
    EXPECT_EQ(next_change_of(shell), "exit 97");
    EXPECT_EQ(describe_settings(shell.input_settings()), describe_settings(before));
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(controlling));
}

// Continued in the background while a job started after it holds the
// terminal: that job's settings stay as they are, whatever the order of
// the two process groups' numbers.
TEST(JobControl, ContinuedBehindALaterJobLeavesItsSettingsAlone) {
    SKIP_UNDER_WRAPPER();
    job_shell shell(MIDVAL_PATH);
    shell.send("1\r5\r");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    ::kill(shell.program(), SIGTSTP);
    ASSERT_EQ(next_change_of(shell), stopped_by(SIGTSTP));
    const pid_t shells_group = shell.terminal_owner();
    shell.start_later_job();
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (shell.terminal_owner() == shells_group) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the later job never got the terminal";
        std::this_thread::sleep_for(1ms);
    }
    if (shell.terminal_owner() < shell.program()) GTEST_SKIP() << "process ids wrapped around";
    const termios laters = line_editor_settings(shell.settings());
    shell.set_settings(laters);

    shell.background();
    EXPECT_EQ(change_after_continue(shell), stopped_by(SIGTTIN));
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(laters));
    ::kill(shell.program(), SIGTERM);
    ::kill(shell.program(), SIGCONT);
    EXPECT_EQ(change_after_continue(shell), std::string("signal ") + ::strsignal(SIGTERM));
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(laters));
}

// A continue that comes without a stop of the wait's own: it may find
// single-key mode changed from elsewhere (stty -F from another terminal),
// or, after a stop that cannot be caught, the shell's line editing put on
// the terminal. Either way single-key mode comes back as it was, and the
// settings the wait saved at its start are the ones given back, not what
// the continue found.
struct continue_case {
    const char* name;
    bool stopped_first; // by SIGSTOP, and then continued by the shell's fg
    termios (*change)(termios during);
};

void PrintTo(const continue_case& c, std::ostream* os) { *os << c.name; }

class ContinueWithoutItsOwnStop : public ::testing::TestWithParam<continue_case> {};

TEST_P(ContinueWithoutItsOwnStop, EntersSingleKeyModeAgainAndKeepsTheSavedSettings) {
    SKIP_UNDER_WRAPPER();
    const continue_case& c = GetParam();
    job_shell shell(LOWVAL_PATH);
    const termios before = shell.settings();
    shell.send("5 -2 0\r");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    if (c.stopped_first) {
        ::kill(shell.program(), SIGSTOP);
        ASSERT_EQ(next_change_of(shell), stopped_by(SIGSTOP));
    }
    const termios changed = c.change(shell.settings());
    shell.set_settings(changed);
    if (c.stopped_first) {
        shell.foreground();
        ASSERT_EQ(next_change_of(shell), "continued");
    } else {
        ::kill(shell.program(), SIGCONT);
    }
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (describe_settings(shell.settings()) == describe_settings(changed) ||
           !in_single_key_mode(shell.settings())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "single-key mode never came back; the terminal has "
            << describe_settings(shell.settings());
        std::this_thread::sleep_for(1ms);
    }
    shell.send("a");
    EXPECT_EQ(next_change_of(shell), "exit 97");
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
}

termios without_echoctl(termios t) {
    t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    JobControl, ContinueWithoutItsOwnStop,
    ::testing::Values(continue_case{"ChangedFromElsewhere", false, without_echoctl},
                      continue_case{"AfterSigstop", true, line_editor_settings}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends the program, waiting for its key, `pairs` times a stop and then,
// 0 to 59 us later, a continue, each pair once it waits for its key again,
// and gives how many of the continues were lost: the program was still
// stopped a fifth of a second later, and another continue brought it back.
int continues_lost(pid_t program, int pairs) {
    int lost = 0;
    for (int pair = 0; pair <= pairs; ++pair) {
        auto deadline = std::chrono::steady_clock::now() + patience;
        auto stopped_since = std::chrono::steady_clock::time_point::max();
        while (is_stopped(program) || !blocked_in_untimed_wait(program)) {
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                ADD_FAILURE() << "the program never waited for its key again";
                return pairs;
            }
            if (!is_stopped(program)) {
                stopped_since = std::chrono::steady_clock::time_point::max();
            } else if (stopped_since == std::chrono::steady_clock::time_point::max()) {
                stopped_since = now;
            } else if (now - stopped_since > 200ms) {
                ++lost;
                ::kill(program, SIGCONT);
                stopped_since = std::chrono::steady_clock::time_point::max();
            }
            std::this_thread::sleep_for(100us);
        }
        if (pair == pairs) break;
        ::kill(program, SIGTSTP);
        const auto gap = std::chrono::microseconds(pair % 60);
        for (auto until = std::chrono::steady_clock::now() + gap;
             std::chrono::steady_clock::now() < until;) {}
        ::kill(program, SIGCONT);
    }
    return lost;
}

// Reads the program's changes up to its end, past any stops and continues.
std::string final_change(job_shell& shell) {
    for (;;) {
        std::string change = next_change_of(shell);
        if (change != "continued" && change.rfind("stopped by ", 0) != 0) return change;
    }
}

// A continue sent right behind a stop, while the wait still holds the
// signals it took, is never lost, however close behind it comes. The
// shell leaves the program the terminal, as a script's shell would, so
// that each continue finds it in the foreground.
TEST(JobControl, AContinueRightBehindAStopIsNeverLost) {
    SKIP_UNDER_WRAPPER();
    job_options options;
    options.stays_in_foreground = true;
    job_shell shell(MIDVAL_PATH, options);
    const termios before = shell.settings();
    shell.send("1\r5\r");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    EXPECT_EQ(continues_lost(shell.program(), 1200), 0);
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    shell.send("a");
    EXPECT_EQ(final_change(shell), "exit 97");
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
}

// The program as one process of its job, under a shell that runs it (a
// script, make, xargs): stopped from elsewhere at the key wait, it stops
// its whole job, so that the shell above sees the job stop; continued,
// the job goes on and the key ends it.
TEST(JobControl, AStopOfOneProcessOfAJobStopsTheJob) {
    SKIP_UNDER_WRAPPER();
    job_options options;
    options.args = {"-c", "\"$0\"; echo rc=$?", MIDVAL_PATH};
    job_shell shell("/bin/sh", options);
    const termios before = shell.settings();
    shell.send("1\r5\r");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    const std::vector<pid_t> children = shell.program_children();
    ASSERT_EQ(children.size(), 1u);
    ::kill(children[0], SIGTSTP);
    ASSERT_EQ(next_change_of(shell), stopped_by(SIGTSTP));
    EXPECT_TRUE(is_stopped(children[0]));
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));

    shell.foreground();
    ASSERT_EQ(next_change_of(shell), "continued");
    ASSERT_NO_FATAL_FAILURE(await_single_key_mode(shell));
    shell.send("a");
    EXPECT_EQ(next_change_of(shell), "exit 0");
    EXPECT_EQ(describe_settings(shell.settings()), describe_settings(before));
    EXPECT_NE(shell.screen().find("rc=97"), std::string::npos) << printable(shell.screen());
}

// Two key waits on one terminal at once (`lowval </dev/tty & lowval`):
// one key ends the one that reads it; the other may have been woken by it
// too and gone on to read. Wherever it waits, it lets the signals it took
// in: SIGTERM ends it. Tried a number of times, since which one wins, and
// whether the other is in its read then, is the system's choice. (Which
// settings the last one gives back depends on which entered single-key
// mode first, as for any two such readers.)
TEST(JobControl, TwoWaitsOnOneTerminalBothEndBySignal) {
    SKIP_UNDER_WRAPPER();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        job_options options;
        options.args = {"-c", "\"$0\" </dev/tty & \"$0\"; echo rc=$?; wait $!; echo rc=$?",
                        LOWVAL_PATH};
        job_shell shell("/bin/sh", options);
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (shell.program_children().size() < 2) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the two never started";
            std::this_thread::sleep_for(1ms);
        }
        const std::vector<pid_t> both = shell.program_children();
        // Each takes one line; Ctrl-S holds up the result line of the first
        // until the second has its line too, so that no key wait takes
        // what was typed for the other.
        shell.send("\x13");
        for (std::size_t lines = 1; lines <= both.size(); ++lines) {
            shell.send("0\r");
            auto held_up = [&] {
                std::size_t n = 0;
                for (pid_t p : both) n += blocked_in_write(p) ? 1 : 0;
                return n;
            };
            while (held_up() != lines) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the line was not read";
                std::this_thread::sleep_for(1ms);
            }
        }
        shell.send("\x11");
        for (pid_t p : both) {
            // In the wait for a key, or already in its read: woken by a
            // change of the terminal's settings (the other's single-key
            // mode), a wait may go on to read before any key is there.
            while (!blocked_in_untimed_wait(p) && !blocked_in_read(p, 1)) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                    << (has_ended(p) ? "one ended" : "no key wait") << "; the terminal shows "
                    << printable(shell.screen());
                std::this_thread::sleep_for(1ms);
            }
        }
        shell.send("a");
        pid_t loser = -1;
        while (loser < 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the key ended neither";
            if (has_ended(both[0])) loser = both[1];
            if (has_ended(both[1])) loser = both[0];
            std::this_thread::sleep_for(1ms);
        }
        ::kill(loser, SIGTERM);
        while (!has_ended(loser)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "SIGTERM did not end it";
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(final_change(shell), "exit 0");
    }
}

// A real interactive shell with job control on a terminal of its own: the
// programs' key wait as users meet it. dash repairs nothing of the
// terminal itself; bash's line editor keeps settings of its own at the
// prompt, and puts the shell's back before each command.
class interactive_shell {
public:
    // Starts the shell (its path, then its options) with a clean
    // environment and a prompt of the test's.
    explicit interactive_shell(const std::vector<std::string>& shell)
        : tty_("/usr/bin/env", environment_then(shell), unwrapped()), pid_(tty_.pid()) {
        tty_.read_until(prompt, patience);
    }

    pty_run& tty() { return tty_; }

    // Runs a command line and waits for the next prompt.
    void run(const std::string& line) {
        tty_.send(line + "\r");
        tty_.read_until(prompt, patience);
    }

    // What `stty -g` prints at the shell: the terminal's settings as the
    // shell has them for its commands.
    std::string stty() { return marked("G", "\"$(stty -g)\""); }

    // The status of the last command, $?.
    std::string status() { return marked("S", "$?"); }

    // Starts the program as a job in the foreground and waits until it
    // reads its input; returns its process id, which is its job's group.
    pid_t start(const std::string& program) {
        tty_.send(program + "\r");
        auto deadline = std::chrono::steady_clock::now() + patience;
        pid_t job = tty_.foreground_group();
        while (job == pid_ || !blocked_in_read(job, 512)) {
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(1ms);
            job = tty_.foreground_group();
        }
        return job;
    }

    // Starts the program under a script's shell, as one process of a job
    // that it does not lead (`sh -c 'SCRIPT' PROGRAM`, where the script
    // names the program as "$0"), and waits until it reads its input.
    // Returns its process id, or -1, and sets `job` to the job's group, the
    // script's shell.
    pid_t start_in_script(const std::string& script, const std::string& program, pid_t& job) {
        tty_.send("/bin/sh -c '" + script + "' " + program + "\r");
        auto deadline = std::chrono::steady_clock::now() + patience;
        while ((job = tty_.foreground_group()) == pid_) {
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(1ms);
        }
        const std::string path = "/proc/" + std::to_string(job) + "/task/" + std::to_string(job);
        for (;;) {
            std::ifstream children(path + "/children");
            pid_t child = -1;
            if (children >> child && blocked_in_read(child, 512)) return child;
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(1ms);
        }
    }

    // The shell's own process id, its group's.
    pid_t pid() const { return pid_; }

    // Waits until the job is stopped.
    bool await_stopped(pid_t job) { return await_state(job, "T"); }

    // Waits until the job has ended, reaped by the shell or not yet.
    bool await_gone(pid_t job) { return await_state(job, "Z"); }

    // Everything the terminal has shown.
    std::string screen() { return tty_.read_until("", 0ms); }

    static constexpr const char* prompt_text = "shell-ready> ";
    const std::string prompt = prompt_text;

private:
    // The job's state as /proc shows it; a process already reaped counts
    // as ended.
    static bool await_state(pid_t job, const std::string& wanted) {
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
            std::string pid, name, state;
            if (!(stat >> pid >> name >> state)) return wanted == "Z";
            if (state == wanted) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::vector<std::string> environment_then(const std::vector<std::string>& shell) const {
        std::vector<std::string> words{"-i", "PATH=/usr/bin:/bin", "TERM=dumb", "PS1=" + prompt};
        words.insert(words.end(), shell.begin(), shell.end());
        return words;
    }

    static pty_options unwrapped() {
        pty_options options;
        options.wrap = false;
        return options;
    }

    // Prints the value after "NAME=" in a form that the echo of the
    // command line does not contain, and reads it back.
    std::string marked(const std::string& name, const std::string& value) {
        const std::string octal = name == "G" ? "\\107" : "\\123";
        const std::size_t from = tty_.transcript().size();
        run("printf '" + octal + "=%s\\n' " + value);
        const std::string& seen = tty_.transcript();
        std::size_t at = seen.find(name + "=", from);
        if (at == std::string::npos) return "nothing shown";
        at += name.size() + 1;
        return seen.substr(at, seen.find('\r', at) - at);
    }

    pty_run tty_;
    pid_t pid_;
};

// Each shell interactive, with job control, and without start-up files,
// which could set a prompt of their own.
struct shell_case {
    const char* name;
    std::vector<std::string> words;
};

void PrintTo(const shell_case& c, std::ostream* os) { *os << c.name; }

class ShellSession : public ::testing::TestWithParam<shell_case> {
protected:
    void SetUp() override {
        SKIP_UNDER_WRAPPER();
        if (::access(GetParam().words[0].c_str(), X_OK) != 0) {
            GTEST_SKIP() << GetParam().words[0] << " is not installed";
        }
    }
};

// What reached the shell as commands of its own, such as the rest of a
// cursor key's sequence.
void expect_nothing_run_by_mistake(const std::string& screen) {
    EXPECT_EQ(screen.find("not found"), std::string::npos) << printable(screen);
}

// The key wait begun in the background (lowval's result line held up by
// Ctrl-S until after Ctrl-Z and bg), then brought back with fg: the
// cursor key gives 0, none of it reaches the shell, and the terminal ends
// as it began.
TEST_P(ShellSession, AWaitBegunInTheBackgroundBreaksNothing) {
    interactive_shell shell(GetParam().words);
    const std::string before = shell.stty();
    pid_t job = shell.start(LOWVAL_PATH);
    ASSERT_GT(job, 0) << printable(shell.screen());
    shell.tty().send("\x13"); // Ctrl-S
    shell.tty().send("5 -2 0\r");
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (blocked_in_read(job, 512) || shell.tty().input_queued() != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "lowval never took its input";
        std::this_thread::sleep_for(1ms);
    }
    shell.tty().send("\x1a"); // Ctrl-Z, while the result line waits
    ASSERT_TRUE(shell.await_stopped(job));
    shell.tty().send("\x11"); // Ctrl-Q
    shell.tty().read_until(shell.prompt, patience);
    shell.run("bg");
    ASSERT_TRUE(shell.await_stopped(job)) << printable(shell.screen());
    shell.tty().send("fg\r"); // the prompt comes back once a key ends the job
    deadline = std::chrono::steady_clock::now() + patience;
    while ((shell.tty().settings().c_lflag & ICANON) != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << printable(shell.screen());
        std::this_thread::sleep_for(1ms);
    }
    shell.tty().send("\x1b[A");
    shell.tty().read_until(shell.prompt, patience);
    EXPECT_EQ(shell.status(), "0");
    EXPECT_EQ(shell.stty(), before);
    expect_nothing_run_by_mistake(shell.screen());
}

// Starts lowval, types its numbers, stops it at the key wait from
// elsewhere (Ctrl-Z is a key there) and changes the settings at the shell
// meanwhile.
void stop_at_wait_and_change_settings(interactive_shell& shell, pid_t& job) {
    job = shell.start(LOWVAL_PATH);
    ASSERT_GT(job, 0) << printable(shell.screen());
    shell.tty().send("5 -2 0\r");
    ASSERT_NO_FATAL_FAILURE(await_key_wait(shell.tty(), "lowval"));
    ::kill(job, SIGTSTP);
    ASSERT_TRUE(shell.await_stopped(job));
    shell.tty().read_until(shell.prompt, patience);
    shell.run("stty erase ^H -ixon");
}

// Stopped at the wait, then killed from elsewhere while the shell waits at
// its prompt with its own settings on the terminal (bash's line editor
// keeps some of its own there): they stay as they are.
TEST_P(ShellSession, KilledWhileStoppedLeavesTheShellsSettings) {
    interactive_shell shell(GetParam().words);
    pid_t job = -1;
    ASSERT_NO_FATAL_FAILURE(stop_at_wait_and_change_settings(shell, job));
    const std::string shells = shell.stty();
    const std::string at_prompt = describe_settings(shell.tty().settings());
    ::kill(job, SIGTERM);
    ::kill(job, SIGCONT);
    ASSERT_TRUE(shell.await_gone(job));
    EXPECT_EQ(describe_settings(shell.tty().settings()), at_prompt);
    EXPECT_EQ(shell.stty(), shells);
    expect_nothing_run_by_mistake(shell.screen());
}

// Settings changed at the shell while the program was stopped are the ones
// it leaves after fg and a key.
TEST_P(ShellSession, SettingsChangedWhileStoppedStay) {
    interactive_shell shell(GetParam().words);
    pid_t job = -1;
    ASSERT_NO_FATAL_FAILURE(stop_at_wait_and_change_settings(shell, job));
    const std::string changed = shell.stty();
    shell.tty().send("fg\r");
    ASSERT_NO_FATAL_FAILURE(await_key_wait(shell.tty(), "lowval"));
    shell.tty().send("a");
    shell.tty().read_until(shell.prompt, patience);
    EXPECT_EQ(shell.status(), "97");
    EXPECT_EQ(shell.stty(), changed);
    expect_nothing_run_by_mistake(shell.screen());
}

// Any signal that would end the program, sent at the key wait from
// elsewhere: the program dies of it, and the shell's prompt comes back
// with the terminal as it was. (SIGSEGV, SIGBUS and SIGFPE, which the
// sanitizers take, are tried by the key wait's own tests.)
TEST_P(ShellSession, AnEndingSignalAtTheWaitLeavesTheTerminalAsFound) {
    interactive_shell shell(GetParam().words);
    const std::string before = shell.stty();
    for (int s : {SIGPWR, SIGABRT, SIGTRAP, SIGSYS, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(::strsignal(s));
        pid_t job = shell.start(MIDVAL_PATH);
        ASSERT_GT(job, 0) << printable(shell.screen());
        shell.tty().send("1\r5\r");
        ASSERT_NO_FATAL_FAILURE(await_key_wait(shell.tty(), "midval"));
        ::kill(job, s);
        ASSERT_TRUE(shell.await_gone(job));
        shell.tty().read_until(shell.prompt, patience);
        EXPECT_EQ(shell.status(), std::to_string(128 + s));
        EXPECT_EQ(shell.stty(), before);
    }
    expect_nothing_run_by_mistake(shell.screen());
}

// A continue without a stop of the program's own: the settings changed
// from elsewhere during the wait (`stty -F`), then SIGCONT; or a SIGSTOP,
// which leaves the terminal in single-key mode at the shell's prompt, a
// blind `stty echo` there, and fg. Either way the program goes back to
// single-key mode and the shell gets back the settings it had.
TEST_P(ShellSession, AContinueWithoutItsOwnStopGivesBackTheSettingsFound) {
    interactive_shell shell(GetParam().words);
    const std::string before = shell.stty();
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "SIGSTOP, stty echo and fg" : "stty -F elsewhere and SIGCONT");
        pid_t job = shell.start(LOWVAL_PATH);
        ASSERT_GT(job, 0) << printable(shell.screen());
        shell.tty().send("5 -2 0\r");
        ASSERT_NO_FATAL_FAILURE(await_key_wait(shell.tty(), "lowval"));
        termios changed = shell.tty().settings();
        if (stopped) {
            ::kill(job, SIGSTOP);
            ASSERT_TRUE(shell.await_stopped(job));
            shell.tty().read_until(shell.prompt, patience);
            // Carriage return is no line end in single-key mode: Ctrl-J.
            shell.tty().send("stty echo\n");
            shell.tty().read_until(shell.prompt, patience);
            changed = shell.tty().settings();
            shell.tty().send("fg\n");
        } else {
            changed.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
            shell.tty().set_settings(changed);
            ::kill(job, SIGCONT);
        }
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (describe_settings(shell.tty().settings()) == describe_settings(changed) ||
               (shell.tty().settings().c_lflag & (ICANON | ECHO)) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "no single-key mode again: " << printable(shell.screen());
            std::this_thread::sleep_for(1ms);
        }
        shell.tty().send("a");
        shell.tty().read_until(shell.prompt, patience);
        EXPECT_EQ(shell.status(), "97");
        EXPECT_EQ(shell.stty(), before);
    }
    expect_nothing_run_by_mistake(shell.screen());
}

// A stop and a continue sent close together, many times, to the program
// run by a script's shell that goes on through a stop of its own (it
// traps SIGTSTP), so that the job never stops as a whole and the shell
// above leaves it the terminal: the program goes on. As one process of its
// job it sends the stop to the rest of the job itself, and the system
// discards a continue that comes in the instant before that sending: one
// pair in a hundred here, where one in seven to ten was lost when the stop
// was carried out only after the taken signals were let in again.
TEST_P(ShellSession, AContinueRightBehindAStopIsSeldomLost) {
    interactive_shell shell(GetParam().words);
    const std::string before = shell.stty();
    pid_t job = -1;
    pid_t program = shell.start_in_script("trap : TSTP; \"$0\"; echo rc=$?", MIDVAL_PATH, job);
    ASSERT_GT(program, 0) << printable(shell.screen());
    shell.tty().send("1\r5\r");
    ASSERT_NO_FATAL_FAILURE(await_key_wait(shell.tty(), "midval"));
    const int pairs = 1200;
    EXPECT_LE(continues_lost(program, pairs), pairs * 8 / 100);
    ASSERT_NO_FATAL_FAILURE(await_key_wait(shell.tty(), "midval"));
    EXPECT_EQ(shell.tty().foreground_group(), job);
    shell.tty().send("a");
    shell.tty().read_until(shell.prompt, patience);
    EXPECT_NE(shell.screen().find("rc=97"), std::string::npos) << printable(shell.screen());
    EXPECT_EQ(shell.stty(), before);
    expect_nothing_run_by_mistake(shell.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Shells, ShellSession,
    ::testing::Values(shell_case{"dash", {"/usr/bin/dash", "-i"}},
                      shell_case{"bash", {"/usr/bin/bash", "--norc", "--noprofile", "-i"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace console_io::testing
