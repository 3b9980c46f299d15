// SPDX-License-Identifier: MIT
// How midval's and lowval's work ends at its key wait, in the test process
// on a console of fakes: a key wait that cannot read is no key, and the
// message that says so ends its line as the console's standard output does.

#include "lowval/lowval.h"
#include "midval/midval.h"
#include "support/fake_console.h"
#include "support/program_lines.h"
#include "support/program_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace console_io::testing {
namespace {

// Both programs print their result, wait once, are told the key could not
// be read, say so on standard error and end with status 1, in either line
// end of the console.
TEST(KeyWaitEnd, RefusesAKeyThatCannotBeReadInTheConsolesLineEnd) {
    const struct {
        const char* program;
        program_work work;
        std::string input;
        std::string out; // with LF line ends
    } cases[] = {
        {"midval", run_midval, "1 7", prompts + midval_result_line("7")},
        {"lowval", run_lowval, "5 -2 0", lowval_result_line("-2")},
    };
    const std::string reason =
        "the key could not be read (" + std::string(std::strerror(EIO)) + ")";
    for (const auto& c : cases) {
        for (line_end ends : {line_end::lf, line_end::crlf}) {
            SCOPED_TRACE(std::string(c.program) + (ends == line_end::lf ? ", LF" : ", CR LF"));
            console_options options;
            options.key_error = EIO;
            options.ends = ends;
            console_result r = run_in_process(c.work, c.input, options);
            EXPECT_EQ(r.out, in_form(c.out, ends)) << r;
            EXPECT_EQ(r.err, in_form(std::string(c.program) + ": " + reason + "\n", ends)) << r;
            EXPECT_EQ(r.status, 1) << r;
            EXPECT_EQ(r.keys, 1) << r;
        }
    }
}

} // namespace
} // namespace console_io::testing
