// SPDX-License-Identifier: MIT
#include "reals/fp_fault.h"

#include "console_io/out_stream.h"
#include "console_io/real_io.h"
#include "support/fakes.h"
#include "support/fault_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace console_io {
namespace {

using ::testing::Eq;
using ::testing::ExitedWithCode;

std::string report(const char* name) { return testing::fault_report_of(name); }

class FpFaultDeathTest : public ::testing::Test {
protected:
    // The children must share the parent's temporary files, so they are
    // forked, not started afresh.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(FpFaultDeathTest, ReportNamesEachException) {
    const struct {
        fp_exception e;
        const char* name;
    } rows[] = {
        {fp_invalid, "Domain"},
        {fp_denormal, "Denormal"},
        {fp_divide_by_zero, "Divide by 0"},
        {fp_overflow, "Overflow"},
        {fp_underflow, "Underflow"},
        {fp_inexact, "Partial loss of precision"},
        {fp_stack_fault, "Stack fault"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(fp_exception_name(row.e), row.name);
        EXPECT_EXIT(raise_fp_fault(row.e), ExitedWithCode(3), Eq(report(row.name)));
    }
}

// Only invalid operation, division by zero and overflow end a program, and
// the first of them in that order names the fault.
TEST_F(FpFaultDeathTest, CheckTrappedStopsOnlyForTrappedExceptions) {
    check_trapped(fp_status{});
    check_trapped(fp_status{fp_denormal | fp_underflow | fp_inexact | fp_stack_fault});
    EXPECT_EXIT(check_trapped(fp_status{fp_overflow | fp_inexact}), ExitedWithCode(3),
                Eq(report("Overflow")));
    EXPECT_EXIT(check_trapped(fp_status{fp_overflow | fp_divide_by_zero}), ExitedWithCode(3),
                Eq(report("Divide by 0")));
    EXPECT_EXIT(check_trapped(fp_status{fp_overflow | fp_divide_by_zero | fp_invalid}),
                ExitedWithCode(3), Eq(report("Domain")));
}

// A sink over a temporary file, standing in for a redirected standard
// output whose content is read back after the process has ended.
class file_sink final : public byte_sink {
public:
    file_sink() : file_(std::tmpfile()) {}
    ~file_sink() override { std::fclose(file_); }
    io_result write(const char* bytes, std::size_t n) override {
        ssize_t done = ::write(fileno(file_), bytes, n);
        if (done < 0) return {0, errno};
        return {static_cast<std::size_t>(done), 0};
    }
    bool is_char_device() override { return false; }

    std::string content() const {
        std::string s;
        char block[512];
        for (off_t at = 0;; at += 512) {
            ssize_t n = ::pread(fileno(file_), block, sizeof block, at);
            if (n <= 0) return s;
            s.append(block, static_cast<std::size_t>(n));
        }
    }

private:
    std::FILE* file_;
};

// The fault ends the process without a flush and without destructors, so
// what the output stream still buffers never reaches the file; the same
// stream ending normally writes it.
TEST_F(FpFaultDeathTest, BufferedOutputIsNeverWritten) {
    file_sink sink;
    EXPECT_EXIT(
        {
            static out_stream out(sink, line_end::lf);
            out << "Result " << '2' << "\n";
            raise_fp_fault(fp_overflow);
        },
        ExitedWithCode(3), Eq(report("Overflow")));
    EXPECT_EQ(sink.content(), "");

    {
        out_stream out(sink, line_end::lf);
        out << "Result " << '2' << "\n";
    }
    EXPECT_EQ(sink.content(), "Result 2\n");
}

// A digit string of 5000 digits leaves the extended range while it is
// folded. The read has flushed the prompt through the tie before that.
TEST_F(FpFaultDeathTest, FiveThousandDigitsOverflow) {
    file_sink sink;
    EXPECT_EXIT(
        {
            out_stream out(sink, line_end::lf);
            testing::fake_source source("1" + std::string(4999, '0') + " 2\n");
            in_stream in(source, &out);
            out << "Enter array\n";
            float value;
            in >> value;
            std::exit(0);
        },
        ExitedWithCode(3), Eq(report("Overflow")));
    EXPECT_EQ(sink.content(), "Enter array\n");
}

// The first digit string that overflows: 10^4932 folds, 10^4933 does not.
// Leading zeros do not count.
TEST_F(FpFaultDeathTest, OverflowStartsAfterTheExtendedRange) {
    auto read = [](const std::string& text) {
        testing::fake_source source(text);
        in_stream in(source, nullptr);
        float value = 0;
        in >> value;
        return value;
    };
    EXPECT_EQ(read(std::string(6000, '0') + "1"), 1.0f);
    EXPECT_EQ(read("9" + std::string(4931, '9')), 3.40282347e38f);
    EXPECT_EXIT(read("1" + std::string(4933, '0')), ExitedWithCode(3), Eq(report("Overflow")));
    EXPECT_EXIT(read("0." + std::string(4933, '9')), ExitedWithCode(3), Eq(report("Overflow")));
}

} // namespace
} // namespace console_io
