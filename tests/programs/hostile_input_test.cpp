// SPDX-License-Identifier: MIT
// Whole-program tests of all three programs against hostile input and
// broken surroundings: binary bytes, carriage returns and Ctrl-Z inside
// numbers, numbers and exponents of millions of digits, a gigabyte of
// input, standard streams closed at start, and a reader that goes away.
// Each test runs the built binaries as processes and compares exact bytes
// and the way each process ended; memory is measured on the process itself.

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

// Inputs run to megabytes: a trace shows their start and their length.
constexpr std::size_t traced_bytes = 60;

const std::string count_prompt = "Enter array elements count\n";
const std::string prompts = count_prompt + "Enter array\n";
const std::string start_value = "3.37e+38"; // lowval's, when no value is below it

outcome partlist_lines(const std::string& lines) { return {lines, "", 0}; }
outcome midval_result(const std::string& text) {
    return {prompts + "Result " + text + "\n", "", 0};
}
outcome lowval_result(const std::string& text) {
    return {"Minimum value is " + text + "\n", "", 0};
}

outcome partlist_refusal(const std::string& what) {
    return {"", "partlist: expected " + what + "\n", 1};
}
outcome midval_refusal(const std::string& out, const std::string& what) {
    return {out, "midval: expected " + what + "\n", 1};
}
outcome lowval_refusal(const std::string& why) {
    return {"", "lowval: expected a real number: " + why + "\n", 1};
}

run_result run_with(const std::string& program, const std::string& input,
                    run_options options = {}) {
    options.input = input;
    return run_program({program}, options);
}

struct garbage_case {
    const std::string* program;
    std::string input;
    outcome expected;
};

// A byte that is no part of a number stops the read at once and is named
// in the refusal; a NUL is such a byte like any other, not the end of the
// text. Bytes after the last number a program reads change nothing.
TEST(HostileInput, RefusesBinaryBytesNamingTheByte) {
    const std::string n = "n, the number to split: " + no_digit;
    const std::string k = "k, the number of parts: " + no_digit;
    const std::string first = "number 1 of 2: ";
    const std::string second = "number 2 of 2: ";
    // Text as some editors save it, with a byte order mark in front.
    const std::string utf8_bom = "\xef\xbb\xbf";
    std::string utf16 = "\xff\xfe"; // then "1 5" in 16-bit little-endian units
    for (char c : std::string("1 5")) utf16 += std::string{c, '\0'};
    std::string blob; // 4096 bytes of every value from 255 down
    for (int i = 0; i < 4096; ++i) blob += static_cast<char>(255 - i % 256);
    std::string long_series;
    while (long_series.size() < 700) long_series += "5.5 ";
    const garbage_case cases[] = {
        {&partlist, std::string("\0", 1), partlist_refusal(n + " (at byte 0x00)")},
        {&partlist, std::string("6\0 3\n", 5), partlist_refusal(k + " (at byte 0x00)")},
        {&partlist, std::string("-\0", 2), partlist_refusal(n + " (at byte 0x00)")},
        {&partlist, std::string("0x\0", 3),
         partlist_refusal("n, the number to split: " + no_hex_digit + " (at byte 0x00)")},
        {&partlist, "6 \x01\x02", partlist_refusal(k + " (at byte 0x01)")},
        {&partlist, "\x7f", partlist_refusal(n + " (at byte 0x7f)")},
        {&partlist, "\x1b[A6 3\n", partlist_refusal(n + " (at byte 0x1b)")},
        {&partlist, utf8_bom + "6 3\n", partlist_refusal(n + " (at byte 0xef)")},
        {&partlist, blob, partlist_refusal(n + " (at byte 0xff)")},
        {&partlist, std::string("6 3\0\xff\0", 6), partlist_lines("1 1 4 \n1 2 3 \n2 2 2 \n")},
        {&midval, std::string("\0", 1),
         midval_refusal(count_prompt, "the count of numbers: " + no_digit + " (at byte 0x00)")},
        {&midval, std::string("2\n\0", 3),
         midval_refusal(prompts, first + no_real_digit + " (at byte 0x00)")},
        {&midval, std::string("2 1\0 2", 6),
         midval_refusal(prompts, second + no_real_digit + " (at byte 0x00)")},
        {&midval, "2 1 -\x80", midval_refusal(prompts, second + no_real_digit + " (at byte 0x80)")},
        {&midval, "2 1 1e\xff",
         midval_refusal(prompts, second + no_exponent_digit + " (at byte 0xff)")},
        {&midval, utf16,
         midval_refusal(count_prompt, "the count of numbers: " + no_digit + " (at byte 0xff)")},
        {&midval, std::string("1 5\0\0\0", 6), midval_result("5")},
        {&lowval, std::string("\0", 1), lowval_refusal(no_real_digit + " (at byte 0x00)")},
        {&lowval, std::string("5\0 0", 4), lowval_refusal(no_real_digit + " (at byte 0x00)")},
        {&lowval, "5 .\x01", lowval_refusal(no_real_digit + " (at byte 0x01)")},
        {&lowval, "5 1e+\x80", lowval_refusal(no_exponent_digit + " (at byte 0x80)")},
        {&lowval, utf8_bom + "5 0", lowval_refusal(no_real_digit + " (at byte 0xef)")},
        {&lowval, long_series + '\0', lowval_refusal(no_real_digit + " (at byte 0x00)")},
        {&lowval, blob, lowval_refusal(no_real_digit + " (at byte 0xff)")},
        {&lowval, std::string("5 0\0\0", 5), lowval_result("5")},
    };
    for (const garbage_case& c : cases) {
        SCOPED_TRACE(*c.program + " \"" + printable(c.input, traced_bytes) + "\"");
        expect_outcome(run_with(*c.program, c.input), c.expected);
    }
}

// One number in the input of a program, and what the program gives when
// the input ends after each of its first i characters (cut_at[i]).
struct number_in_input {
    const std::string* program;
    std::string before;
    std::string number;
    std::string after;
    outcome whole;
    std::vector<outcome> cut_at;
};

std::vector<number_in_input> numbers_to_cut() {
    const std::string mid = "number 1 of 1: ";
    const std::string k = "k, the number of parts: ";
    return {
        {&partlist,
         "31 ",
         "0x1F",
         "\n",
         partlist_lines(ones(31) + "\n"),
         {partlist_refusal(k + ended), partlist_lines("\n"), partlist_refusal(k + no_hex_digit),
          partlist_lines("31 \n"), partlist_lines(ones(31) + "\n")}},
        {&midval,
         "1\n",
         "-12.5e+3",
         "\n",
         midval_result("-12500"),
         {midval_refusal(prompts, mid + ended), midval_refusal(prompts, mid + no_real_digit),
          midval_result("-1"), midval_result("-12"), midval_result("-12"), midval_result("-12.5"),
          midval_refusal(prompts, mid + no_exponent_digit),
          midval_refusal(prompts, mid + no_exponent_digit), midval_result("-12500")}},
        {&lowval,
         "7 ",
         "-12.5e+3",
         " 0\n",
         lowval_result("-12500"),
         {lowval_result("7"), lowval_refusal(no_real_digit), lowval_result("-1"),
          lowval_result("-12"), lowval_result("-12"), lowval_result("-12.5"),
          lowval_refusal(no_exponent_digit), lowval_refusal(no_exponent_digit),
          lowval_result("-12500")}},
    };
}

// From a file, and through a pipe a byte at a time, so that a carriage
// return or a Ctrl-Z also arrives as a read of its own.
std::vector<run_options> file_and_single_bytes() {
    run_options bytes;
    bytes.in = input_kind::pipe;
    bytes.piece_size = 1;
    bytes.pause = 1ms;
    return {run_options{}, bytes};
}

TEST(HostileInput, DropsACarriageReturnAnywhereInANumber) {
    for (const number_in_input& c : numbers_to_cut()) {
        ASSERT_EQ(c.cut_at.size(), c.number.size() + 1);
        std::vector<std::string> inputs;
        std::string everywhere = "\r";
        for (std::size_t i = 0; i <= c.number.size(); ++i) {
            inputs.push_back(c.before + c.number.substr(0, i) + "\r" + c.number.substr(i) +
                             c.after);
            if (i < c.number.size()) everywhere += c.number.substr(i, 1) + "\r";
        }
        inputs.push_back(c.before + everywhere + c.after);
        for (const run_options& options : file_and_single_bytes()) {
            for (const std::string& input : inputs) {
                SCOPED_TRACE(*c.program + " \"" + printable(input, traced_bytes) + "\"" +
                             (options.piece_size != 0 ? " a byte at a time" : ""));
                expect_outcome(run_with(*c.program, input, options), c.whole);
            }
        }
    }
}

TEST(HostileInput, DropsCarriageReturnsThatFillAWholeBlock) {
    const std::string crs(1023, '\r'); // with the 1 before them, two blocks
    expect_outcome(run_with(lowval, "1" + crs + "2 0\n"), lowval_result("12"));
    expect_outcome(run_with(lowval, padded("", 510, "1\r2 0\n")), lowval_result("12"));
    expect_outcome(run_with(partlist, "3" + crs + "1 0x1" + crs + "F\n"),
                   partlist_lines(ones(31) + "\n"));
}

TEST(HostileInput, EndsTheInputAtACtrlZAnywhereInANumber) {
    for (const number_in_input& c : numbers_to_cut()) {
        ASSERT_EQ(c.cut_at.size(), c.number.size() + 1);
        for (const run_options& options : file_and_single_bytes()) {
            for (std::size_t i = 0; i <= c.number.size(); ++i) {
                // From a file, what follows the Ctrl-Z would change the result
                // if it were read. A byte at a time, the Ctrl-Z ends the bytes:
                // the stream has then taken in nothing after it, so the key
                // wait would take the next byte, whichever read that fell in.
                std::string input = c.before + c.number.substr(0, i) + "\x1a";
                if (options.piece_size == 0) input += c.number.substr(i) + c.after;
                SCOPED_TRACE(*c.program + " \"" + printable(input, traced_bytes) + "\"" +
                             (options.piece_size != 0 ? " a byte at a time" : ""));
                expect_outcome(run_with(*c.program, input, options), c.cut_at[i]);
            }
        }
    }
    // A Ctrl-Z that opens the second block of 512 bytes, inside a number.
    const std::string ctrl_z = "\x1a";
    expect_outcome(run_with(lowval, padded("", 510, "-1" + ctrl_z + "2 0\n")), lowval_result("-1"));
}

struct long_exponent_case {
    std::string number;
    std::string midval_text; // the Real as midval prints it
    std::string lowval_text; // the smallest before the zero, as lowval prints it
};

// Exponents of a million digits saturate instead of wrapping, and the
// digits of the exponent and of the fraction are counted exactly.
TEST(HostileInput, ReadsAnExponentOfAMillionDigits) {
    const std::string zeros(1'000'000, '0');
    const std::string nines(1'000'000, '9');
    const std::string many(4000, '9'); // digits beyond 64 bits, within the range
    const long_exponent_case cases[] = {
        {"1e" + zeros + "5", "100000", "100000"},
        {"1e-" + zeros + "5", "1e-05", "1e-05"},
        {"1e-" + nines, "0", start_value}, // zero, which ends lowval's series
        {"-1e-" + nines, "0", start_value},
        {"1e+" + nines, "3.402823e+38", start_value},
        {"-1E" + nines, "-3.402823e+38", "-3.402823e+38"},
        {"0e" + nines, "0", start_value},
        {many + "e-" + nines, "0", start_value},
        {many + "e" + nines, "3.402823e+38", start_value},
        {"0." + zeros + "1e1000001", "1", "1"}, // the exponent cancels the fraction
    };
    for (const long_exponent_case& c : cases) {
        SCOPED_TRACE(printable(c.number, traced_bytes));
        expect_outcome(run_with(midval, "1\n" + c.number + "\n"), midval_result(c.midval_text));
        expect_outcome(run_with(lowval, c.number + " 0\n"), lowval_result(c.lowval_text));
    }
}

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
        EXPECT_EQ(program.out(), in_build_form("Minimum value is " + c.result + "\n"));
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
    EXPECT_EQ(program.out(), in_build_form("Minimum value is -7.25\n"));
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
        {"result", &midval, "3 5 1 3", no_err, prompts + "Result 1\n", "exit 0"},
        {"refusal", &midval, "0\n", no_err, count_prompt, "exit 1"},
        {"fault", &midval, "1 " + std::string(5000, '9'), no_err, prompts, "exit 3"},
        {"all closed", &midval, "", nothing, "", "exit 1"},
        {"result", &lowval, "5 -2 0", no_err, "Minimum value is -2\n", "exit 0"},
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
