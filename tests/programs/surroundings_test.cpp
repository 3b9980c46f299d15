// SPDX-License-Identifier: MIT
// Whole-program tests of all three programs in the surroundings that real
// parents and terminals give them: pipes that a parent left non-blocking,
// with the other side late; a terminal that hangs up in the middle of a
// number or during the key wait; and a stack limit of 64 KiB.

#include "support/program_lines.h"
#include "support/program_paths.h"
#include "support/program_runs.h"
#include "support/program_text.h"
#include "support/process_state.h"
#include "support/pty_run.h"
#include "support/run_program.h"
#include "support/scratch_file.h"
#include "support/terminal_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

struct program_input {
    const std::string* program;
    const char* name;
    std::string input;
};

// A listing of 71,040 bytes, more than a pipe holds; a result after the
// key wait; and a refusal on standard error, for each program.
const program_input inputs[] = {
    {&partlist, "partlist listing", "60 5\n"},
    {&partlist, "partlist refusal", "60 x\n"},
    {&midval, "midval result", "3\n5 1 3\n"},
    {&midval, "midval refusal", "0\n"},
    {&lowval, "lowval result", "5 -2 0\n"},
    {&lowval, "lowval refusal", "5 x\n"},
};

struct late_side {
    const char* name;
    run_options options;
};

// Non-blocking pipes whose other side comes late: a reader that starts
// half a second after the program, with its pipes full at start, a writer
// that starts late and then sends a few bytes at a time, and both at once.
std::vector<late_side> late_sides() {
    run_options reader;
    reader.in = input_kind::file;
    reader.out = output_kind::pipe;
    reader.nonblocking = true;
    reader.pipes_full = true;
    reader.late = 500ms;
    run_options writer;
    writer.in = input_kind::pipe;
    writer.out = output_kind::file;
    writer.nonblocking = true;
    writer.late = 300ms;
    writer.piece_size = 3;
    writer.pause = 20ms;
    run_options both = writer;
    both.out = output_kind::pipe;
    both.pipes_full = true;
    return {{"late reader", reader}, {"late writer", writer}, {"both late", both}};
}

// Nothing is lost and nothing good is refused: every byte and the status
// are those of a plain run from a file into a file, and the pipes are
// still non-blocking afterwards.
TEST(NonBlockingPipes, GiveExactlyWhatBlockingOnesGive) {
    for (const program_input& p : inputs) {
        run_options plain;
        plain.input = p.input;
        const run_result want = run_program({*p.program}, plain);
        ASSERT_TRUE(want.exited()) << p.name << ": " << want;
        for (late_side side : late_sides()) {
            SCOPED_TRACE(std::string(p.name) + ", " + side.name);
            side.options.input = p.input;
            run_result got = run_program({*p.program}, side.options);
            EXPECT_EQ(got.exit_code(), want.exit_code()) << got;
            EXPECT_EQ(got.out, want.out) << got;
            EXPECT_EQ(got.err, want.err) << got;
            if (side.options.in == input_kind::pipe) {
                EXPECT_NE(got.in_flags_after & O_NONBLOCK, 0) << "the input's flags changed";
            }
            if (side.options.out == output_kind::pipe) {
                EXPECT_NE(got.out_flags_after & O_NONBLOCK, 0) << "the output's flags changed";
            }
        }
    }
}

// The case that used to stop after 65,434 bytes, cut in a line: all of
// its 71,040 bytes (with LF line ends) arrive.
TEST(NonBlockingPipes, PartlistWritesItsWholeListingToALateReader) {
    run_options options = late_sides()[0].options;
    options.input = "60 5\n";
    run_result r = run_program({partlist}, options);
    EXPECT_EQ(r.exit_code(), 0) << r;
    std::string lf = r.out;
    std::erase(lf, '\r');
    EXPECT_EQ(lf.size(), 71040u);
    EXPECT_EQ(lf.substr(lf.size() - 16), "12 12 12 12 12 \n");
    EXPECT_EQ(r.err, "");
}

// A terminal that hangs up: its other side closed, so that every read
// fails with EIO once what was typed is used up. The programs run with
// hang-ups ignored, as under nohup, so that they meet the failed reads;
// their output and errors go to files that outlive the terminal.
struct hang_up_case {
    const char* name;
    const std::string* program;
    bool line_mode;        // false: the terminal hands over every byte at once
    bool at_key_wait;      // whether the hang-up comes in the key wait
    std::string typed;
    std::string out;       // with LF line ends
    std::string err;
};

const std::string cut_off = read_failure(EIO);

// Whether /proc shows where a program waits: not under an emulator, whose
// own system calls it would show.
bool syscalls_visible() {
    if (CONSOLE_IO_EMULATED) return false;
    std::ifstream file("/proc/self/syscall");
    std::string word;
    return static_cast<bool>(file >> word);
}

const hang_up_case hang_up_cases[] = {
    // A number cut off by the hang-up is refused, not taken for its end.
    {"midval number", &midval, false, false, "1\n12", prompts, "midval: expected number 1 of 1: " + cut_off + "\n"},
    {"midval fraction", &midval, false, false, "2\n5 1.2", prompts, "midval: expected number 2 of 2: " + cut_off + "\n"},
    {"partlist k", &partlist, false, false, "6 3", "", "partlist: expected k, the number of parts: " + cut_off + "\n"},
    {"lowval number", &lowval, false, false, "5 -7", "", "lowval: expected a real number: " + cut_off + "\n"},
    // So is the end of lowval's series, which a hang-up is not.
    {"lowval between numbers", &lowval, true, false, "5 -7\r", "", "lowval: expected a real number: " + cut_off + "\n"},
    // A terminal that hung up before the read gives it an end of the
    // input; that is told from a normal end, and refused the same way.
    {"midval at its start", &midval, true, false, "", count_prompt,
     "midval: expected the count of numbers: " + cut_off + "\n"},
    // And a key wait whose read fails ends with the reason, never with 0.
    {"midval key wait", &midval, true, true, "1\r5\r", prompts + midval_result_line("5"),
     "midval: the key could not be read (" + std::string(std::strerror(EIO)) + ")\n"},
    {"lowval key wait", &lowval, true, true, "5 -7 0\r", lowval_result_line("-7"),
     "lowval: the key could not be read (" + std::string(std::strerror(EIO)) + ")\n"},
};

// Waits until the program waits for more input: in the key wait when the
// input is whole, else in the read of the input stream's next block. Where
// the system does not show that, a pause has to do.
void await_input_wait(pty_run& tty, bool at_key_wait) {
    if (at_key_wait) {
        await_key_wait(tty, "the program");
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!blocked_in_read(tty.pid(), 512) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(50ms);
}

TEST(HangUp, IsAFailedReadThatTheProgramReports) {
    for (const hang_up_case& c : hang_up_cases) {
        SCOPED_TRACE(c.name);
        scratch_file out;
        scratch_file err;
        pty_options options;
        options.stdout_path = out.path();
        options.stderr_path = err.path();
        options.ignore_hangup = true;
        if (!c.line_mode) {
            options.adjust_settings = [](termios& t) {
                t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
                t.c_cc[VMIN] = 1;
                t.c_cc[VTIME] = 0;
            };
        }
        pty_run tty(*c.program, {}, options);
        tty.send(c.typed);
        ASSERT_NO_FATAL_FAILURE(await_input_wait(tty, c.at_key_wait));
        tty.hang_up();
        EXPECT_EQ(ending_of(tty.wait(patience)), "exit 1");
        EXPECT_EQ(out.contents(), in_build_form(c.out));
        EXPECT_EQ(err.contents(), in_build_form(c.err));
    }
}

// A pseudo-terminal of the test's own, beside the program's terminal:
// the test holds both sides, closed on exec, so that hanging it up is the
// test's alone. A hang-up leaves the program's side open, as a terminal
// whose line has dropped: every read finds the end, every other request
// fails with EIO.
class spare_terminal {
public:
    spare_terminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const char* name = ::ptsname(master_);
        if (name != nullptr) side_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~spare_terminal() {
        hang_up();
        if (side_ >= 0) ::close(side_);
    }
    spare_terminal(const spare_terminal&) = delete;
    spare_terminal& operator=(const spare_terminal&) = delete;

    int master() const { return master_; }
    int side() const { return side_; }

    void hang_up() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int side_ = -1;
};

// Standard input a terminal that hung up before the program started: its
// first read is refused as a failed read, not taken for the end of the
// input.
TEST(HangUp, BeforeTheFirstReadIsAFailedRead) {
    const struct {
        const std::string* program;
        std::string out;
        std::string err;
    } cases[] = {
        {&partlist, "", "partlist: expected n, the number to split: " + cut_off + "\n"},
        {&midval, "Enter array elements count\n", "midval: expected the count of numbers: " + cut_off + "\n"},
        {&lowval, "", "lowval: expected a real number: " + cut_off + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.program);
        spare_terminal input;
        ASSERT_GE(input.side(), 0);
        input.hang_up();
        scratch_file out;
        scratch_file err;
        pty_options options;
        options.stdin_fd = input.side();
        options.stdout_path = out.path();
        options.stderr_path = err.path();
        pty_run tty(*c.program, {}, options);
        EXPECT_EQ(ending_of(tty.wait(patience)), "exit 1");
        EXPECT_EQ(out.contents(), in_build_form(c.out));
        EXPECT_EQ(err.contents(), c.err);
    }
}

// Standard input a second terminal that hangs up after the numbers were
// read but before the key wait begins: lowval's result line is held up by
// its stopped output (Ctrl-S) meanwhile. The key wait reports the failed
// read, as it does for a hang-up during the wait.
TEST(HangUp, BeforeTheKeyWaitIsAFailedRead) {
    if (!syscalls_visible()) GTEST_SKIP() << "/proc does not show where a process waits";
    spare_terminal input;
    ASSERT_GE(input.side(), 0);
    scratch_file err;
    pty_options options;
    options.stdin_fd = input.side();
    options.stderr_path = err.path();
    pty_run tty(lowval, {}, options);
    tty.send("\x13"); // Ctrl-S: the screen holds the program's output
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!blocked_in_read(tty.pid(), 512)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "lowval never read its input";
        std::this_thread::sleep_for(1ms);
    }
    const std::string line = "5 -7 0\n";
    ASSERT_EQ(::write(input.master(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
    int queued = 1;
    while (blocked_in_read(tty.pid(), 512) || (::ioctl(input.side(), FIONREAD, &queued) == 0 && queued != 0)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "lowval never took its input";
        std::this_thread::sleep_for(1ms);
    }
    termios settings{};
    ASSERT_EQ(::tcgetattr(input.side(), &settings), 0);
    ASSERT_NE(settings.c_lflag & ICANON, 0u) << "the key wait began before the hang-up";
    input.hang_up();
    tty.send("\x11"); // Ctrl-Q: the result line goes out, the key wait begins
    EXPECT_EQ(ending_of(tty.wait(patience)), "exit 1");
    EXPECT_NE(tty.read_until("Minimum value is -7", patience).find("Minimum value is -7"), std::string::npos);
    EXPECT_EQ(err.contents(), "lowval: the key could not be read (" + std::string(std::strerror(EIO)) + ")\n");
}

// A program at a terminal of its own, with standard input the test's
// descriptor `input` and standard output and error into files.
struct fed_from {
    fed_from(const std::string& program, int input) : tty(program, {}, options(input)) {}
    pty_options options(int input) const {
        pty_options o;
        o.stdin_fd = input;
        o.stdout_path = out.path();
        o.stderr_path = err.path();
        return o;
    }
    scratch_file out;
    scratch_file err;
    pty_run tty;
};

// Redirected standard input that fails after the numbers: a socket whose
// other side reset the connection. The key read reports it.
TEST(ResetInput, TheKeyReadReportsTheReset) {
    const struct {
        const std::string* program;
        std::string input;
        std::string out;
    } cases[] = {
        {&lowval, "5 0\n", "Minimum value is 5\n"},
        {&midval, "1 5\n", prompts + "Result 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.program);
        int sides[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sides), 0);
        ASSERT_EQ(::write(sides[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
        // A side closed with bytes it never read resets the connection: the
        // program's reads get what was sent, then ECONNRESET.
        ASSERT_EQ(::write(sides[0], "x", 1), 1);
        ::close(sides[1]);
        fed_from run(*c.program, sides[0]);
        ::close(sides[0]);
        EXPECT_EQ(ending_of(run.tty.wait(patience)), "exit 1");
        EXPECT_EQ(run.out.contents(), in_build_form(c.out));
        EXPECT_EQ(run.err.contents(), std::string(*c.program == lowval ? "lowval" : "midval") +
                                          ": the key could not be read (" +
                                          std::strerror(ECONNRESET) + ")\n");
    }
}

// Under a stack limit of 64 KiB, far below the usual 8 MiB: the arrays for
// every count live in static storage, so the programs run as usual, midval
// with the largest count an Integer holds and partlist with the most parts.
TEST(SmallStack, ProgramsRunUnderA64KiBStackLimit) {
#if CONSOLE_IO_EMULATED
    GTEST_SKIP() << "the limit would bind the emulator, not the program";
#endif
    if (!test_wrapper().empty()) GTEST_SKIP() << "the limit would bind the wrapper, not the program";
    std::string all_ones_line;
    for (int i = 0; i < 32767; ++i) all_ones_line += "1 ";
    all_ones_line += "\n";
    const struct {
        const char* name;
        const std::string* program;
        std::string input;
        std::string out;
    } cases[] = {
        {"midval, one number", &midval, "1 5\n", prompts + midval_result_line("5")},
        {"midval, 32767 numbers", &midval, "32767\n" + ones(32767) + "\n", prompts + midval_result_line("1")},
        {"partlist, a few parts", &partlist, "6 3\n", "1 1 4 \n1 2 3 \n2 2 2 \n"},
        {"partlist, 32767 parts", &partlist, "32767 32767\n", all_ones_line},
        {"lowval", &lowval, "5 -2 0\n", lowval_result_line("-2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_options options;
        options.input = c.input;
        options.stack_limit = 64 * 1024;
        expect_outcome(run_program({*c.program}, options), {c.out, "", 0});
    }
}

// Redirected standard input, a pipe that a parent left non-blocking, holds
// nothing when the key read comes: the read waits for the byte, as on a
// blocking pipe, and takes the empty pipe neither for the end of the input
// nor for a failure. The byte is sent only once the program waits for it,
// and the pipe is still non-blocking afterwards.
TEST(NonBlockingPipes, TheKeyReadWaitsForAByteThatComesLate) {
    if (!syscalls_visible()) GTEST_SKIP() << "/proc does not show where a process waits";
    const struct {
        const std::string* program;
        std::string input;
        std::string out;
    } cases[] = {
        {&lowval, "5 -2 0\n", lowval_result_line("-2")},
        {&midval, "1 5\n", prompts + midval_result_line("5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.program);
        int sides[2];
        ASSERT_EQ(::pipe2(sides, O_CLOEXEC), 0);
        ASSERT_EQ(::fcntl(sides[0], F_SETFL, O_NONBLOCK), 0);
        ASSERT_EQ(::write(sides[1], c.input.data(), c.input.size()),
                  static_cast<ssize_t>(c.input.size()));
        fed_from run(*c.program, sides[0]);
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (!blocked_in_untimed_wait(run.tty.pid())) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the program never waited for the key";
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(::write(sides[1], "k", 1), 1);
        EXPECT_EQ(ending_of(run.tty.wait(patience)), "exit 107");
        EXPECT_EQ(run.out.contents(), in_build_form(c.out));
        EXPECT_EQ(run.err.contents(), "");
        EXPECT_NE(::fcntl(sides[0], F_GETFL) & O_NONBLOCK, 0);
        ::close(sides[0]);
        ::close(sides[1]);
    }
}

} // namespace
} // namespace console_io::testing
