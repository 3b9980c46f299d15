// Whole input streams through the read loops of lowval and midval, written
// here as the programs write them but over a fake source and a fake sink,
// since a program's main cannot be called from a fuzz target and running
// the built programs would be far too slow. Checked: the loops end, the
// output is exactly the prompts and the result line the program prints
// (the Real in it read back to the same text, the line ends as the stream
// writes them), midval's result is the middle element or the mean of the
// two middle ones, and with a sink that fails part way the output is a
// prefix of that, the stream failed exactly when the sink refused bytes.
//
// Input: byte 0 shapes the sink (bit 0: a terminal, so unit-buffered; bit
// 1: line ends as carriage return and line feed; bits 2-3: most bytes per
// write; bits 4-5: interrupted writes first; bits 6-7: bytes accepted
// before the sink fails); then the stream input of fuzz_support.h, whose
// target bit 0 picks the program, 0 for lowval and 1 for midval.
#include "fuzz_support.h"

#include "console_io/in_stream.h"
#include "console_io/out_stream.h"
#include "console_io/real_io.h"
#include "real_text.h"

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
    FUZZ_CHECK(in.good() && in.peek() == in_stream::end);
}

// lowval's loop: Reals up to a zero; the end of the input ends the series
// as a zero would, and anything else that fails refuses the input before
// printing. Returns what the program prints.
std::string lowval(in_stream& in, out_stream& out) {
    real min = std::bit_cast<real>(std::uint32_t{0x7F7D87D7});
    for (integer f = 1; f != 0;) {
        real current = 0;
        in >> current;
        if (!in.good()) {
            if (in.failure() == scan_outcome::end_of_input) break;
            return "";
        }
        if (current == 0) {
            f = 0;
        } else if (current < min) {
            min = current;
        }
    }
    out << "Minimum value is " << min << "\n";
    std::string text = print(min);
    check_real_text(min, text);
    return "Minimum value is " + text + "\n";
}

// midval's steps: the count, then that many Reals, then the middle value.
// A failed read or a count below 1 refuses, after the prompts so far.
std::string midval(in_stream& in, out_stream& out) {
    static real a[32768];
    std::string printed = "Enter array elements count\n";
    out << "Enter array elements count\n";
    integer n = 0;
    if (!(in >> n).good() || n < 1) return printed;
    printed += "Enter array\n";
    out << "Enter array\n";
    for (int i = 1; i <= n; ++i) {
        if (!(in >> a[i]).good()) return printed;
    }

    constexpr real two = 2.0f;
    real result;
    double remainder = std::fmod(static_cast<double>(n), two);
    if (remainder != 0) {
        int p = static_cast<int>((n - remainder) / two);
        result = a[p + 1];
    } else {
        int h = n / 2;
        result = static_cast<real>((static_cast<double>(a[h]) + a[h + 1]) / two);
    }
    out << "Result " << result << "\n";

    // The middle by position, as the count's parity says, never by value.
    real middle = n % 2 != 0
                      ? a[(n + 1) / 2]
                      : static_cast<real>((static_cast<double>(a[n / 2]) + a[n / 2 + 1]) / 2);
    FUZZ_CHECK(std::bit_cast<std::uint32_t>(result) == std::bit_cast<std::uint32_t>(middle));
    std::string text = print(result);
    check_real_text(result, text);
    return printed + "Result " + text + "\n";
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
    std::string expected;
    bool failed;
    {
        out_stream out(sink, ends);
        in_stream in(source, &out);
        expected = (input.target_bits() & 1) == 0 ? lowval(in, out) : midval(in, out);
        out.flush(); // the normal program end
        FUZZ_CHECK(out.unit_buffered() == sink.char_device);
        failed = out.failed();
    }

    expected = with_line_ends(expected, ends);
    std::size_t accepted = std::min(expected.size(), sink.fail_after);
    FUZZ_CHECK(sink.all() == expected.substr(0, accepted));
    FUZZ_CHECK(failed == (expected.size() > sink.fail_after));
    return 0;
}
