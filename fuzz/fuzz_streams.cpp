// SPDX-License-Identifier: MIT
// Whole input streams through the work of lowval and midval, the programs'
// own code on a console of fakes (running the built programs would be far
// too slow). Checked against an independent reading of the same input: the
// program ends, the output is exactly the prompts and the result line (the
// Real in it read back to the same text, the line ends as the stream writes
// them), midval's result is the middle element or the mean of the two
// middle ones, a refusal says what was expected, the status is the key's
// code, 1 after a refusal or a write error; and with a sink that fails part
// way the output is a prefix of that, the stream failed exactly when the
// sink refused bytes.
//
// Input: byte 0 shapes the sink (bit 0: a terminal, so unit-buffered; bit
// 1: line ends as carriage return and line feed; bits 2-3: most bytes per
// write; bits 4-5: interrupted writes first; bits 6-7: bytes accepted
// before the sink fails); then the stream input of fuzz_support.h, whose
// target bit 0 picks the program, 0 for lowval and 1 for midval.
#include "fuzz_support.h"

#include "console_io/console.h"
#include "console_io/real_io.h"
#include "lowval/lowval.h"
#include "midval/midval.h"
#include "reals/real_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace console_io;

using integer = std::int16_t;
using real = float;

std::string print(real x) {
    char text[real_text_size];
    return std::string(text, format_real(x, text));
}

// The Real in a result line is the library's own text of the value, and
// it must read back whole as a Real.
void check_real_text(real x, const std::string& text) {
    FUZZ_CHECK(text == print(x));
    testing::fake_source source(text);
    in_stream in(source, nullptr);
    real y = 0;
    in >> y;
    FUZZ_CHECK(in.good() && testing::next_of(in) == in_stream::end);
}

// The key the fake console's key wait hands back: a code no refusal or
// write error gives, so that the status shows which way the program ended.
constexpr std::int16_t key_code = 42;
class fixed_key final : public key_source {
public:
    key_press wait() noexcept override { return {key_code, 0}; }
};

// What a program should do with the input, worked out independently of
// its code: what it prints, the start of the message it refuses with
// (empty when it does not refuse), and its status when the output holds.
struct expectation {
    std::string printed;
    std::string refusal;
    int status = key_code;
};

void refused(expectation& e, const std::string& start) {
    e.refusal = start;
    e.status = 1;
}

// lowval: Reals up to a zero, the smallest before it; the end of the input
// ends the series as a zero would, any other failed read refuses.
expectation lowval_expects(std::string_view raw) {
    testing::fake_source source{std::string(raw)};
    in_stream in(source, nullptr);
    expectation e;
    real min = std::bit_cast<real>(std::uint32_t{0x7F7D87D7});
    for (;;) {
        real x = 0;
        in >> x;
        if (!in.good()) {
            if (in.failure() != scan_outcome::end_of_input) {
                refused(e, "lowval: expected a real number: ");
                return e;
            }
            break;
        }
        if (x == 0) break;
        min = std::min(min, x);
    }
    std::string text = print(min);
    check_real_text(min, text);
    e.printed = "Minimum value is " + text + "\n";
    return e;
}

// midval: the count, then that many Reals, then the middle one by position
// or the mean of the two middle ones, rounded once.
expectation midval_expects(std::string_view raw) {
    static real list[32768];
    testing::fake_source source{std::string(raw)};
    in_stream in(source, nullptr);
    expectation e;
    e.printed = "Enter array elements count\n";
    integer n = 0;
    if (!(in >> n).good()) {
        refused(e, "midval: expected the count of numbers: ");
        return e;
    }
    if (n < 1) {
        refused(e, "midval: the count must be at least 1, not " + std::to_string(n) + "\n");
        return e;
    }
    e.printed += "Enter array\n";
    for (int i = 0; i < n; ++i) {
        if (!(in >> list[i]).good()) {
            refused(e, "midval: expected number " + std::to_string(i + 1) + " of " +
                           std::to_string(n) + ": ");
            return e;
        }
    }
    real middle = n % 2 != 0
                      ? list[n / 2]
                      : static_cast<real>((static_cast<double>(list[n / 2 - 1]) + list[n / 2]) / 2);
    std::string text = print(middle);
    check_real_text(middle, text);
    e.printed += "Result " + text + "\n";
    return e;
}

std::string with_line_ends(const std::string& text, line_end ends) {
    if (ends == line_end::lf) return text;
    std::string s;
    for (char c : text) {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

constexpr std::size_t most_per_write[4] = {static_cast<std::size_t>(-1), 1, 3, 64};
constexpr std::size_t accepted_before_failing[4] = {static_cast<std::size_t>(-1), 7, 29, 40};

// A digit string of about 4933 digits ends a program with the "Overflow"
// fault, which a fuzz target cannot survive; inputs with that many digits
// in all are left alone.
constexpr std::size_t most_digits = 4900;

std::size_t digit_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += c >= '0' && c <= '9' ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return -1;
    std::uint8_t shape = data[0];
    fuzzing::stream_input input = fuzzing::stream_input::from(data + 1, size - 1);
    if (digit_count(input.raw) > most_digits) return -1;

    testing::fake_sink sink;
    sink.char_device = (shape & 1) != 0;
    sink.max_per_write = most_per_write[(shape >> 2) & 3];
    sink.interrupt_first = (shape >> 4) & 3;
    sink.fail_after = accepted_before_failing[shape >> 6];
    line_end ends = (shape & 2) != 0 ? line_end::crlf : line_end::lf;
    fuzzing::chunked_source source(input);
    bool midval = (input.target_bits() & 1) != 0;
    expectation want = midval ? midval_expects(input.raw) : lowval_expects(input.raw);
    testing::fake_sink messages;
    int status;
    bool failed;
    {
        out_stream out(sink, ends);
        in_stream in(source, &out);
        fixed_key key;
        console io{out, in, {messages, ends}, key};
        status = midval ? run_midval(io) : run_lowval(io);
        FUZZ_CHECK(out.unit_buffered() == sink.char_device);
        failed = out.failed();
    }

    std::string expected = with_line_ends(want.printed, ends);
    std::size_t accepted = std::min(expected.size(), sink.fail_after);
    FUZZ_CHECK(sink.all() == expected.substr(0, accepted));
    FUZZ_CHECK(failed == (expected.size() > sink.fail_after));
    // A write error is reported before a refusal and makes the status 1.
    std::string said = messages.all();
    std::string write_error = failed ? "write error: " : "";
    FUZZ_CHECK(status == (failed ? 1 : want.status));
    FUZZ_CHECK(said.find(write_error) != std::string::npos);
    if (!want.refusal.empty()) {
        // The messages end their lines as standard output does.
        FUZZ_CHECK(said.find(with_line_ends(want.refusal, ends)) != std::string::npos);
        FUZZ_CHECK(said.back() == '\n');
    } else if (!failed) {
        FUZZ_CHECK(said.empty());
    }
    return 0;
}
