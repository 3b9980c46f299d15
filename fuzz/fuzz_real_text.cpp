// SPDX-License-Identifier: MIT
// Prints Reals from fuzzer bit patterns, four bytes each, and checks their
// text: its length, its form (fixed or scientific by the notation rule,
// trimmed, a two-digit exponent), that it is the value rounded at the last
// place written (by the C library's exact printf), that the output stream
// writes the same text, and that reading the text back and printing again
// is stable.
//
// The round trip print(read(print(x))) == print(x) does not hold
// everywhere. A sweep of every positive finite pattern found it broken
// for exactly three texts, all of them powers of ten whose nearest Real
// lies below the power, so that the value read back belongs to the decade
// below and is printed in it:
//   "0.0001": the 68722 values from just above 10^-4 up to 0.0001005 print
//     in fixed notation, but 0.0001 reads back as 9.99999974e-5, below
//     10^-4, which prints in scientific notation as "1e-04";
//   "1e+28": 1.00000003e28 prints so, but 1e28 reads back as 9.9999994e27,
//     which prints as "9.999999e+27" (5.6e-8 below the power, more than
//     half a unit of the seventh digit there);
//   "1e-38": four denormals from 1.0000001e-38 up print so, but 1e-38
//     reads back as the denormal 9.9999994e-39, "9.999999e-39".
// The same holds with a minus sign. Everywhere, the text after one round
// trip is a fixed point: print(read(t)) == t for t = print(read(print(x))).
#include "fuzz_support.h"

#include "console_io/in_stream.h"
#include "console_io/out_stream.h"
#include "console_io/real_io.h"
#include "reals/real_text.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace console_io;

// The longest text a Real can have, "-131072.015625" and the like.
constexpr std::size_t longest_text = 14;

std::string print(float x) {
    char text[real_text_size];
    return std::string(text, format_real(x, text));
}

// Reads the text back through the stream, which must take all of it.
float read_back(const std::string& text) {
    testing::fake_source source(text);
    in_stream in(source, nullptr);
    float y = 0;
    in >> y;
    FUZZ_CHECK(in.good());
    FUZZ_CHECK(testing::next_of(in) == in_stream::end);
    return y;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits up to the point, then the places: at least one, the last not 0.
// Returns the length of the whole, or 0 when the form is wrong.
std::size_t trimmed_number_length(std::string_view s, std::size_t max_places) {
    std::size_t i = 0;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == 0 || (i > 1 && s[0] == '0')) return 0;
    if (i == s.size() || s[i] != '.') return i;
    std::size_t point = i++;
    while (i < s.size() && is_digit(s[i])) ++i;
    std::size_t places = i - point - 1;
    if (places == 0 || places > max_places || s[i - 1] == '0') return 0;
    return i;
}

void check_form(std::string_view s, float x, bool scientific) {
    FUZZ_CHECK(!s.empty() && s.size() <= longest_text);
    bool negative = s[0] == '-';
    FUZZ_CHECK(negative == std::signbit(x));
    if (negative) s.remove_prefix(1);
    std::size_t n = trimmed_number_length(s, real_precision);
    FUZZ_CHECK(n != 0);
    if (!scientific) {
        FUZZ_CHECK(n == s.size());
        return;
    }
    // One digit, 1 to 9, before the point; then e, a sign, two digits.
    FUZZ_CHECK(s[0] != '0' && (n == 1 || s[1] == '.'));
    std::string_view e = s.substr(n);
    FUZZ_CHECK(e.size() == 4 && e[0] == 'e' && (e[1] == '+' || e[1] == '-'));
    FUZZ_CHECK(is_digit(e[2]) && is_digit(e[3]));
}

// The text of a magnitude rounded at the last place the notation writes,
// by printf, which rounds the exact binary value; then trimmed.
std::string rounded_text(double magnitude, bool scientific) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, scientific ? "%.6e" : "%.6f", magnitude);
    std::string s = buffer;
    std::size_t e = s.find('e');
    std::string exponent = e == std::string::npos ? "" : s.substr(e);
    std::string mantissa = s.substr(0, e);
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    return mantissa + exponent;
}

// Whether |x| lies exactly halfway between two neighbours at the last
// place written: then the rule may go either way. In fixed notation
// |x| × 10^6 is exact in the extended format (24 bits times 20); in
// scientific notation only integers ending in 5 from 10^7 up to 2^24 are
// halves, since above 2^24 the values are even and below 10^-4 no value
// has a binary fraction short enough.
bool is_exact_half(float magnitude, bool scientific) {
    if (!scientific) {
        long double scaled = static_cast<long double>(magnitude) * 1e6L;
        return scaled - std::floor(scaled) == 0.5L;
    }
    return magnitude >= 1e7f && magnitude < 16777216.0f && std::fmod(magnitude, 10.0f) == 5;
}

void check_rounding(const std::string& text, float x, bool scientific) {
    double m = std::fabs(static_cast<double>(x));
    std::string sign = std::signbit(x) ? "-" : "";
    if (!is_exact_half(std::fabs(x), scientific)) {
        FUZZ_CHECK(text == sign + rounded_text(m, scientific));
        return;
    }
    FUZZ_CHECK(text == sign + rounded_text(std::nextafter(m, 0.0), scientific) ||
               text == sign + rounded_text(std::nextafter(m, HUGE_VAL), scientific));
}

// The texts whose round trip moves to the decade below (see the top).
bool reads_back_below(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return text == "0.0001" || text == "1e+28" || text == "1e-38";
}

void check_pattern(std::uint32_t bits) {
    float x = std::bit_cast<float>(bits);
    if (!std::isfinite(x)) return;
    std::string first = print(x);
    if (x == 0) {
        FUZZ_CHECK(first == "0");
    } else {
        // The notation follows the value held: fixed from 10^-4 up to 10^7.
        // Every float lies clear of the double nearest 10^-4.
        float magnitude = std::fabs(x);
        bool scientific = !(magnitude >= 1e-4 && magnitude < 1e7);
        check_form(first, x, scientific);
        check_rounding(first, x, scientific);
    }

    // The stream writes the same text as one insertion.
    testing::fake_sink sink;
    out_stream out(sink, line_end::lf);
    out << x;
    out.flush();
    FUZZ_CHECK(sink.all() == first);

    std::string second = print(read_back(first));
    FUZZ_CHECK(second == first || reads_back_below(first));
    FUZZ_CHECK(print(read_back(second)) == second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::uint32_t bits;
        std::memcpy(&bits, data + i, 4);
        check_pattern(bits);
    }
    return 0;
}
