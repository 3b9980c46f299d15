// SPDX-License-Identifier: MIT
// The key wait, watched from outside: the probe program reads an Integer,
// prints "ready N", waits for a key and prints "key CODE", on a terminal of
// its own or with its input redirected.

#include "support/process_state.h"
#include "support/program_text.h"
#include "support/pty_run.h"
#include "support/run_program.h"
#include "support/scratch_file.h"
#include "support/terminal_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using console_io::testing::as_shown;
using console_io::testing::await_key_wait;
using console_io::testing::blocked_in_timed_wait;
using console_io::testing::describe_settings;
using console_io::testing::in_build_form;
using console_io::testing::patience;
using console_io::testing::pty_options;
using console_io::testing::pty_run;
using console_io::testing::scratch_file;
using console_io::testing::test_wrapper;

// Whether /proc shows where the probe waits: not under an emulator, whose
// own system calls it would show.
bool syscalls_visible() {
    if (CONSOLE_IO_EMULATED) return false;
    std::ifstream file("/proc/self/syscall");
    std::string word;
    return static_cast<bool>(file >> word);
}

// Reads the probe's output up to the end of its last line.
std::string read_to_end(pty_run& tty) {
    tty.read_until("dispositions: ", patience);
    return tty.read_until("\r\n", patience);
}

std::string exit_text(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Starts the probe at a terminal, types the line for its Integer, and waits
// until the probe is in the key wait: the terminal has left line mode. A
// key typed before that would be taken as part of a line and echoed.
class KeyWaitAtTerminal : public ::testing::Test {
protected:
    void start(std::vector<std::string> args = {}, pty_options options = {},
               std::string_view integer_line = "5\r") {
        tty.emplace(KEY_WAIT_PROBE, std::move(args), std::move(options));
        before = tty->settings();
        tty->send(integer_line);
        await_key_wait(*tty, "the probe");
    }

    std::optional<pty_run> tty;
    termios before{};
};

struct key_case {
    const char* name;
    std::string typed;
    int code;
};

void PrintTo(const key_case& k, std::ostream* os) { *os << k.name; }

class KeyAtTerminal : public KeyWaitAtTerminal, public ::testing::WithParamInterface<key_case> {};

// Each key is read alone, unechoed, with nothing of it left for the next
// reader of the terminal, and the terminal ends as it began.
TEST_P(KeyAtTerminal, ReturnsItsCodeAndLeavesNothing) {
    const key_case& k = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    tty->send(k.typed);
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit " + std::to_string(k.code));
    EXPECT_EQ(read_to_end(*tty), "5\r\n" + as_shown("ready 5\nkey " + std::to_string(k.code) +
                                                    "\nrest (0 queued):\ndispositions: dddd\n"));
    EXPECT_EQ(describe_settings(tty->settings()), describe_settings(before));
}

// The same on a terminal whose open file a parent left non-blocking: the
// wait waits for the key, the gap after an escape or a lead byte is still
// waited for, and the flag is still there afterwards.
TEST_P(KeyAtTerminal, ReturnsItsCodeOnANonBlockingTerminalToo) {
    const key_case& k = GetParam();
    pty_options options;
    options.nonblocking = true;
    ASSERT_NO_FATAL_FAILURE(start({}, std::move(options)));
    // Long enough for a wait that does not wait to have ended by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(tty->running()) << "the wait ended without a key";
    tty->send(k.typed);
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit " + std::to_string(k.code));
    EXPECT_EQ(read_to_end(*tty), "5\r\n" + as_shown("ready 5\nkey " + std::to_string(k.code) +
                                                    "\nrest (0 queued):\ndispositions: dddd\n"));
    EXPECT_EQ(describe_settings(tty->settings()), describe_settings(before));
    EXPECT_NE(tty->status_flags() & O_NONBLOCK, 0) << "the terminal's flags changed";
}

const key_case key_cases[] = {
    {"Letter", "a", 97},
    {"Enter", "\r", 13},           // not turned into a line feed
    {"CtrlJ", "\n", 10},           // not turned into a carriage return
    {"CtrlC", "\x03", 3},          // not an interrupt
    {"CtrlBackslash", "\x1c", 28}, // not a quit
    {"CtrlZ", "\x1a", 26},         // not a stop
    {"CtrlS", "\x13", 19},         // not flow control
    {"CtrlQ", "\x11", 17},
    {"CtrlD", "\x04", 4},       // not the end of the input
    {"CtrlV", "\x16", 22},      // not "take the next key literally"
    {"Backspace", "\x7f", 127}, // not line editing
    {"HighByte", "\xe9", 233},  // all eight bits kept
    {"Escape", "\x1b", 27},     // nothing follows within the gap
    {"CursorUp", "\x1b[A", 0},
    {"F1", "\x1bOP", 0},
    {"F5", "\x1b[15~", 0},
    {"CtrlCursorRight", "\x1b[1;5C", 0},
    {"ShiftF1WithIntermediate", "\x1b[1 P", 0},
    {"LinuxConsoleF1", "\x1b[[A", 0},
    {"AltX", "\x1bx", 0},
    {"AltCursorUp", "\x1b\x1b[A", 0},
    {"AltEAcute", "\x1b\xc3\xa9", 0}, // Alt with a UTF-8 key, read whole
    {"AltEuro", "\x1b\xe2\x82\xac", 0},
    // A UTF-8 character is one key, read whole, with its first byte's code:
    // the first and last character of each length and each first byte
    // whose second byte has a narrower range.
    {"Utf8TwoBytes", "\xc3\xa9", 195},                 // é
    {"Utf8FirstOfTwo", "\xc2\x80", 194},               // U+0080
    {"Utf8LeadDF", "\xdf\x80", 223},                   // U+07C0
    {"Utf8LastOfTwo", "\xdf\xbf", 223},                // U+07FF
    {"Utf8ThreeBytes", "\xe2\x82\xac", 226},           // €
    {"Utf8FirstOfThree", "\xe0\xa0\x80", 224},         // U+0800
    {"Utf8LowestAfterE2", "\xe2\x80\x80", 226},        // U+2000
    {"Utf8LastBeforeSurrogates", "\xed\x9f\xbf", 237}, // U+D7FF
    {"Utf8LastOfThree", "\xef\xbf\xbf", 239},          // U+FFFF
    {"Utf8FourBytes", "\xf0\x9d\x84\x9e", 240},        // the G clef, beyond the 16-bit plane
    {"Utf8FirstOfFour", "\xf0\x90\x80\x80", 240},      // U+10000
    {"Utf8LastOfFour", "\xf4\x8f\xbf\xbf", 244},       // U+10FFFF
    {"Utf8Cut", "\xe2\x82", 226},                      // the gap ends it with what came
    {"ContinuationAlone", "\xa9", 169},                // no lead: a byte of its own
    {"NoLeadC0", "\xc0", 192},                         // never a lead, so no wait for more
    // What a terminal sends on its own is one key press, 0, read whole to
    // its end: a bracketed paste (of thousands of bytes, or holding escapes
    // and line ends), mouse reports, replies.
    {"BracketedPaste", "\x1b[200~echo pasted\r\x1b[201~", 0},
    {"BracketedPasteHoldingEscapes", "\x1b[200~a\x1b[A\x1b[201x\x1b\x1b[201~", 0},
    {"LongBracketedPaste", "\x1b[200~" + std::string(4000, 'p') + "\r\x1b[201~", 0},
    {"X10MouseReport", "\x1b[M !!", 0},
    {"X10MouseReportHighBytes", "\x1b[M\xe0\xa1\xb0", 0}, // not a UTF-8 character
    {"SgrMouseReport", "\x1b[<0;12;5M", 0},
    {"OscReplyEndedByBel", "\x1b]11;rgb:0000/0000/0000\x07", 0},
    {"OscReplyEndedBySt", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", 0},
    {"OscHoldingAnEscape",
     "\x1b]2;a\x1b"
     "b\x1b\\",
     0},
    {"DcsReply", "\x1bP1$r0m\x1b\\", 0},
    {"ApcString", "\x1b_Gi=1;OK\x1b\\", 0},
    {"PmString", "\x1b^private\x07text\x1b\\", 0}, // BEL ends an OSC only
    {"SosString", "\x1bXstring\x1b\\", 0},
};

// A byte that arrives with a key but cannot continue its character is part
// of the same key press, as the byte after an escape is: it is read and
// dropped, and a key that it starts (a lead, an escape) is read whole too.
// Nothing is put back into the terminal's input; what comes after stays
// there for whatever reads the terminal next, in the order typed.
struct stray_case {
    const char* name;
    std::string typed;
    int code;
    std::string rest; // as the probe lists it
};

void PrintTo(const stray_case& c, std::ostream* os) { *os << c.name; }

class StrayBytes : public KeyWaitAtTerminal, public ::testing::WithParamInterface<stray_case> {};

// The bytes the probe found queued after the key, as it lists them.
std::string rest_listed(const std::string& screen) {
    std::size_t from = screen.find("queued):");
    if (from == std::string::npos) return "no rest line in " + screen;
    from += 8;
    return screen.substr(from, screen.find('\r', from) - from);
}

TEST_P(StrayBytes, AreReadWithTheKeyAndTheRestStays) {
    const stray_case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    tty->send(c.typed);
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit " + std::to_string(c.code));
    EXPECT_EQ(rest_listed(read_to_end(*tty)), c.rest);
    EXPECT_EQ(describe_settings(tty->settings()), describe_settings(before));
}

const stray_case stray_cases[] = {
    {"LeadThenLetter",
     "\xc3"
     "a",
     195, ""},
    {"LeadThenLetters",
     "\xc3"
     "ab",
     195, " 62"}, // a paste: one key is read
    {"LeadThenWholeCharacter", "\xc3\xc3\xa9", 195, ""},
    {"LeadThenEscape", "\xc3\x1b[A", 195, ""},
    {"ThreeOfFourThenLetter",
     "\xf0\x9d\x84"
     "z",
     240, ""},
    {"AltEAcuteThenLetter", "\x1b\xc3\xa9x", 0, " 78"},
    // Each edge of the second byte's range: the byte just outside it is
    // dropped, and the byte after it is no longer the same character's.
    {"OverlongForm", "\xe0\x80\x80", 224, " 80"},
    {"BelowE0sRange", "\xe0\x9f\xbf", 224, " bf"},
    {"Surrogate", "\xed\xa0\x80", 237, " 80"},
    {"BelowF0sRange", "\xf0\x8f\xbf\xbf", 240, " bf bf"},
    {"BeyondU10FFFF", "\xf4\x90\x80\x80", 244, " 80 80"},
    {"BelowContinuations", "\xe2\x7f\x80", 226, " 80"},
    {"AboveContinuations", "\xe2\xc0\x80", 226, " 80"},
    {"ThirdByteBelow", "\xf0\x9d\x7f\x80", 240, " 80"},
    {"ThirdByteAbove", "\xf0\x9d\xc0\x80", 240, " 80"},
    // No lead: the next byte is a key of its own.
    {"C1IsNoLead", "\xc1\x80", 193, " 80"},
    {"F5IsNoLead", "\xf5\x80\x80\x80", 245, " 80 80 80"},
    // What follows the end of a paste, a mouse report or a reply stays.
    {"AfterAPaste", "\x1b[200~x\x1b[201~yz", 0, " 79 7a"},
    {"AfterAMouseReport", "\x1b[M !!q", 0, " 71"},
    {"AfterAReply", "\x1b]11;rgb:0/0/0\x07q", 0, " 71"},
};

// Bytes that come one by one, as over a slow link, stay in the order they
// were typed behind a dropped stray byte.
TEST_F(KeyWaitAtTerminal, LeavesSlowlyArrivingBytesInOrder) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string later = "BCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    tty->send("\xc3"
              "A");
    std::string listed;
    for (char c : later) {
        tty->send(std::string(1, c));
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(c));
        listed += hex;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit 195");
    EXPECT_EQ(rest_listed(read_to_end(*tty)), listed);
}

// An escape that the terminal's hang-up follows within the gap is the
// Escape key. The hang-up comes once the escape has been read and the
// wait for the rest of the key has begun.
TEST_F(KeyWaitAtTerminal, EscapeThenAHangUpIsTheEscapeKey) {
    if (!syscalls_visible()) GTEST_SKIP() << "/proc does not show where a process waits";
    scratch_file output("");
    pty_options options;
    options.stdout_path = output.path();
    ASSERT_NO_FATAL_FAILURE(start({"ignore-hangup"}, std::move(options)));
    tty->send("\x1b");
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!blocked_in_timed_wait(tty->pid())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the gap after the escape never began";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tty->hang_up();
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit 27");
    EXPECT_EQ(output.contents(), in_build_form("ready 5\nkey 27\ndispositions: iddd\n"));
}

INSTANTIATE_TEST_SUITE_P(Keys, StrayBytes, ::testing::ValuesIn(stray_cases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Keys, KeyAtTerminal, ::testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyWaitAtTerminal, TakesANewKeyNotTheRestOfTheLine) {
    ASSERT_NO_FATAL_FAILURE(start({}, {}, "5 xyz\r"));
    tty->send("k");
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit 107");
    EXPECT_EQ(read_to_end(*tty),
              "5 xyz\r\n" + as_shown("ready 5\nkey 107\nrest (0 queued):\ndispositions: dddd\n"));
}

// Settings that differ from the defaults in the very fields the key wait
// changes: they must come back as they were, not as the defaults.
TEST_F(KeyWaitAtTerminal, PutsBackUnusualSettingsExactly) {
    pty_options options;
    options.adjust_settings = [](termios& t) {
        t.c_iflag &= ~static_cast<tcflag_t>(IXON);
        t.c_iflag |= IXOFF;
        t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
        t.c_cc[VMIN] = 3;
        t.c_cc[VTIME] = 7;
        t.c_cc[VINTR] = 0x18;
    };
    ASSERT_NO_FATAL_FAILURE(start({}, std::move(options)));

    termios during = tty->settings();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(during.c_cc[VMIN], 1);
    EXPECT_EQ(during.c_cc[VTIME], 0);
    EXPECT_EQ(during.c_oflag, before.c_oflag);
    EXPECT_EQ(during.c_cflag, before.c_cflag);

    tty->send("a");
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit 97");
    EXPECT_EQ(describe_settings(tty->settings()), describe_settings(before));
}

// The line printed before the wait stays in the output buffer: with
// standard output redirected, the key wait writes nothing out.
TEST_F(KeyWaitAtTerminal, FlushesNothing) {
    scratch_file output("");
    pty_options options;
    options.stdout_path = output.path();
    ASSERT_NO_FATAL_FAILURE(start({}, std::move(options)));
    EXPECT_EQ(output.contents(), "");
    tty->send("a");
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit 97");
    EXPECT_EQ(output.contents(),
              in_build_form("ready 5\nkey 97\nrest (0 queued):\ndispositions: dddd\n"));
}

struct signal_case {
    const char* name;
    int number;
    // Who else may take the signal: the sanitizers' run-time has a handler
    // of its own for it, which the key wait leaves alone, as any handler
    // the program has; a wrapper (valgrind, an emulator) keeps it for
    // itself or does not hand it on as sent.
    enum taker { none, sanitizers, wrappers, both } taken_by = none;
};

void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }

class SignalDuringWait : public KeyWaitAtTerminal,
                         public ::testing::WithParamInterface<signal_case> {};

// A signal from outside ends the program as it would have, but only after
// the terminal is back in its own settings.
TEST_P(SignalDuringWait, RestoresTheTerminalThenDiesOfIt) {
    const signal_case::taker taken_by = GetParam().taken_by;
    if (CONSOLE_IO_SANITIZED &&
        (taken_by == signal_case::sanitizers || taken_by == signal_case::both))
        GTEST_SKIP() << "the sanitizers take it";
    // valgrind keeps some signals for itself and does not hand on a sent
    // fault; qemu-user puts its programs' real-time signals on the host's,
    // less those it keeps for itself, and has no host signal left for the
    // last.
    if (!test_wrapper().empty() &&
        (taken_by == signal_case::wrappers || taken_by == signal_case::both))
        GTEST_SKIP() << "the wrapper takes it";
    ASSERT_NO_FATAL_FAILURE(start());
    tty->signal(GetParam().number);
    EXPECT_EQ(exit_text(tty->wait(patience)), "signal " + std::to_string(GetParam().number));
    EXPECT_EQ(describe_settings(tty->settings()), describe_settings(before));
}

// Every signal whose default ends the process, the faults among them
// (sent, not met), and the real-time signals.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringWait,
    ::testing::Values(signal_case{"Term", SIGTERM}, signal_case{"Int", SIGINT},
                      signal_case{"Hup", SIGHUP}, signal_case{"Quit", SIGQUIT},
                      signal_case{"Alarm", SIGALRM}, signal_case{"User1", SIGUSR1},
                      signal_case{"CpuLimit", SIGXCPU}, signal_case{"Power", SIGPWR},
                      signal_case{"Abort", SIGABRT},
                      signal_case{"StackFault", SIGSTKFLT, signal_case::wrappers},
                      signal_case{"SentSegv", SIGSEGV, signal_case::both},
                      signal_case{"SentBus", SIGBUS, signal_case::both},
                      signal_case{"SentFpe", SIGFPE, signal_case::both},
                      signal_case{"SentIll", SIGILL, signal_case::wrappers},
                      signal_case{"SentTrap", SIGTRAP, signal_case::wrappers},
                      signal_case{"SentSys", SIGSYS, signal_case::wrappers},
                      signal_case{"RealTimeFirst", SIGRTMIN},
                      signal_case{"RealTimeLast", SIGRTMAX, signal_case::wrappers}),
    [](const auto& info) { return std::string(info.param.name); });

// A real fault during the wait, in a handler of the program's own, still
// ends the process by that signal at once, not taken for one sent.
TEST_F(KeyWaitAtTerminal, ARealFaultStillEndsTheProcess) {
    if (CONSOLE_IO_SANITIZED) GTEST_SKIP() << "the sanitizers take the faults";
    ASSERT_NO_FATAL_FAILURE(start({"fault-in-alarm-handler"}));
    tty->signal(SIGALRM);
    EXPECT_EQ(exit_text(tty->wait(patience)), "signal " + std::to_string(SIGSEGV));
}

// A program that ignores hang-ups goes on ignoring them during the wait.
TEST_F(KeyWaitAtTerminal, LeavesAnIgnoredSignalIgnored) {
    ASSERT_NO_FATAL_FAILURE(start({"ignore-hangup"}));
    tty->signal(SIGHUP);
    tty->send("a");
    EXPECT_EQ(exit_text(tty->wait(patience)), "exit 97");
    EXPECT_EQ(read_to_end(*tty),
              "5\r\n" + as_shown("ready 5\nkey 97\nrest (0 queued):\ndispositions: iddd\n"));
    EXPECT_EQ(describe_settings(tty->settings()), describe_settings(before));
}

// Standard input from a file: the stream takes in the first 512 bytes, and
// the key wait gets the byte after them, as it is.
std::string first_block(std::string head) {
    head.resize(512, '.');
    return head;
}

struct input_case {
    const char* name;
    std::string contents;
    int integer;
    int code;
};

void PrintTo(const input_case& c, std::ostream* os) { *os << c.name; }

class RedirectedInput : public ::testing::TestWithParam<input_case> {};

TEST_P(RedirectedInput, ReturnsTheByteAfterTheStreamsBlock) {
    const input_case& c = GetParam();
    scratch_file input(c.contents);
    pty_options options;
    options.stdin_path = input.path();
    pty_run tty(KEY_WAIT_PROBE, {}, std::move(options));
    EXPECT_EQ(exit_text(tty.wait(patience)), "exit " + std::to_string(c.code));
    EXPECT_EQ(read_to_end(tty), as_shown("ready " + std::to_string(c.integer) + "\nkey " +
                                         std::to_string(c.code) + "\ndispositions: dddd\n"));
}

const input_case input_cases[] = {
    {"ByteAfterBlock", first_block("7\n") + "Qxyz", 7, 'Q'},
    {"HighByte", first_block("7\n") + "\xff", 7, 255},
    {"EscapeSequenceAsItIs", first_block("7\n") + "\x1b[A", 7, 27},
    {"CarriageReturnKept", first_block("7\r\n") + "\r\n", 7, 13},
    {"AfterCtrlZInBlock", first_block("7\x1a") + "Q", 7, 'Q'},
    {"BlockEndsTheFile", first_block("7\n"), 7, 0},
    {"ShortFile", "7\n", 7, 0},
    {"EmptyFile", "", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, RedirectedInput, ::testing::ValuesIn(input_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A character device that is no terminal is read like a file.
TEST(KeyWaitInput, DevNullGivesZero) {
    pty_options options;
    options.stdin_path = "/dev/null";
    pty_run tty(KEY_WAIT_PROBE, {}, std::move(options));
    EXPECT_EQ(exit_text(tty.wait(patience)), "exit 0");
    EXPECT_EQ(read_to_end(tty), as_shown("ready 0\nkey 0\ndispositions: dddd\n"));
}

TEST(KeyWaitInput, ClosedInputGivesZero) {
    pty_options options;
    options.close_stdin = true;
    pty_run tty(KEY_WAIT_PROBE, {}, std::move(options));
    EXPECT_EQ(exit_text(tty.wait(patience)), "exit 0");
    EXPECT_EQ(read_to_end(tty), as_shown("ready 0\nkey 0\ndispositions: dddd\n"));
}

// A library user's own signal handler and a timer that fires it again and
// again: each wait for a non-blocking pipe that it cuts short goes on, in
// the input stream's read and in the key wait, and the key is the byte that
// comes at last.
TEST(KeyWaitInput, GoesOnThroughAHandledSignalOnANonBlockingPipe) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_EQ(::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK), 0);
    pty_options options;
    options.stdin_fd = pipe_ends[0];
    pty_run tty(KEY_WAIT_PROBE, {"alarms"}, std::move(options));
    // The line comes in two parts, so that the stream's read waits too.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(pipe_ends[1], "7", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(pipe_ends[1], "\n", 1), 1);
    tty.read_until("ready 7", patience);
    // Long enough for many alarms to meet the key wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(tty.running()) << "the key wait ended without a key";
    ASSERT_EQ(::write(pipe_ends[1], "Q", 1), 1);
    EXPECT_EQ(exit_text(tty.wait(patience)), "exit 81");
    EXPECT_EQ(read_to_end(tty), as_shown("ready 7\nkey 81\ndispositions: dddd\n"));
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

} // namespace
