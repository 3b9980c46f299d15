// SPDX-License-Identifier: MIT
// Whole-program tests of partlist: the built binary runs as its own process
// with real files, pipes and devices on its standard streams, and every test
// compares the exact bytes it writes and the status it ends with.

#include "console_io/console.h"
#include "support/process_state.h"
#include "support/program_runs.h"
#include "support/program_text.h"
#include "support/pty_run.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef PARTLIST_PATH
#error "PARTLIST_PATH must name the partlist binary under test"
#endif

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

const std::string partlist = PARTLIST_PATH;

run_result run_partlist(const std::string& input, run_options options = {}) {
    options.input = input;
    return run_program({partlist}, options);
}

struct output_case {
    std::string input;
    std::string lines; // as the program writes them, with LF line ends
};

// Input and output in regular files: the exact lines, nothing on standard
// error, status 0.
void expect_outputs(const std::vector<output_case>& cases) {
    for (const output_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(run_partlist(c.input), {c.lines, "", 0});
    }
}

const std::string six_in_three = "1 1 4 \n1 2 3 \n2 2 2 \n";

TEST(Partlist, ListsThePartitionsOfTheWorkedExamples) {
    expect_outputs({
        {"6 3\n", six_in_three},
        {"7 2\n", "1 6 \n2 5 \n3 4 \n"},
        {"5 1\n", "5 \n"},
        {"4 4\n", "1 1 1 1 \n"},
        {"8 3\n", "1 1 6 \n1 2 5 \n1 3 4 \n2 2 4 \n2 3 3 \n"},
        {"9 2", "1 8 \n2 7 \n3 6 \n4 5 \n"}, // no line end after k
    });
}

TEST(Partlist, PrintsOneLineWhenThereAreFewerUnitsThanParts) {
    // k - 1 ones, then what is left of n: zero or negative.
    expect_outputs({
        {"2 3\n", "1 1 0 \n"},
        {"0 1\n", "0 \n"},
        {"-3 2\n", "1 -4 \n"},
        {"1 5\n", "1 1 1 1 -3 \n"},
        {"-32768 1\n", "-32768 \n"},
    });
}

TEST(Partlist, PrintsAnEmptyLineForNoParts) {
    expect_outputs({
        {"6 0\n", "\n"},
        {"0 0\n", "\n"},
        {"-5 0\n", "\n"},
    });
}

TEST(Partlist, TakesEveryPartCountAnIntegerCanHold) {
    expect_outputs({
        {"99 99\n", ones(99) + "\n"},
        {"101 100\n", ones(99) + "2 \n"},
        {"32767 32767\n", ones(32767) + "\n"},
        {"0 32767\n", ones(32766) + "-32766 \n"},
    });
}

TEST(Partlist, ReadsNumbersInEveryFormOfAnInteger) {
    expect_outputs({
        {"010 3\n", "1 1 6 \n1 2 5 \n1 3 4 \n2 2 4 \n2 3 3 \n"}, // octal 8
        {"0x6 3\n", six_in_three},
        {"0X6 03\n", six_in_three},
        {"+6 +3\n", six_in_three},
        {"65542 3\n", six_in_three},          // 65536 + 6
        {"-65530 3\n", six_in_three},         // -65536 + 6
        {"4294967302 3\n", six_in_three},     // wraps in 32 bits first
        {"09\n", "1 1 1 1 1 1 1 1 -8 \n"},    // 0, then 9 parts
        {"6 3x\n", six_in_three},             // what follows k is never read
        {"6 3 and more\n", six_in_three},
    });
}

TEST(Partlist, SkipsWhitespaceAndDropsCarriageReturns) {
    expect_outputs({
        {"\n\n \t 6\n\n\v\f 3\n", six_in_three},
        {"6\r\n3\r\n", six_in_three},
        {"1\r0 2\n", "1 9 \n2 8 \n3 7 \n4 6 \n5 5 \n"}, // the digits join: 10
        {"6 3\x1a" "9\n", six_in_three},             // Ctrl-Z ends the input
    });
}

// Both halves of 32768, -32768 as read: every n - i wraps back into range.
std::string halves_of_32768() {
    std::ostringstream lines;
    for (int i = 1; i <= 16384; ++i) lines << i << ' ' << 32768 - i << " \n";
    return lines.str();
}

TEST(Partlist, SplitsMinus32768AsIf32768) {
    const std::string lines = halves_of_32768();
    expect_outputs({{"-32768 2\n", lines}, {"32768 2\n", lines}, {"0x8000 2\n", lines}});
}

TEST(Partlist, WorksThroughFilesAndPipes) {
    for (const channel& c : files_and_pipes()) {
        SCOPED_TRACE(c.name);
        expect_outcome(run_partlist(" 6\n 3\n", c.options), {six_in_three, "", 0});
    }
}

TEST(Partlist, FillsAPipeFasterThanItIsReadWithoutLosingALine) {
    run_options options;
    options.in = input_kind::pipe;
    options.out = output_kind::pipe;
    run_result r = run_partlist("-32768 2\n", options);
    EXPECT_EQ(r.out, in_build_form(halves_of_32768())) << r;
    EXPECT_EQ(r.exit_code(), 0) << r;
}

struct refusal_case {
    std::string input;
    std::string message; // the whole of standard error
};

// A refused input: the message alone on standard error, nothing on
// standard output, status 1.
void expect_refusals(const std::vector<refusal_case>& cases, run_options options = {}) {
    for (const refusal_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(run_partlist(c.input, options), {"", c.message, 1});
    }
}

const std::string n_expected = "partlist: expected n, the number to split: ";
const std::string k_expected = "partlist: expected k, the number of parts: ";

TEST(Partlist, RefusesAnInputWithoutN) {
    expect_refusals({
        {"", n_expected + ended + "\n"},
        {" \n\n\t", n_expected + ended + "\n"},
        {"\x1a" "6 3\n", n_expected + ended + "\n"},
        {"x", n_expected + no_digit + " (at \"x\")\n"},
        {"- 6 3\n", n_expected + no_digit + " (at byte 0x20)\n"},
        {"+", n_expected + no_digit + "\n"},
        {"\xe9", n_expected + no_digit + " (at byte 0xe9)\n"},
        {"0x", n_expected + no_hex_digit + "\n"},
        {"0xg 3\n", n_expected + no_hex_digit + " (at \"g\")\n"},
    });
}

TEST(Partlist, RefusesAnInputWithoutK) {
    expect_refusals({
        {"6", k_expected + ended + "\n"},
        {"6 \n\n", k_expected + ended + "\n"},
        {"6\x1a" "3\n", k_expected + ended + "\n"},
        {"6 three\n", k_expected + no_digit + " (at \"t\")\n"},
        {"6 0xz\n", k_expected + no_hex_digit + " (at \"z\")\n"},
        {"6 -\n", k_expected + no_digit + " (at byte 0x0a)\n"},
    });
}

TEST(Partlist, RefusesANegativeNumberOfParts) {
    const std::string prefix = "partlist: the number of parts must not be negative, not ";
    expect_refusals({
        {"6 -1\n", prefix + "-1\n"},
        {"6 -0x1\n", prefix + "-1\n"},
        {"6 32768\n", prefix + "-32768\n"},
        {"6 65535\n", prefix + "-1\n"},
    });
}

TEST(Partlist, RefusesAnInputThatIsNotThere) {
    run_options empty;
    empty.in = input_kind::dev_null;
    expect_refusals({{"", n_expected + ended + "\n"}}, empty);

    // A closed standard input is no normal end: the reason is told.
    run_options closed;
    closed.in = input_kind::closed;
    expect_refusals({{"", n_expected + read_failure(EBADF) + "\n"}}, closed);
}

TEST(Partlist, ReportsAFailedWriteOnceAtTheEnd) {
    expect_write_errors(partlist, "partlist", {"6 3\n", "-32768 2\n"});
}

TEST(Partlist, RefusesWithoutAWriteErrorWhenNothingWasWritten) {
    run_options options;
    options.out = output_kind::dev_full;
    expect_refusals({{"x", n_expected + no_digit + " (at \"x\")\n"}}, options);
}

// Partitions of n into exactly k parts, by p(n, k) = p(n-1, k-1) + p(n-k, k).
class partition_counts {
public:
    explicit partition_counts(int max_n) : size_(max_n + 1), table_(size_ * size_, 0) {
        at(0, 0) = 1;
        for (int n = 1; n < size_; ++n) {
            for (int k = 1; k <= n; ++k) at(n, k) = at(n - 1, k - 1) + at(n - k, k);
        }
    }
    long long operator()(int n, int k) const { return table_[n * size_ + k]; }

private:
    long long& at(int n, int k) { return table_[n * size_ + k]; }
    int size_;
    std::vector<long long> table_;
};

// Splits one line of output into its parts; each part must be a positive
// decimal number without leading zeros, followed by exactly one blank.
bool parse_parts(const std::string& line, std::vector<int>& parts) {
    parts.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] < '1' || line[i] > '9') return false;
        int part = 0;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            part = part * 10 + (line[i] - '0');
        }
        if (i == line.size() || line[i] != ' ') return false;
        ++i;
        parts.push_back(part);
    }
    return true;
}

// Every line is k positive parts in non-decreasing order that add up to n,
// each line comes after the one before in lexicographic order, and there are
// as many lines as partitions.
void expect_all_partitions(int n, int k, const std::string& output, long long expected_count) {
    const std::string end = in_build_form("\n");
    std::vector<int> previous;
    std::vector<int> parts;
    long long count = 0;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t stop = output.find(end, at);
        ASSERT_NE(stop, std::string::npos) << "the last line has no line end";
        std::string line = output.substr(at, stop - at);
        at = stop + end.size();
        ASSERT_TRUE(parse_parts(line, parts)) << "line " << count + 1 << ": " << line;
        ASSERT_EQ(parts.size(), static_cast<std::size_t>(k)) << line;
        int sum = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            sum += parts[i];
            if (i > 0) {
                ASSERT_LE(parts[i - 1], parts[i]) << line;
            }
        }
        ASSERT_EQ(sum, n) << line;
        if (count > 0) {
            ASSERT_LT(previous, parts) << line;
        }
        previous = parts;
        ++count;
    }
    EXPECT_EQ(count, expected_count);
}

TEST(Partlist, ListsEachPartitionOnceInLexicographicOrder) {
    const int max_n = 40;
    const partition_counts p(max_n);
    for (int n = 1; n <= max_n; ++n) {
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE("n " + std::to_string(n) + ", k " + std::to_string(k));
            run_result r = run_partlist(std::to_string(n) + " " + std::to_string(k) + "\n");
            ASSERT_EQ(r.exit_code(), 0) << r;
            expect_all_partitions(n, k, r.out, p(n, k));
            if (HasFatalFailure()) return;
        }
    }
}

// Where a program of that name is found in PATH, or "" when it is not.
std::string find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// One traced call: "read(0, ...) = 4" gives {"read", 0, 4}.
struct system_call {
    std::string name;
    int fd;
    long result;
};

// Runs partlist under strace, tracing reads and writes, and gives back the
// calls on descriptors 0 to 2 (a dynamic loader's reads of libraries use
// others). Skips the test when strace is missing or may not trace here.
std::vector<system_call> traced_calls(const std::string& input, run_options options) {
    std::vector<system_call> calls;
    const std::string strace = find_in_path("strace");
    if (strace.empty()) return calls;
    char log[] = "/tmp/partlist_trace.XXXXXX";
    int fd = ::mkstemp(log);
    if (fd < 0) return calls;
    ::close(fd);
    options.input = input;
    options.wrap = false;
    std::vector<std::string> argv{strace, "-f", "-e", "trace=read,write", "-o", log};
    for (std::string& w : wrapped({partlist})) argv.push_back(w);
    run_result r = run_program(argv, options);
    std::ifstream trace(log);
    static const std::regex call(R"(^(?:\d+ +)?(read|write)\(([0-2]),.*\) += (-?\d+))");
    for (std::string line; std::getline(trace, line);) {
        std::smatch m;
        if (std::regex_search(line, m, call)) {
            calls.push_back({m[1].str(), std::stoi(m[2].str()), std::stol(m[3].str())});
        }
    }
    ::unlink(log);
    EXPECT_EQ(r.exit_code(), 0) << r;
    return calls;
}

std::vector<long> results_of(const std::vector<system_call>& calls, const char* name, int fd) {
    std::vector<long> results;
    for (const system_call& c : calls) {
        if (c.name == name && c.fd == fd) results.push_back(c.result);
    }
    return results;
}

TEST(Partlist, WritesAFileOneLineAtATimeAndReadsNoMoreThanItNeeds) {
    if (find_in_path("strace").empty()) GTEST_SKIP() << "strace is not installed";
    const long line = static_cast<long>(in_build_form("1 1 4 \n").size());
    struct {
        const char* input;
        std::vector<long> reads;
    } const cases[] = {
        // The line feed after k ends it: nothing more is read.
        {"6 3\n", {4}},
        // k runs to the end of what was read, so one more read finds the end.
        {"6 3", {3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.input));
        std::vector<system_call> calls = traced_calls(c.input, {});
        ASSERT_FALSE(calls.empty()) << "strace traced nothing";
        EXPECT_EQ(results_of(calls, "write", 1), (std::vector<long>{line, line, line}));
        EXPECT_EQ(results_of(calls, "read", 0), c.reads);
        EXPECT_TRUE(results_of(calls, "write", 2).empty());
    }
}

// A line longer than the buffer leaves in full 512-byte blocks, counted
// before any line-end translation, and then its rest: the parts formatted
// straight into the buffer hand over to insertions where it fills.
TEST(Partlist, WritesALineLongerThanTheBufferInFullBlocks) {
    if (find_in_path("strace").empty()) GTEST_SKIP() << "strace is not installed";
    std::vector<system_call> calls = traced_calls("32767 32767\n", {});
    ASSERT_FALSE(calls.empty()) << "strace traced nothing";
    // 32767 parts "1 " and the line feed: 65535 bytes, 127 blocks and 511.
    std::vector<long> expected(127, 512);
    expected.push_back(510 + static_cast<long>(in_build_form("\n").size()));
    EXPECT_EQ(results_of(calls, "write", 1), expected);
}

TEST(PartlistAtATerminal, ShowsTheEchoedNumbersAndThenEveryLine) {
    pty_run tty(partlist);
    tty.send("6 3\r");
    tty.read_until(as_shown("2 2 2 \n"), 10s);
    int status = tty.wait();
    // The terminal echoes what was typed; partlist itself writes no prompt.
    EXPECT_EQ(tty.transcript(), "6 3\r\n" + as_shown(six_in_three));
    EXPECT_EQ(ending_of(status), "exit 0");
}

TEST(PartlistAtATerminal, WritesEveryInsertionAtOnce) {
    const std::string strace = find_in_path("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    char log[] = "/tmp/partlist_tty_trace.XXXXXX";
    int fd = ::mkstemp(log);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        std::vector<std::string> args{"-e", "trace=write", "-o", log};
        for (std::string& w : wrapped({partlist})) args.push_back(w);
        pty_options no_wrap;
        no_wrap.wrap = false;
        pty_run tty(strace, args, no_wrap);
        tty.send("6 3\r");
        tty.read_until(as_shown("2 2 2 \n"), 10s);
        int status = tty.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tty.transcript();
    }
    std::ifstream trace(log);
    static const std::regex call(R"(^write\(1, (".*"), \d+\) += \d+)");
    std::vector<std::string> writes;
    for (std::string line; std::getline(trace, line);) {
        std::smatch m;
        if (std::regex_search(line, m, call)) writes.push_back(m[1].str());
    }
    ::unlink(log);
    // Each part, each blank and each line end is its own write.
    const std::string end = in_build_form("\n") == "\n" ? R"("\n")" : R"("\r\n")";
    std::vector<std::string> expected;
    for (const char* part : {"1", "1", "4", "1", "2", "3", "2", "2", "2"}) {
        expected.push_back('"' + std::string(part) + '"');
        expected.push_back(R"(" ")");
        if (expected.size() % 7 == 6) expected.push_back(end);
    }
    EXPECT_EQ(writes, expected);
}

} // namespace
} // namespace console_io::testing
