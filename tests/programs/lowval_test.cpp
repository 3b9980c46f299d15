// Whole-program tests of lowval: the built binary runs as its own process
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

#ifndef LOWVAL_PATH
#error "LOWVAL_PATH must name the lowval binary under test"
#endif

namespace console_io::testing {
namespace {

using namespace std::chrono_literals;

const std::string lowval = LOWVAL_PATH;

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

run_result run_lowval(const std::string& input, run_options options = {}) {
    options.input = input;
    return run_program({lowval}, options);
}

// The whole of standard output of a run that prints `result`.
std::string output_with(const std::string& result) {
    return in_build_form("Minimum value is " + result + "\n");
}

// The starting value, 0x7F7D87D7, as it prints.
const std::string start_value = "3.37e+38";

// `text` padded with blanks to exactly `size` bytes, then `tail`.
std::string padded(std::string text, std::size_t size, const std::string& tail) {
    EXPECT_LE(text.size(), size) << "the padded text is already too long";
    text.resize(size, ' ');
    return text + tail;
}

struct result_case {
    std::string input;
    std::string result; // the text of the Real after "Minimum value is "
};

// Input and output in regular files: the result line, nothing on standard
// error, and status 0, the code of the key wait at the end of the input.
void expect_results(const std::vector<result_case>& cases, run_options options = {}) {
    for (const result_case& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        run_result r = run_lowval(c.input, options);
        EXPECT_EQ(r.out, output_with(c.result)) << r;
        EXPECT_EQ(r.err, "") << r;
        EXPECT_EQ(r.exit_code(), 0) << r;
    }
}

TEST(Lowval, PrintsTheSmallestOfTheWorkedExamples) {
    expect_results({
        {"5 -2 7 0\n", "-2"},
        {"0.5 3 0\n", "0.5"},
        {"0\n", start_value},
        {"3.38e38 0\n", start_value},
    });
}

TEST(Lowval, KeepsTheStartingValueAgainstLargerOrEqualValues) {
    expect_results({
        {"3.37e38 3.4028235e38 1e39 1e5000 0\n", start_value}, // 1e39 and up are clamped
        {"3.370001e38 3.37e38 0\n", start_value},              // above it, then equal to it
        {"3.369999e38 0\n", "3.369999e+38"},                   // just below it
    });
}

TEST(Lowval, TakesTheSmallestNotTheNearestToZero) {
    expect_results({
        {"-1 -7 -3 0\n", "-7"},
        {"3 3 3 0\n", "3"},
        {"-0.5 2 -0.5 0\n", "-0.5"},
        {"1e-40 1 0\n", "9.999946e-41"}, // a denormal is no zero
        {"1e-45 0\n", "1.401298e-45"},   // nor is the smallest one
        {"-3.4028235e38 -1e39 0\n", "-3.402823e+38"},
        {"7\n\n  \t-2.5e1\r\n+3\v\f0", "-25"},
    });
}

TEST(Lowval, EndsTheSeriesAtAnyZero) {
    expect_results({
        {"4 -0 -5 0\n", "4"},
        {"4 0.0 -5 0\n", "4"},
        {"4 .0e7 -5 0\n", "4"},
        {"4 00 -5 0\n", "4"},
        {"4 1e-46 -5 0\n", "4"},  // rounds to zero in single precision
        {"4 -1e-50 -5 0\n", "4"}, // and to negative zero
        {"4 0x5 -5 0\n", "4"},    // 0, and the rest is never read
        {"5 0 x\n", "5"},         // nothing after the zero is read
    });
}

TEST(Lowval, EndsTheSeriesAtTheEndOfTheInput) {
    expect_results({
        {"", start_value},
        {" \n\n", start_value},
        {"5 -2", "-2"},
        {"5 -2\n", "-2"},
        {"5 -2\x1a -9 0\n", "-2"}, // Ctrl-Z ends the input
    });
    run_options empty;
    empty.in = input_kind::dev_null;
    expect_results({{"", start_value}}, empty);
}

// A standard input that cannot be read is no end of the series: a result
// from it would report a failure as success.
TEST(Lowval, RefusesAnInputThatCannotBeRead) {
    run_options closed;
    closed.in = input_kind::closed;
    run_result r = run_lowval("", closed);
    EXPECT_EQ(r.out, "") << r;
    EXPECT_EQ(r.err, "lowval: expected a real number: the input could not be read (" +
                         std::string(std::strerror(EBADF)) + ")\n")
        << r;
    EXPECT_EQ(r.exit_code(), 1) << r;
}

struct channel_case {
    const char* name;
    input_kind in;
    std::size_t piece_size;
    std::chrono::milliseconds pause;
    output_kind out;
};

TEST(Lowval, WorksThroughFilesAndPipes) {
    const channel_case channels[] = {
        {"file to file", input_kind::file, 0, 0ms, output_kind::file},
        {"file to pipe", input_kind::file, 0, 0ms, output_kind::pipe},
        {"pipe to file", input_kind::pipe, 0, 0ms, output_kind::file},
        {"pipe to pipe", input_kind::pipe, 0, 0ms, output_kind::pipe},
        {"byte by byte to file", input_kind::pipe, 1, 2ms, output_kind::file},
        {"byte by byte to pipe", input_kind::pipe, 1, 2ms, output_kind::pipe},
    };
    for (const channel_case& c : channels) {
        SCOPED_TRACE(c.name);
        run_options options;
        options.in = c.in;
        options.piece_size = c.piece_size;
        options.pause = c.pause;
        options.out = c.out;
        for (const char* input : {"5\n-2\n7\n0\n", "5\n-2\n7\n"}) {
            run_result r = run_lowval(input, options);
            EXPECT_EQ(r.out, output_with("-2")) << r;
            EXPECT_EQ(r.err, "") << r;
            EXPECT_EQ(r.exit_code(), 0) << r;
        }
    }
}

// 20000 values around 1000, all above the smallest but one in the middle.
std::string long_series() {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += i == 12345
                    ? "-0.125"
                    : std::to_string(1000 + (i * 7919) % 9973) + "." + std::to_string(i % 100);
        text += i % 10 == 9 ? "\n" : " ";
    }
    return text + "0\n";
}

TEST(Lowval, ReadsManyBlocksFromAPipe) {
    run_options options;
    options.in = input_kind::pipe;
    options.piece_size = 1000; // pieces that end in the middle of numbers
    options.pause = 1ms;
    options.out = output_kind::pipe;
    run_result r = run_lowval(long_series(), options);
    EXPECT_EQ(r.out, output_with("-0.125")) << r;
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
TEST(Lowval, EndsWithTheCodeOfTheByteAfterTheStreamsBlocks) {
    std::string long_series = "5 ";
    while (long_series.size() < 600) long_series += "7 ";
    long_series += "-3 0"; // past the first block
    const key_case cases[] = {
        {"byte 513", padded("5 -2 7 0", 512, "A and more"), "-2", 'A'},
        {"values after the zero", padded("5 0 -9 0", 512, "B"), "5", 'B'},
        {"high byte 513", padded("0", 512, "\xff"), start_value, 0xff},
        {"block ends the input", padded("0", 512, ""), start_value, 0},
        {"byte 1025", padded(long_series, 1024, "C"), "-3", 'C'},
        // The zero is byte 512: the read of it looks one byte further.
        {"zero ends the block", padded("5", 511, "0") + padded("", 512, "D"), "5", 'D'},
        {"Ctrl-Z in the block", padded("5 -2\x1a 0", 512, "E"), "-2", 'E'},
    };
    for (input_kind in : {input_kind::file, input_kind::pipe}) {
        for (const key_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (in == input_kind::file ? ", file" : ", pipe"));
            run_options options;
            options.in = in;
            run_result r = run_lowval(c.input, options);
            EXPECT_EQ(r.out, output_with(c.result)) << r;
            EXPECT_EQ(r.err, "") << r;
            EXPECT_EQ(r.exit_code(), c.status) << r;
        }
    }
}

const std::string not_a_real = "lowval: expected a real number: ";
const std::string no_real_digit = "a real number needs a digit before or after its point";
const std::string no_exponent_digit = "an exponent needs a digit after the e and its sign";

// Input that is not a number: the message alone on standard error, no
// result line, status 1, and no key wait.
TEST(Lowval, RefusesInputThatIsNotANumber) {
    const struct {
        std::string input;
        std::string message;
    } cases[] = {
        {"x", not_a_real + no_real_digit + " (at \"x\")\n"},
        {"5 -x 0", not_a_real + no_real_digit + " (at \"x\")\n"},
        {"5 . 0", not_a_real + no_real_digit + " (at byte 0x20)\n"},
        {"5 +", not_a_real + no_real_digit + "\n"},
        {"5 1e 0", not_a_real + no_exponent_digit + " (at byte 0x20)\n"},
        {"5 1e+", not_a_real + no_exponent_digit + "\n"},
        {"5 \xe9", not_a_real + no_real_digit + " (at byte 0xe9)\n"},
        {padded("5 -2 z", 512, "A"), not_a_real + no_real_digit + " (at \"z\")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("input \"" + printable(c.input) + "\"");
        run_result r = run_lowval(c.input);
        EXPECT_EQ(r.out, "") << r;
        EXPECT_EQ(r.err, c.message) << r;
        EXPECT_EQ(r.exit_code(), 1) << r;
    }
}

// Significant digits that no extended value can hold: nothing was printed
// before, and the fault prints nothing.
TEST(Lowval, StopsWithTheFaultReportOnARealOf5000Digits) {
    const std::string digits(5000, '9');
    const std::string report = "Floating point error: Overflow.\nAbnormal program termination\n";
    for (const std::string& input : {digits + " 0", "5 -2 " + digits + " 0\n", "-." + digits,
                                     std::string(2500, '1') + "." + std::string(2500, '1')}) {
        for (output_kind out : {output_kind::file, output_kind::pipe}) {
            SCOPED_TRACE(printable(input.substr(0, 12)) + "...");
            run_options options;
            options.out = out;
            run_result r = run_lowval(input, options);
            EXPECT_EQ(r.out, "") << r;
            EXPECT_EQ(r.err, report) << r;
            EXPECT_EQ(r.exit_code(), 3) << r;
        }
    }
}

std::string write_error(int error) {
    return std::string("lowval: write error: ") + std::strerror(error) + "\n";
}

// The write error outranks the key: status 1 whatever the key was.
TEST(Lowval, ReportsAFailedWriteOnceAtTheEnd) {
    const struct {
        const char* name;
        output_kind out;
        int error;
    } sinks[] = {
        {"/dev/full", output_kind::dev_full, ENOSPC},
        {"closed", output_kind::closed, EBADF},
    };
    for (const auto& sink : sinks) {
        for (const std::string& input :
             {std::string("5 -2 0"), std::string("5 -2"), padded("5 -2 0", 512, "A")}) {
            SCOPED_TRACE(std::string(sink.name) + ", input " + printable(input.substr(0, 8)));
            run_options options;
            options.out = sink.out;
            run_result r = run_lowval(input, options);
            EXPECT_EQ(r.err, write_error(sink.error)) << r;
            EXPECT_EQ(r.exit_code(), 1) << r;
        }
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
            << "lowval never reached the key wait; the terminal shows: "
            << printable(session.read_until("", 0ms));
        std::this_thread::sleep_for(1ms);
    }
}

// Everything the terminal has shown, once the program has ended and a
// moment has passed for anything still on its way, such as a late echo.
std::string screen_at_end(pty_session& session) {
    return printable(session.read_until("text that never appears", 200ms));
}

// At a terminal every insertion is written at once, so the result is on
// the screen while the program waits; the key is not echoed, and its code
// is the status of a normal end, Ctrl-C included.
TEST(LowvalAtATerminal, ShowsTheResultThenEndsWithTheKeysCode) {
    const struct {
        const char* name;
        std::string key;
        int status;
    } keys[] = {{"q", "q", 'q'}, {"Ctrl-C", "\x03", 3}, {"Ctrl-D", "\x04", 4}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        pty_session session(lowval);
        session.send("5 -2\r7 0\r");
        const std::string expected = "5 -2\r\n7 0\r\n" + as_shown("Minimum value is -2\n");
        EXPECT_EQ(printable(session.read_until(as_shown("Minimum value is -2\n"), patience)),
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
                 ("lowval_test." + std::to_string(::getpid()) + "." + std::to_string(++count)))
                    .string();
        std::ofstream(path_, std::ios::binary);
    }
    ~scratch_file() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string path_;
};

// Standard output a file, keys from the terminal: the result line is in
// the file only once the key has ended the wait.
TEST(LowvalAtATerminal, WritesTheResultToAFileOnlyAfterTheKey) {
    scratch_file output;
    pty_options options;
    options.stdout_path = output.path();
    pty_session session(lowval, {}, options);
    session.send("0.5 3\r0\r");
    await_key_wait(session);
    EXPECT_EQ(output.contents(), "");
    session.send("z");
    int status = session.wait();
    EXPECT_EQ(output.contents(), output_with("0.5"));
    EXPECT_EQ(screen_at_end(session), printable("0.5 3\r\n0\r\n")); // the echo alone
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 'z');
}

} // namespace
} // namespace console_io::testing
