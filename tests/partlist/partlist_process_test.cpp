// SPDX-License-Identifier: MIT
// partlist as a process: the built binary runs with real files, pipes and
// devices on its standard streams, under strace and at a terminal, for
// what only a process shows; every test compares the exact bytes it writes
// and the status it ends with. The lines, refusals and writes for each
// input are checked in process, in partlist_test.cpp.

#include "console_io/console.h"
#include "support/process_state.h"
#include "support/program_inputs.h"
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

const std::string six_in_three = "1 1 4 \n1 2 3 \n2 2 2 \n";

TEST(PartlistProcess, WorksThroughFilesAndPipes) {
    for (const channel& c : files_and_pipes()) {
        SCOPED_TRACE(c.name);
        expect_outcome(start_program(partlist, " 6\n 3\n", c.options), {six_in_three, "", 0});
    }
}

TEST(PartlistProcess, FillsAPipeFasterThanItIsReadWithoutLosingALine) {
    run_options options;
    options.in = input_kind::pipe;
    options.out = output_kind::pipe;
    run_result r = start_program(partlist, "-32768 2\n", options);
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
        expect_outcome(start_program(partlist, c.input, options), {"", c.message, 1});
    }
}

const std::string n_expected = "partlist: expected n, the number to split: ";

TEST(PartlistProcess, RefusesAnInputThatIsNotThere) {
    run_options empty;
    empty.in = input_kind::dev_null;
    expect_refusals({{"", n_expected + ended + "\n"}}, empty);

    // A closed standard input is no normal end: the reason is told.
    run_options closed;
    closed.in = input_kind::closed;
    expect_refusals({{"", n_expected + read_failure(EBADF) + "\n"}}, closed);
}

TEST(PartlistProcess, ReportsAFailedWriteOnceAtTheEnd) {
    expect_write_errors(partlist, "partlist", {"6 3\n", "-32768 2\n"});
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

TEST(PartlistProcess, WritesAFileOneLineAtATimeAndReadsNoMoreThanItNeeds) {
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
TEST(PartlistProcess, WritesALineLongerThanTheBufferInFullBlocks) {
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
