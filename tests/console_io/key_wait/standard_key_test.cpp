// SPDX-License-Identifier: MIT
// The standard console's key wait as code without a console at hand calls
// it: wait_for_key() gives the code or the reason it could not be read,
// getch() the code alone, 0 for a failed read as for a key without a code.
#include "console_io/key_wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace console_io {
namespace {

using ::testing::ExitedWithCode;

// Where standard input comes from in the child: a file holding `text`, or
// nothing at all (the descriptor closed).
struct standard_input {
    bool open;
    std::string text;
};

void give_standard_input(const standard_input& input) {
    if (!input.open) {
        ::close(STDIN_FILENO);
        return;
    }
    char path[] = "/tmp/standard_key_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0 || ::write(fd, input.text.data(), input.text.size()) !=
                      static_cast<ssize_t>(input.text.size()))
        std::_Exit(99);
    ::unlink(path);
    ::lseek(fd, 0, SEEK_SET);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
}

class StandardKey : public ::testing::Test {
protected:
    // The children take standard input over; they are forked, so that the
    // test process keeps its own.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(StandardKey, WaitForKeyAndGetchGiveTheStandardConsolesKey) {
    const struct {
        const char* name;
        standard_input input;
        const char* wait_for_key; // "code error", as the child reports it
        const char* getch;
    } rows[] = {
        {"a byte", {true, "A"}, "65 0", "65"},
        {"a byte past 127", {true, "\xe9"}, "233 0", "233"},
        {"input used up", {true, ""}, "0 0", "0"},
        {"input closed", {false, ""}, "0 9", "0"}, // EBADF
    };
    static_assert(EBADF == 9);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(
            {
                give_standard_input(row.input);
                const key_press key = wait_for_key();
                std::fprintf(stderr, "[%d %d]", key.code, key.error);
                std::_Exit(0);
            },
            ExitedWithCode(0), std::string("^\\[") + row.wait_for_key + "\\]$");
        EXPECT_EXIT(
            {
                give_standard_input(row.input);
                std::fprintf(stderr, "[%d]", getch());
                std::_Exit(0);
            },
            ExitedWithCode(0), std::string("^\\[") + row.getch + "\\]$");
    }
}

} // namespace
} // namespace console_io
