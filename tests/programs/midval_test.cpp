// Whole-program tests of midval: the built binary runs as its own process
// with real files, pipes, devices and a terminal on its standard streams,
// and every test compares the exact bytes it writes and the status it ends
// with, which is the code of the key that ended its wait.

#include "console_io/out_stream.h"
#include "support/pty_session.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef MIDVAL_PATH
#error "MIDVAL_PATH must name the midval binary under test"
#endif

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

const std::string midval = MIDVAL_PATH;

// Long enough for a loaded machine; only a failing test waits this long.
constexpr std::chrono::milliseconds patience = 10s;

// The output as this build writes it: each line feed that the program
// writes becomes the build's line end.
std::string in_build_form(const std::string& lf_text) {
    if (build_line_end() == line_end::lf) return lf_text;
    std::string text;
    for (char c : lf_text) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

// Control characters and bytes above 127 shown as escapes, for traces.
std::string printable(const std::string& bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127) {
            shown += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            shown += esc;
        }
    }
    return shown;
}

run_result run_midval(const std::string& input, run_options options = {}) {
    options.input = input;
    return run_program({midval}, options);
}

const std::string count_prompt = "Enter array elements count\n";
const std::string prompts = count_prompt + "Enter array\n";

// The whole of standard output of a run that prints `result`.
std::string output_with(const std::string& result) {
    return in_build_form(prompts + "Result " + result + "\n");
}

// `text` padded with blanks to exactly `size` bytes, then `tail`.
std::string padded(std::string text, std::size_t size, const std::string& tail) {
    EXPECT_LE(text.size(), size) << "the padded text is already too long";
    text.resize(size, ' ');
    return text + tail;
}

// A count and then the numbers 1 to count, one per line.
std::string one_to(int count) {
    std::string text = std::to_string(count) + "\n";
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
    return text;
}

struct result_case {
    std::string input;
    std::string result; // the text of the Real after "Result "
};

// Input and output in regular files: the prompts and the result line,
// nothing on standard error, and status 0, the code of the key wait at the
// end of the input.
void expect_results(const std::vector<result_case>& cases) {
    for (const result_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        run_result r = run_midval(c.input);
        EXPECT_EQ(r.out, output_with(c.result)) << r;
        EXPECT_EQ(r.err, "") << r;
        EXPECT_EQ(r.exit_code(), 0) << r;
    }
}

TEST(Midval, PrintsTheMiddleValueOfTheWorkedExamples) {
    expect_results({
        {"3\n5 1 3\n", "1"}, // the middle as entered, not the median
        {"4\n1 2 3 10\n", "2.5"},
        {"1\n7\n", "7"},
        {"2\n0.5 0.25\n", "0.375"},
    });
}

TEST(Midval, TakesTheMiddleByPositionAndAveragesTwoInDoublePrecision) {
    expect_results({
        {"5\n9 -8 7 6 5\n", "7"},
        {"7\n1 2 3 -4.75 5 6 7\n", "-4.75"},
        {"6\n-1 -2 -3 -4 -5 -6\n", "-3.5"},
        {"2\n0.1 0.2\n", "0.15"},
        // Near the largest Real the sum would overflow in single precision.
        {"2\n3.4028235e38 3.4028235e38\n", "3.402823e+38"},
        {"2\n-3.4028235e38 -1e39\n", "-3.402823e+38"}, // -1e39 is clamped
        {"2\n3.4028235e38 -3.4028235e38\n", "0"},
        {"2\n1e-45 1e-45\n", "1.401298e-45"}, // two denormals
        {"2\n-0 0\n", "0"},
    });
}

TEST(Midval, ReadsNoMoreThanCountNumbers) {
    expect_results({
        {"3\n5 1 3 junk\n", "1"},
        {"1\n7 8 9 x", "7"},
        {"2\n1 2\x1a junk", "1.5"},
        {"1 7", "7"}, // the last number runs to the end of the input
    });
}

TEST(Midval, ReadsTheCountAsAnIntegerAndTheValuesAsReals) {
    expect_results({
        {"\n\n 2\t\n\n 1\r\n\v\f2\r\n", "1.5"},
        {"2 .5 5.", "2.75"},
        {"3 +1e3 2.5E-1 -7", "0.25"},
        {"010 1 2 3 4 5 6 7 8 9 10", "4.5"}, // a leading zero is octal in the count
        {"0x3 1 010 3", "10"},               // but not in a Real
        {"2.5 1", "0.75"},                   // the count stops at the point: 2, .5, 1
    });
}

TEST(Midval, TakesEveryCountAnIntegerCanHold) {
    expect_results({
        {one_to(32767), "16384"},
        {one_to(32766), "16383.5"},
    });
}

struct channel_case {
    const char* name;
    input_kind in;
    std::size_t piece_size;
    std::chrono::milliseconds pause;
    output_kind out;
};

const channel_case channels[] = {
    {"file to file", input_kind::file, 0, 0ms, output_kind::file},
    {"file to pipe", input_kind::file, 0, 0ms, output_kind::pipe},
    {"pipe to file", input_kind::pipe, 0, 0ms, output_kind::file},
    {"pipe to pipe", input_kind::pipe, 0, 0ms, output_kind::pipe},
    {"byte by byte to file", input_kind::pipe, 1, 2ms, output_kind::file},
    {"byte by byte to pipe", input_kind::pipe, 1, 2ms, output_kind::pipe},
};

TEST(Midval, WorksThroughFilesAndPipes) {
    for (const channel_case& c : channels) {
        SCOPED_TRACE(c.name);
        run_options options;
        options.in = c.in;
        options.piece_size = c.piece_size;
        options.pause = c.pause;
        options.out = c.out;
        run_result r = run_midval(" 4\n 1 2\n 3 10\n", options);
        EXPECT_EQ(r.out, output_with("2.5")) << r;
        EXPECT_EQ(r.err, "") << r;
        EXPECT_EQ(r.exit_code(), 0) << r;
    }
}

TEST(Midval, ReadsManyBlocksFromAPipe) {
    run_options options;
    options.in = input_kind::pipe;
    options.piece_size = 1000; // pieces that end in the middle of numbers
    options.pause = 1ms;
    options.out = output_kind::pipe;
    run_result r = run_midval(one_to(32767), options);
    EXPECT_EQ(r.out, output_with("16384")) << r;
    EXPECT_EQ(r.exit_code(), 0) << r;
}

struct key_case {
    const char* name;
    std::string input;
    std::string result;
    int status;
};

// With standard input redirected, the key is the byte after the blocks that
// the stream took in: 512 at a time, and one more block only when a number
// ran up to the end of the one before.
TEST(Midval, EndsWithTheCodeOfTheByteAfterTheStreamsBlocks) {
    std::string long_list = "400\n"; // 804 bytes, elements 200 and 201 in the middle
    for (int i = 1; i <= 400; ++i) long_list += i == 200 ? "2 " : i == 201 ? "4 " : "1 ";
    const key_case cases[] = {
        {"byte 513", padded("3 5 1 3", 512, "m and more"), "1", 'm'},
        {"high byte 513", padded("1 7", 512, "\xe9"), "7", 0xe9},
        {"block ends the input", padded("1 7", 512, ""), "7", 0},
        {"byte 1025", padded(long_list, 1024, "K"), "3", 'K'},
        // The 9 is byte 512: the read of it looks one byte further.
        {"last number ends the block", padded("1", 511, "9") + padded("", 512, "K"), "9", 'K'},
        // Blanks up to the end of the block: the number after them is read.
        {"number after the block", padded("3 1 2", 512, padded("3", 512, "Z")), "2", 'Z'},
    };
    for (input_kind in : {input_kind::file, input_kind::pipe}) {
        for (const key_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (in == input_kind::file ? ", file" : ", pipe"));
            run_options options;
            options.in = in;
            run_result r = run_midval(c.input, options);
            EXPECT_EQ(r.out, output_with(c.result)) << r;
            EXPECT_EQ(r.err, "") << r;
            EXPECT_EQ(r.exit_code(), c.status) << r;
        }
    }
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
        run_result r = run_midval(c.input, options);
        EXPECT_EQ(r.out, in_build_form(c.out)) << r;
        EXPECT_EQ(r.err, c.message) << r;
        EXPECT_EQ(r.exit_code(), 1) << r;
    }
}

const std::string below_one = "midval: the count must be at least 1, not ";

TEST(Midval, RefusesACountBelowOne) {
    expect_refusals({
        {"0\n", count_prompt, below_one + "0\n"},
        {"-5 1 2\n", count_prompt, below_one + "-5\n"},
        {"32768\n", count_prompt, below_one + "-32768\n"}, // wraps to -32768
        {"65536\n", count_prompt, below_one + "0\n"},
        {padded("0", 512, "A"), count_prompt, below_one + "0\n"},
    });
}

const std::string no_count = "midval: expected the count of numbers: ";
const std::string ended = "the input ended";
const std::string no_real_digit = "a real number needs a digit before or after its point";

TEST(Midval, RefusesAMissingCount) {
    expect_refusals({
        {"", count_prompt, no_count + ended + "\n"},
        {" \n\n", count_prompt, no_count + ended + "\n"},
        {"x", count_prompt,
         no_count + "an integer must start with a digit, after an optional sign (at \"x\")\n"},
    });
    run_options empty;
    empty.in = input_kind::dev_null;
    expect_refusals({{"", count_prompt, no_count + ended + "\n"}}, empty);
    run_options closed;
    closed.in = input_kind::closed;
    expect_refusals({{"", count_prompt,
                      no_count + "the input could not be read (" + std::strerror(EBADF) + ")\n"}},
                    closed);
}

TEST(Midval, RefusesAMissingNumber) {
    expect_refusals({
        {"5\n1 2 3\n", prompts, "midval: expected number 4 of 5: " + ended + "\n"},
        {"1", prompts, "midval: expected number 1 of 1: " + ended + "\n"},
        {"3 1 x 2", prompts, "midval: expected number 2 of 3: " + no_real_digit + " (at \"x\")\n"},
        {"3 1 - 2", prompts,
         "midval: expected number 2 of 3: " + no_real_digit + " (at byte 0x20)\n"},
        {"2 1 1e+", prompts,
         "midval: expected number 2 of 2: an exponent needs a digit after the e and its sign\n"},
        {"3 1\x1a 2 3", prompts, "midval: expected number 2 of 3: " + ended + "\n"},
    });
}

// Significant digits that no extended value can hold: the 512-byte block
// is full long before the read ends, so the prompts went out with the
// reads, and the fault writes nothing after them.
TEST(Midval, StopsWithTheFaultReportOnARealOf5000Digits) {
    const std::string digits(5000, '9');
    const std::string halves = std::string(2500, '3') + "." + std::string(2500, '3');
    const std::string report = "Floating point error: Overflow.\nAbnormal program termination\n";
    for (const std::string& input : {"3\n1 " + digits + " 2\n", "1\n." + digits + "\n",
                                     "2\n" + halves + "\n1\n", "1 -" + digits}) {
        for (output_kind out : {output_kind::file, output_kind::pipe}) {
            SCOPED_TRACE(printable(input.substr(0, 12)) + "...");
            run_options options;
            options.out = out;
            run_result r = run_midval(input, options);
            EXPECT_EQ(r.out, in_build_form(prompts)) << r;
            EXPECT_EQ(r.err, report) << r;
            EXPECT_EQ(r.exit_code(), 3) << r;
        }
    }
}

std::string write_error(int error) {
    return std::string("midval: write error: ") + std::strerror(error) + "\n";
}

struct sink_case {
    const char* name;
    output_kind out;
    int error;
};

const sink_case failing_sinks[] = {
    {"/dev/full", output_kind::dev_full, ENOSPC},
    {"closed", output_kind::closed, EBADF},
};

// The write error outranks the key: status 1 whatever the key was.
TEST(Midval, ReportsAFailedWriteOnceAtTheEnd) {
    for (const sink_case& sink : failing_sinks) {
        for (const std::string& input : {std::string("3 5 1 3"), padded("3 5 1 3", 512, "A")}) {
            SCOPED_TRACE(std::string(sink.name) + ", input " + printable(input.substr(0, 8)));
            run_options options;
            options.out = sink.out;
            run_result r = run_midval(input, options);
            EXPECT_EQ(r.err, write_error(sink.error)) << r;
            EXPECT_EQ(r.exit_code(), 1) << r;
        }
    }
}

// The prompt was written, and failed, before the read was refused: both
// are told, in the order they happened.
TEST(Midval, ReportsAFailedWriteBeforeARefusal) {
    for (const sink_case& sink : failing_sinks) {
        SCOPED_TRACE(sink.name);
        run_options options;
        options.out = sink.out;
        expect_refusals(
            {{"0", "", write_error(sink.error) + below_one + "0\n"},
             {"2 1", "",
              write_error(sink.error) + "midval: expected number 2 of 2: " + ended + "\n"}},
            options);
    }
}

// What a terminal shows of text that the program wrote: the terminal's
// output processing turns each line feed into carriage return and line feed.
std::string as_shown(const std::string& written) {
    std::string shown;
    for (char c : in_build_form(written)) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

// Waits until the program has entered its key wait: the terminal has left
// line mode. A key typed before that would be taken into a line and echoed.
void await_key_wait(pty_session& session) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (session.settings().c_lflag & ICANON) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "midval never reached the key wait; the terminal shows: "
            << printable(session.read_until("", 0ms));
        std::this_thread::sleep_for(1ms);
    }
}

// Everything the terminal has shown, once the program has ended and a
// moment has passed for anything still on its way, such as a late echo.
std::string screen_at_end(pty_session& session) {
    return printable(session.read_until("text that never appears", 200ms));
}

// Types one line after the text before it has appeared on the screen, so
// that the echo and the program's own output come in a fixed order.
void type_after(pty_session& session, const std::string& shown_first, const std::string& line) {
    std::string screen = session.read_until(shown_first, patience);
    ASSERT_NE(screen.find(shown_first), std::string::npos) << printable(screen);
    session.send(line);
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
        pty_session session(midval);
        type_after(session, as_shown(count_prompt), "4\r");
        type_after(session, as_shown("Enter array\n"), "1 2\r3 10\r");
        const std::string expected = as_shown(count_prompt) + "4\r\n" + as_shown("Enter array\n") +
                                     "1 2\r\n3 10\r\n" + as_shown("Result 2.5\n");
        EXPECT_EQ(printable(session.read_until(as_shown("Result 2.5\n"), patience)),
                  printable(expected));
        await_key_wait(session);
        session.send(k.key);
        int status = session.wait();
        EXPECT_EQ(screen_at_end(session), printable(expected));
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), k.status);
    }
}

// A file in the temporary directory, removed again at the end of the test.
class scratch_file {
public:
    scratch_file() {
        static int count = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("midval_test." + std::to_string(::getpid()) + "." + std::to_string(++count)))
                    .string();
        std::ofstream(path_, std::ios::binary);
    }
    ~scratch_file() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The contents once they equal `expected`, or whatever they are when
    // the patience runs out.
    std::string await(const std::string& expected) const {
        auto deadline = std::chrono::steady_clock::now() + patience;
        std::string now;
        while ((now = contents()) != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return now;
    }

private:
    std::string path_;
};

// Standard output a file, keys from the terminal: each prompt is in the
// file before the read that follows it waits for input, and the result line
// is there only once the key has ended the wait.
TEST(MidvalAtATerminal, WritesEachPromptBeforeItsReadAndTheResultAfterTheKey) {
    scratch_file output;
    pty_options options;
    options.stdout_path = output.path();
    pty_session session(midval, {}, options);
    EXPECT_EQ(output.await(in_build_form(count_prompt)), in_build_form(count_prompt));
    session.send("3\r");
    EXPECT_EQ(output.await(in_build_form(prompts)), in_build_form(prompts));
    session.send("5 1 3\r");
    await_key_wait(session);
    EXPECT_EQ(output.contents(), in_build_form(prompts));
    session.send("z");
    int status = session.wait();
    EXPECT_EQ(output.contents(), output_with("1"));
    EXPECT_EQ(screen_at_end(session), printable("3\r\n5 1 3\r\n")); // the echo alone
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 'z');
}

} // namespace
} // namespace console_io::testing
