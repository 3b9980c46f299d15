// SPDX-License-Identifier: MIT
// All three programs as processes that the test starts and watches by
// itself, for what only a process shows: a gigabyte of input fed as it is
// read, memory measured on the process while it waits, standard streams
// closed at start, and a reader that goes away (SIGPIPE, or EPIPE with the
// signal ignored). Each test compares exact bytes and the way each process
// ended. The programs' answers to hostile bytes are checked in process, in
// hostile_input_test.cpp.

#include "support/program_lines.h"
#include "support/program_paths.h"
#include "support/process_state.h"
#include "support/program_runs.h"
#include "support/program_text.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

// A program that the test starts and watches by itself, for what the
// harness cannot do: feed a stream too large to hold, read the program's
// memory while it waits, close standard error, take only the first line of
// its output, or start it with broken pipes ignored.
//
// Memory is read from the process while it waits for input, as the
// high-water mark of its resident set. The ru_maxrss that wait4 reports
// would not do: a forked child starts with a copy of the test process, and
// the high-water mark of that copy stays in the figure after exec.
enum class end_plan { pipe, file, closed };

struct launch_plan {
    end_plan in = end_plan::pipe;  // a pipe the test writes, or closed
    end_plan out = end_plan::file; // a file, a pipe the test reads, or closed
    end_plan err = end_plan::file; // a file, or closed
    bool ignore_broken_pipe = false;
    std::chrono::seconds time_limit{60};
};

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A new descriptor moved to 3 or above, closed on exec, so that the dup2
// calls in the child cannot clobber one another.
int high_fd(int fd, const char* what) {
    if (fd < 0) throw_errno(what);
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    if (high < 0) throw_errno(what);
    return high;
}

// An unnamed regular file, gone however the test ends.
int temporary_file() {
    const char* dir = std::getenv("TMPDIR");
    std::string path =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/hostile_input.XXXXXX";
    int fd = high_fd(::mkostemp(path.data(), O_CLOEXEC), "mkostemp");
    ::unlink(path.c_str());
    return fd;
}

std::string contents_of(int fd) {
    std::string text;
    char block[65536];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(block, static_cast<std::size_t>(n));
        at += n;
    }
}

// Between fork and exec: only async-signal-safe calls. Descriptor t of the
// program becomes fds[t], or stays closed for -1.
[[noreturn]] void become(const char* path, const int (&fds)[3], bool ignore_broken_pipe) {
    struct sigaction action {};
    action.sa_handler = ignore_broken_pipe ? SIG_IGN : SIG_DFL; // kept across exec
    ::sigaction(SIGPIPE, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int t = 0; t < 3; ++t) {
        if (fds[t] >= 0) {
            if (::dup2(fds[t], t) < 0) ::_exit(126);
        } else {
            ::close(t);
        }
    }
    char* argv[] = {const_cast<char*>(path), nullptr};
    ::execv(path, argv);
    ::_exit(127);
}

class live_program {
public:
    live_program(const std::string& path, const launch_plan& plan);
    ~live_program();
    live_program(const live_program&) = delete;
    live_program& operator=(const live_program&) = delete;

    // Writes all the bytes to standard input. False once the program no
    // longer reads it (it has ended), or when the time limit has passed.
    bool feed(std::string_view bytes);
    void end_input() { close_fd(in_); }

    // Waits until the program is blocked in a read of `count` bytes from
    // standard input and the pipe is empty: it has taken everything fed.
    bool awaits_read(std::size_t count);
    // The high-water mark of the resident set in KiB, or -1 if not shown.
    long peak_kib() const;

    // Standard output up to and including its first line feed, then the
    // test's end of the pipe closed: the reader goes away.
    std::string first_line_then_leave();
    void leave_output() { close_fd(out_pipe_); }

    // The wait status; a program still running at the time limit is killed.
    int wait();
    bool timed_out() const { return timed_out_; }
    std::string out() const { return out_file_ >= 0 ? contents_of(out_file_) : ""; }
    std::string err() const { return err_file_ >= 0 ? contents_of(err_file_) : ""; }

private:
    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool ready(int fd, short events);
    void give_up();

    pid_t pid_ = -1;
    int in_ = -1;
    int out_pipe_ = -1;
    int out_file_ = -1;
    int err_file_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    bool reaped_ = false;
    bool timed_out_ = false;
    int status_ = 0;
};

live_program::live_program(const std::string& path, const launch_plan& plan)
    : deadline_(std::chrono::steady_clock::now() + plan.time_limit) {
    // The test writes to pipes whose reader may be gone: EPIPE, not death.
    static const bool ignoring = [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        return ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
    }();
    (void)ignoring;
    int child[3] = {-1, -1, -1};
    int ends[2];
    if (plan.in == end_plan::pipe) {
        if (::pipe(ends) != 0) throw_errno("pipe");
        child[0] = high_fd(ends[0], "pipe");
        in_ = high_fd(ends[1], "pipe");
        ::fcntl(in_, F_SETFL, O_NONBLOCK);
    }
    if (plan.out == end_plan::pipe) {
        if (::pipe(ends) != 0) throw_errno("pipe");
        out_pipe_ = high_fd(ends[0], "pipe");
        child[1] = high_fd(ends[1], "pipe");
    } else if (plan.out == end_plan::file) {
        child[1] = out_file_ = temporary_file();
    }
    if (plan.err == end_plan::file) child[2] = err_file_ = temporary_file();
    pid_ = ::fork();
    if (pid_ < 0) throw_errno("fork");
    if (pid_ == 0) become(path.c_str(), child, plan.ignore_broken_pipe);
    // Only the program keeps its ends of the pipes, so that each side sees
    // the other go away.
    if (plan.in == end_plan::pipe) ::close(child[0]);
    if (plan.out == end_plan::pipe) ::close(child[1]);
}

live_program::~live_program() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int* fd : {&in_, &out_pipe_, &out_file_, &err_file_}) close_fd(*fd);
}

void live_program::give_up() {
    timed_out_ = true;
    ::kill(pid_, SIGKILL);
}

// Polls until the descriptor is ready; at the time limit the program is
// killed and the answer is false.
bool live_program::ready(int fd, short events) {
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ -
                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            give_up();
            return false;
        }
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) throw_errno("poll");
    }
}

bool live_program::feed(std::string_view bytes) {
    while (!bytes.empty() && in_ >= 0) {
        ssize_t n = ::write(in_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            if (!ready(in_, POLLOUT)) return false;
        } else if (!(n < 0 && errno == EINTR)) {
            return false; // EPIPE: nothing reads standard input any more.
        }
    }
    return bytes.empty();
}

bool live_program::awaits_read(std::size_t count) {
    while (std::chrono::steady_clock::now() < deadline_) {
        int queued = -1;
        if (::ioctl(in_, FIONREAD, &queued) == 0 && queued == 0 && blocked_in_read(pid_, count)) {
            return true;
        }
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_) {
            return false; // It has ended instead.
        }
        std::this_thread::sleep_for(1ms);
    }
    give_up();
    return false;
}

long live_program::peak_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

std::string live_program::first_line_then_leave() {
    std::string line;
    char c = 0;
    while (c != '\n' && ready(out_pipe_, POLLIN)) {
        ssize_t n = ::read(out_pipe_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        line += c;
    }
    leave_output();
    return line;
}

int live_program::wait() {
    while (!reaped_) {
        pid_t r = ::waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
        } else if (r < 0 && errno != EINTR) {
            throw_errno("waitpid");
        } else if (std::chrono::steady_clock::now() >= deadline_) {
            give_up();
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
        } else {
            std::this_thread::sleep_for(1ms);
        }
    }
    return status_;
}

// Whether this system shows a process's blocking system call and memory,
// which the memory tests read.
bool process_state_visible() {
    std::ifstream syscall("/proc/self/syscall");
    std::ifstream status("/proc/self/status");
    std::string word;
    return (syscall >> word) && (status >> word);
}

// Blocks of text fed one after another, each some number of times: a
// stream of any length that the test never holds whole.
struct repeated {
    std::string block;
    std::size_t times = 1;
};

bool feed_all(live_program& program, const std::vector<repeated>& parts) {
    for (const repeated& part : parts) {
        for (std::size_t i = 0; i < part.times; ++i) {
            if (!program.feed(part.block)) return false;
        }
    }
    return true;
}

constexpr long mib = 1024; // in KiB, as the kernel counts memory

// Whether the programs carry the address sanitizer, as this test does when
// they do: its shadow memory and quarantine make any bound meaningless.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitized = true;
#else
constexpr bool address_sanitized = false;
#endif
#else
constexpr bool address_sanitized = false;
#endif

// The peak so far, kept in the test's record so that a run shows the figure.
void expect_peak_below(const live_program& program, long bound_kib) {
    long peak = program.peak_kib();
    ::testing::Test::RecordProperty("peak_kib", std::to_string(peak));
    EXPECT_GT(peak, 0) << "no high-water mark shown";
    if (!address_sanitized) {
        EXPECT_LT(peak, bound_kib);
    }
}
constexpr std::size_t fifty_mb = 50'000'000;

// One digit string of 50 MB; an Integer takes it modulo 2^32 as it reads,
// then keeps the low 16 bits.
TEST(HugeInput, PartlistWrapsANumberOf50MBInConstantMemory) {
    if (!process_state_visible()) GTEST_SKIP() << "/proc does not show process state here";
    std::string block;
    while (block.size() < 65536) block += "1234567890";
    const std::size_t times = fifty_mb / block.size() + 1;
    std::uint32_t folded = 0;
    for (std::size_t i = 0; i < times; ++i) {
        for (char c : block) folded = folded * 10 + static_cast<std::uint32_t>(c - '0');
    }
    const auto n = static_cast<std::int16_t>(static_cast<std::uint16_t>(folded));

    live_program program(partlist, {});
    ASSERT_TRUE(feed_all(program, {{block, times}}));
    ASSERT_TRUE(program.awaits_read(512)) << "partlist never waited for the rest of n";
    expect_peak_below(program, 8 * mib);
    ASSERT_TRUE(program.feed(" 1\n"));
    program.end_input();
    EXPECT_EQ(ending_of(program.wait()), "exit 0");
    EXPECT_EQ(program.out(), in_build_form(std::to_string(n) + " \n"));
    EXPECT_EQ(program.err(), "");
}

// The fault comes a few thousand digits in, and lowval reads no further.
TEST(HugeInput, LowvalStopsEarlyWithTheFaultOnANumberOf50MB) {
    live_program program(lowval, {});
    const std::string block(65536, '1');
    bool read_all = feed_all(program, {{"5 -2 "}, {block, fifty_mb / block.size()}});
    EXPECT_FALSE(read_all) << "lowval went on reading a number it cannot hold";
    EXPECT_EQ(ending_of(program.wait()), "exit 3");
    EXPECT_FALSE(program.timed_out());
    EXPECT_EQ(program.out(), "");
    EXPECT_EQ(program.err(), in_build_form(fault_report));
}

// Leading zeros are no significant digits: 50 MB of them before the first
// other digit, in the fraction or the integer part, neither fault nor take
// memory. 0.000...01 is zero in single precision and ends the series.
TEST(HugeInput, LowvalSkipsLeadingZerosOf50MBInConstantMemory) {
    if (!process_state_visible()) GTEST_SKIP() << "/proc does not show process state here";
    const repeated zeros{std::string(65536, '0'), fifty_mb / 65536};
    const struct {
        const char* name;
        std::vector<repeated> input;
        std::string result;
    } cases[] = {
        {"0.000...01", {{"5 0."}, zeros, {"1\n"}}, "5"},
        {"000...01.5", {{"5 "}, zeros, {"1.5 -3\n0\n"}}, "-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        live_program program(lowval, {});
        ASSERT_TRUE(feed_all(program, c.input));
        ASSERT_TRUE(program.awaits_read(1)) << "lowval never reached the key wait";
        expect_peak_below(program, 8 * mib);
        ASSERT_TRUE(program.feed("k"));
        program.end_input();
        EXPECT_EQ(ending_of(program.wait()), "exit " + std::to_string('k'));
        EXPECT_EQ(program.out(), in_build_form(lowval_result_line(c.result)));
        EXPECT_EQ(program.err(), "");
    }
}

// About 64 KiB of numbers in every form a Real takes, CR LF line ends, no
// zero and nothing below -0.5.
std::string block_of_reals() {
    std::ostringstream text;
    for (int i = 0; text.tellp() < 65000; ++i) {
        switch (i % 8) {
        case 0: text << 100 + i * 37 % 9000 << '.' << i % 1000; break;
        case 1: text << 1 + i % 9 << 'e' << i % 30; break;
        case 2: text << "-0.5"; break;
        case 3: text << "+." << i % 97 + 1 << "E+1"; break;
        case 4: text << "12345678901234567890" << i % 1000; break; // beyond 64 bits
        case 5: text << "3.37e39"; break;                          // clamped
        case 6: text << i * 7919 % 100000 + 1; break;
        default: text << "0.000" << i % 9 + 1; break;
        }
        text << (i % 10 == 9 ? "\r\n" : " ");
    }
    return text.str();
}

// lowval keeps only the smallest value so far, whatever the length of the
// series: its memory stays that of a program that has read a few numbers.
void expect_series_in_constant_memory(std::size_t bytes, std::chrono::seconds time_limit) {
    if (!process_state_visible()) GTEST_SKIP() << "/proc does not show process state here";
    const std::string block = block_of_reals();
    launch_plan plan;
    plan.time_limit = time_limit;
    live_program program(lowval, plan);
    ASSERT_TRUE(feed_all(program, {{block, bytes / block.size()}, {"-7.25 0\r\n"}}));
    ASSERT_TRUE(program.awaits_read(1)) << "lowval never reached the key wait";
    expect_peak_below(program, 4 * mib);
    ASSERT_TRUE(program.feed("q"));
    program.end_input();
    EXPECT_EQ(ending_of(program.wait()), "exit " + std::to_string('q'));
    EXPECT_EQ(program.out(), in_build_form(lowval_result_line("-7.25")));
    EXPECT_EQ(program.err(), "");
}

TEST(HugeInput, LowvalReads64MBOfNumbersInConstantMemory) {
    expect_series_in_constant_memory(64u << 20, 60s);
}

// A gigabyte takes lowval some seconds, too long for every run of the suite.
TEST(HugeInput, LowvalReadsAGigabyteOfNumbersInConstantMemory) {
    const char* wanted = std::getenv("CONSOLE_IO_LONG_TESTS");
    if (wanted == nullptr || std::string(wanted) != "1") {
        GTEST_SKIP() << "a gigabyte of input takes a while; set CONSOLE_IO_LONG_TESTS=1 to run it";
    }
    expect_series_in_constant_memory(1u << 30, 300s);
}

struct surroundings_case {
    const char* name;
    const std::string* program;
    std::string input;
    launch_plan plan;
    std::string out; // with LF line ends; empty when standard output is closed
    std::string ending;
};

launch_plan with_closed(bool in, bool out, bool err) {
    launch_plan plan;
    if (in) plan.in = end_plan::closed;
    if (out) plan.out = end_plan::closed;
    if (err) plan.err = end_plan::closed;
    return plan;
}

// With standard error closed, nothing can be told, but every ending keeps
// its status: the output that was due, a refusal, the fault, a write error.
// With everything closed, the write error decides.
TEST(BrokenSurroundings, EndsWithTheRightStatusWhenStandardErrorIsClosed) {
    const launch_plan no_err = with_closed(false, false, true);
    const launch_plan no_out_err = with_closed(false, true, true);
    const launch_plan nothing = with_closed(true, true, true);
    const surroundings_case cases[] = {
        {"lines", &partlist, "6 3\n", no_err, "1 1 4 \n1 2 3 \n2 2 2 \n", "exit 0"},
        {"refusal", &partlist, "x", no_err, "", "exit 1"},
        {"write error", &partlist, "6 3\n", no_out_err, "", "exit 1"},
        {"all closed", &partlist, "", nothing, "", "exit 1"},
        {"result", &midval, "3 5 1 3", no_err, prompts + midval_result_line("1"), "exit 0"},
        {"refusal", &midval, "0\n", no_err, count_prompt, "exit 1"},
        {"fault", &midval, "1 " + std::string(5000, '9'), no_err, prompts, "exit 3"},
        {"all closed", &midval, "", nothing, "", "exit 1"},
        {"result", &lowval, "5 -2 0", no_err, lowval_result_line("-2"), "exit 0"},
        {"refusal", &lowval, "5 x", no_err, "", "exit 1"},
        {"fault", &lowval, std::string(5000, '9'), no_err, "", "exit 3"},
        {"write error", &lowval, "5 -2 0", no_out_err, "", "exit 1"},
        {"all closed", &lowval, "", nothing, "", "exit 1"},
    };
    for (const surroundings_case& c : cases) {
        SCOPED_TRACE(*c.program + ", " + c.name);
        live_program program(*c.program, c.plan);
        program.feed(c.input);
        program.end_input();
        EXPECT_EQ(ending_of(program.wait()), c.ending);
        EXPECT_EQ(program.out(), in_build_form(c.out));
    }
}

// partlist has some 10^6 lines to write for 170 in 6 parts; once its
// reader has gone after the first, the next write that meets the closed
// pipe ends it: by SIGPIPE, or, with SIGPIPE ignored, as a failed write
// that stops the listing and is reported at the end.
TEST(BrokenSurroundings, PartlistEndsWhenItsReaderLeavesAfterTheFirstLine) {
    const struct {
        bool ignored;
        std::string ending;
        std::string err;
    } cases[] = {
        {false, std::string("signal ") + ::strsignal(SIGPIPE), ""},
        {true, "exit 1", write_error("partlist", EPIPE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ignored ? "SIGPIPE ignored" : "SIGPIPE by default");
        launch_plan plan;
        plan.out = end_plan::pipe;
        plan.ignore_broken_pipe = c.ignored;
        live_program program(partlist, plan);
        ASSERT_TRUE(program.feed("170 6\n"));
        program.end_input();
        EXPECT_EQ(program.first_line_then_leave(), in_build_form("1 1 1 1 1 165 \n"));
        EXPECT_EQ(ending_of(program.wait()), c.ending);
        EXPECT_FALSE(program.timed_out());
        EXPECT_EQ(program.err(), in_build_form(c.err));
    }
}

// A reader gone before anything was written: the first write ends the
// program, whether it comes with the first read (midval's prompt), with
// the first line (partlist), or at the end, after the key (lowval).
TEST(BrokenSurroundings, EachProgramEndsWhenItsReaderIsGoneBeforeItWrites) {
    const struct {
        const std::string* program;
        const char* name;
        std::string input;
    } programs[] = {{&partlist, "partlist", "6 3\n"},
                    {&midval, "midval", "3 5 1 3\n"},
                    {&lowval, "lowval", "5 -2 0\n"}};
    for (const auto& p : programs) {
        for (bool ignored : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (ignored ? ", SIGPIPE ignored" : ""));
            launch_plan plan;
            plan.out = end_plan::pipe;
            plan.ignore_broken_pipe = ignored;
            live_program program(*p.program, plan);
            program.leave_output();
            program.feed(p.input);
            program.end_input();
            EXPECT_EQ(ending_of(program.wait()),
                      ignored ? "exit 1" : std::string("signal ") + ::strsignal(SIGPIPE));
            EXPECT_EQ(program.err(), in_build_form(ignored ? write_error(p.name, EPIPE) : ""));
        }
    }
}

} // namespace
} // namespace console_io::testing
