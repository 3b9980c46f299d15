// SPDX-License-Identifier: MIT
// midval as a process: the built binary runs with real files, pipes,
// devices and a terminal on its standard streams, for what only a process
// shows: the key read from standard input itself, the fault report that
// ends the process, a terminal's echo and keys; every test compares the
// exact bytes it writes and the status it ends with. The prompts, results,
// refusals and key codes for each input are checked in process, in
// midval_test.cpp.

#include "support/process_state.h"
#include "support/program_lines.h"
#include "support/program_inputs.h"
#include "support/program_runs.h"
#include "support/program_text.h"
#include "support/pty_run.h"
#include "support/run_program.h"
#include "support/scratch_file.h"
#include "support/terminal_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#ifndef MIDVAL_PATH
#error "MIDVAL_PATH must name the midval binary under test"
#endif

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

const std::string midval = MIDVAL_PATH;

TEST(MidvalProcess, WorksThroughFilesAndPipes) {
    for (const channel& c : files_and_pipes()) {
        SCOPED_TRACE(c.name);
        expect_outcome(start_program(midval, " 4\n 1 2\n 3 10\n", c.options), midval_result("2.5"));
    }
}

TEST(MidvalProcess, ReadsManyBlocksFromAPipe) {
    run_options options;
    options.in = input_kind::pipe;
    options.piece_size = 1000; // pieces that end in the middle of numbers
    options.pause = 1ms;
    options.out = output_kind::pipe;
    run_result r = start_program(midval, one_to(32767), options);
    EXPECT_EQ(r.out, in_build_form(midval_result("16384").out)) << r;
    EXPECT_EQ(r.exit_code(), 0) << r;
}

// With standard input redirected, the key is the byte of standard input
// after the blocks that the stream took in, from a file and from a pipe.
TEST(MidvalProcess, EndsWithTheCodeOfTheByteAfterTheStreamsBlocks) {
    expect_from_file_and_pipe(midval, midval_keys_after_blocks());
}

struct refusal_case {
    std::string input;
    std::string out;     // as the program writes it, with LF line ends
    std::string message; // the whole of standard error
};

// A refused input: the prompts written so far, the message alone on
// standard error, status 1, and no key wait, since a byte after the
// numbers would otherwise change the status.
void expect_refusals(const std::vector<refusal_case>& cases, run_options options = {}) {
    for (const refusal_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        expect_outcome(start_program(midval, c.input, options), {c.out, c.message, 1});
    }
}

const std::string no_count = "midval: expected the count of numbers: ";

TEST(MidvalProcess, RefusesAnInputThatIsNotThere) {
    run_options empty;
    empty.in = input_kind::dev_null;
    expect_refusals({{"", count_prompt, no_count + ended + "\n"}}, empty);
    run_options closed;
    closed.in = input_kind::closed;
    expect_refusals({{"", count_prompt, no_count + read_failure(EBADF) + "\n"}}, closed);
}

// Significant digits that no extended value can hold: the 512-byte block
// is full long before the read ends, so the prompts went out with the
// reads, and the fault writes nothing after them.
TEST(MidvalProcess, StopsWithTheFaultReportOnARealOf5000Digits) {
    const std::string digits(5000, '9');
    const std::string halves = std::string(2500, '3') + "." + std::string(2500, '3');
    for (const std::string& input : {"3\n1 " + digits + " 2\n", "1\n." + digits + "\n",
                                     "2\n" + halves + "\n1\n", "1 -" + digits}) {
        for (output_kind out : {output_kind::file, output_kind::pipe}) {
            SCOPED_TRACE(printable(input.substr(0, 12)) + "...");
            run_options options;
            options.out = out;
            expect_outcome(start_program(midval, input, options), {prompts, fault_report, 3});
        }
    }
}

// The write error outranks the key: status 1 whatever the key was.
TEST(MidvalProcess, ReportsAFailedWriteOnceAtTheEnd) {
    expect_write_errors(midval, "midval", {"3 5 1 3", padded("3 5 1 3", 512, "A")});
}

// Types one line after the text before it has appeared on the screen, so
// that the echo and the program's own output come in a fixed order.
void type_after(pty_run& tty, const std::string& shown_first, const std::string& line) {
    std::string screen = tty.read_until(shown_first, patience);
    ASSERT_NE(screen.find(shown_first), std::string::npos) << printable(screen);
    tty.send(line);
}

struct terminal_key_case {
    const char* name;
    std::string key;
    int status;
};

// At a terminal every insertion is written at once, so the result is on
// the screen while the program waits; the key is not echoed, and its code
// is the status of a normal end, Ctrl-C included.
TEST(MidvalAtATerminal, ShowsTheResultThenEndsWithTheKeysCode) {
    const terminal_key_case keys[] = {{"q", "q", 'q'}, {"Ctrl-C", "\x03", 3}, {"Enter", "\r", 13}};
    for (const terminal_key_case& k : keys) {
        SCOPED_TRACE(k.name);
        pty_run tty(midval);
        type_after(tty, as_shown(count_prompt), "4\r");
        type_after(tty, as_shown(array_prompt), "1 2\r3 10\r");
        const std::string expected = as_shown(count_prompt) + "4\r\n" + as_shown(array_prompt) +
                                     "1 2\r\n3 10\r\n" + as_shown(midval_result_line("2.5"));
        EXPECT_EQ(printable(tty.read_until(as_shown(midval_result_line("2.5")), patience)),
                  printable(expected));
        expect_ended_by_key(tty, "midval", k.key, expected, k.status);
    }
}

// Standard output a file, keys from the terminal: each prompt is in the
// file before the read that follows it waits for input, and the result line
// is there only once the key has ended the wait.
TEST(MidvalAtATerminal, WritesEachPromptBeforeItsReadAndTheResultAfterTheKey) {
    scratch_file output;
    pty_options options;
    options.stdout_path = output.path();
    pty_run tty(midval, {}, options);
    EXPECT_EQ(output.await(in_build_form(count_prompt), patience), in_build_form(count_prompt));
    tty.send("3\r");
    EXPECT_EQ(output.await(in_build_form(prompts), patience), in_build_form(prompts));
    tty.send("5 1 3\r");
    await_key_wait(tty, "midval");
    EXPECT_EQ(output.contents(), in_build_form(prompts));
    expect_ended_by_key(tty, "midval", "z", "3\r\n5 1 3\r\n", 'z'); // the echo alone
    EXPECT_EQ(output.contents(), in_build_form(midval_result("1").out));
}

// Ctrl-D at the start of a line, or a second one after text typed without
// Enter, makes the terminal hand over a read of nothing: the end of the
// input, not a failure, since the terminal is still there. The end refuses
// a count or a number not yet begun, and ends one typed up to it. The
// terminal echoes no Ctrl-D.
TEST(MidvalAtATerminal, TakesCtrlDForTheEndOfTheInput) {
    const std::string asked = as_shown(count_prompt) + "3\r\n" + as_shown(array_prompt);
    const struct {
        const char* name;
        std::string count;   // typed after the first prompt
        std::string numbers; // typed after the second, if it comes
        std::string last;    // the line the program ends with
        std::string screen;  // all that the terminal shows
        int status;
    } cases[] = {
        {"at the count", "\x04", "", no_count + ended + "\n",
         as_shown(count_prompt + no_count + ended + "\n"), 1},
        {"at a number", "3\r", "1 2\r\x04", ended + "\n",
         asked + "1 2\r\n" + as_shown("midval: expected number 3 of 3: " + ended + "\n"), 1},
        {"twice after a number", "3\r", "1 2 3\x04\x04", midval_result_line("2"),
         asked + "1 2 3" + as_shown(midval_result_line("2")), 'k'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty_run tty(midval);
        type_after(tty, as_shown(count_prompt), c.count);
        if (!c.numbers.empty()) type_after(tty, as_shown(array_prompt), c.numbers);
        EXPECT_EQ(printable(tty.read_until(as_shown(c.last), patience)), printable(c.screen));
        if (c.status == 1) {
            EXPECT_EQ(ending_of(tty.wait(patience)), "exit 1");
        } else {
            expect_ended_by_key(tty, "midval", "k", c.screen, c.status);
        }
    }
}

} // namespace
} // namespace console_io::testing
