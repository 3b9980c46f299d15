// SPDX-License-Identifier: MIT
// partlist's work, run_partlist, in the test process on a console of fakes:
// the lines it lists for each input, its refusals, its status, the writes
// it makes and the line-end form. What only a process shows (files, pipes,
// closed descriptors, the system calls, a terminal) is in
// partlist_process_test.cpp.

#include "partlist/partlist.h"
#include "support/fake_console.h"
#include "support/program_inputs.h"
#include "support/program_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace console_io::testing {
namespace {

console_result run_partlist_on(const std::string& input, const console_options& options = {}) {
    return run_in_process(run_partlist, input, options);
}

struct output_case {
    std::string input;
    std::string lines; // as the program writes them, with LF line ends
};

// The exact lines, nothing on standard error, status 0.
void expect_outputs(const std::vector<output_case>& cases) {
    for (const output_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(run_partlist_on(c.input), partlist_lines(c.lines));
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

// The array covers every k: 32767 parts fill it to its last element, which
// the address sanitizer would catch one element past the end.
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

TEST(Partlist, SplitsMinus32768AsIf32768) {
    const std::string lines = halves_of_32768();
    expect_outputs({{"-32768 2\n", lines}, {"32768 2\n", lines}, {"0x8000 2\n", lines}});
}

// Each line leaves in one write of its own, in either line-end form, and
// the input is read no further than k: one read when a line feed follows
// it, and one more that finds the end when k runs to the end of the input.
TEST(Partlist, WritesEachLineAtOnceInEitherLineEndAndReadsNoMoreThanItNeeds) {
    for (line_end ends : {line_end::lf, line_end::crlf}) {
        const std::string end = ends == line_end::lf ? "\n" : "\r\n";
        const std::vector<std::string> lines{"1 1 4 " + end, "1 2 3 " + end, "2 2 2 " + end};
        const struct {
            const char* input;
            int reads;
        } cases[] = {{"6 3\n", 1}, {"6 3", 2}};
        for (const auto& c : cases) {
            SCOPED_TRACE(printable(c.input) + (ends == line_end::lf ? ", LF" : ", CR LF"));
            console_options options;
            options.ends = ends;
            console_result r = run_partlist_on(c.input, options);
            EXPECT_EQ(r.writes, lines);
            EXPECT_EQ(r.reads, c.reads);
            EXPECT_EQ(r.status, 0);
        }
    }
}

// A line longer than the buffer leaves in full 512-byte blocks, counted
// before any line-end translation, and then its rest: the parts formatted
// straight into the buffer hand over to insertions where it fills.
TEST(Partlist, WritesALineLongerThanTheBufferInFullBlocks) {
    for (line_end ends : {line_end::lf, line_end::crlf}) {
        SCOPED_TRACE(ends == line_end::lf ? "LF" : "CR LF");
        console_options options;
        options.ends = ends;
        console_result r = run_partlist_on("32767 32767\n", options);
        // 32767 parts "1 " and the line feed: 65535 bytes, 127 blocks and 511.
        std::vector<std::size_t> sizes;
        for (const std::string& w : r.writes) sizes.push_back(w.size());
        std::vector<std::size_t> expected(127, 512);
        expected.push_back(ends == line_end::lf ? 511 : 512);
        EXPECT_EQ(sizes, expected);
    }
}

// At a terminal every part, every blank and every line end is its own
// write, so that each shows at once.
TEST(Partlist, WritesEveryInsertionAtOnceToATerminal) {
    console_options options;
    options.terminal = true;
    console_result r = run_partlist_on("6 3\n", options);
    const std::string end = in_build_form("\n");
    std::vector<std::string> expected;
    for (const char* part : {"1", "1", "4", "1", "2", "3", "2", "2", "2"}) {
        expected.emplace_back(part);
        expected.emplace_back(" ");
        if (expected.size() % 7 == 6) expected.push_back(end);
    }
    EXPECT_EQ(r.writes, expected);
}

// A refused input: the message alone on standard error, nothing on
// standard output, status 1.
void expect_refusals(const std::vector<output_case>& cases, const console_options& options = {}) {
    for (const output_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(run_partlist_on(c.input, options), {"", c.lines, 1});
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

// A standard input that fails is no normal end: the reason is told, also
// when the failure cuts k off.
TEST(Partlist, RefusesAnInputThatCannotBeRead) {
    console_options failing;
    failing.read_error = EIO;
    expect_refusals({{"", n_expected + read_failure(EIO) + "\n"},
                     {"6 3", k_expected + read_failure(EIO) + "\n"}},
                    failing);
}

// The output takes a few bytes and then fails: the listing stops, and the
// failure is told once, at the end, with status 1.
TEST(Partlist, ReportsAFailedWriteOnceAtTheEnd) {
    for (int error : {ENOSPC, EBADF}) {
        for (std::size_t taken : {std::size_t{0}, std::size_t{7}}) {
            SCOPED_TRACE("after " + std::to_string(taken) + " bytes, error " +
                         std::to_string(error));
            console_options options;
            options.fail_after = taken;
            options.write_error = error;
            console_result r = run_partlist_on("-32768 2\n", options);
            EXPECT_EQ(r.out, in_build_form(halves_of_32768()).substr(0, taken));
            EXPECT_EQ(r.err, in_build_form(write_error("partlist", error)));
            EXPECT_EQ(r.status, 1);
        }
    }
}

TEST(Partlist, RefusesWithoutAWriteErrorWhenNothingWasWritten) {
    console_options options;
    options.fail_after = 0;
    options.write_error = ENOSPC;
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
            console_result r = run_partlist_on(std::to_string(n) + " " + std::to_string(k) + "\n");
            ASSERT_EQ(r.status, 0) << r.err;
            expect_all_partitions(n, k, r.out, p(n, k));
            if (HasFatalFailure()) return;
        }
    }
}

} // namespace
} // namespace console_io::testing
