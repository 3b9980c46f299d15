// SPDX-License-Identifier: MIT
// Reads Reals from fuzzer input until the stream fails, and holds every
// read against a plain recogniser of the Real form (outcome, count
// consumed, stopping point) and against the value that the x86-64 `long
// double`, the 80-bit extended format of the hardware, computes by the
// same steps: digits folded as value × 10 + digit, ten to the power by
// repeated squaring, one multiply or divide, the sign, and one rounding to
// single precision with clamping at the largest finite value. Properties
// that need no reference are checked too: never an infinity or a NaN, the
// sign of the text, and ±0 for a digit string of zeros whatever its
// exponent. The input arrives in chunks chosen by the fuzzer.
#include "fuzz_support.h"

#include "console_io/in_stream.h"
#include "console_io/out_stream.h"
#include "console_io/real_io.h"
#include "reals/real_value.h"
#include "support/hardware_ext80.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace console_io;
using fuzzing::char_at;

static_assert(LDBL_MANT_DIG == 64, "the value reference needs the 80-bit extended long double");

// What one read must do; the value is worked out from the digit strings.
struct expected_real {
    scan_outcome outcome = scan_outcome::ok;
    std::size_t skipped = 0;
    std::size_t consumed = 0; // after the whitespace
    bool negative = false;
    std::string_view digits_before; // the integer part
    std::string_view digits_after;  // the fraction
    std::int64_t exponent = 0;      // after e, saturated
};

bool is_white(int c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Exponents past this behave alike: ten to their power is infinite in the
// extended format, and so is ten to the part of them beyond 10^4932.
constexpr std::int64_t exponent_cap = 1'000'000'000'000'000;

expected_real reference_real(std::string_view text, std::size_t pos) {
    expected_real r;
    while (is_white(char_at(text, pos + r.skipped))) ++r.skipped;
    std::size_t at = pos + r.skipped;
    auto c = [&](std::size_t i) { return char_at(text, at + i); };
    if (c(0) == in_stream::end) {
        r.outcome = scan_outcome::end_of_input;
        return r;
    }

    std::size_t i = 0;
    r.negative = c(0) == '-';
    if (c(0) == '-' || c(0) == '+') i = 1;
    std::size_t start = i;
    while (is_digit(c(i))) ++i;
    r.digits_before = text.substr(at + start, i - start);
    if (c(i) == '.') {
        start = ++i;
        while (is_digit(c(i))) ++i;
        r.digits_after = text.substr(at + start, i - start);
    }
    if (r.digits_before.empty() && r.digits_after.empty()) {
        r.outcome = scan_outcome::expected_real_digit;
        r.consumed = i;
        return r;
    }
    if (c(i) == 'e' || c(i) == 'E') {
        ++i;
        bool minus = c(i) == '-';
        if (c(i) == '-' || c(i) == '+') ++i;
        if (!is_digit(c(i))) {
            r.outcome = scan_outcome::expected_exponent_digit;
            r.consumed = i;
            return r;
        }
        std::int64_t e = 0;
        for (; is_digit(c(i)); ++i) e = e < exponent_cap ? e * 10 + (c(i) - '0') : exponent_cap;
        r.exponent = minus ? -e : e;
    }
    r.consumed = i;
    return r;
}

long double hardware_power_of_ten(std::uint64_t n) {
    long double result = 1;
    long double base = 10;
    while (n != 0) {
        if (n % 2 != 0) {
            result = base * result;
            --n;
        } else {
            base = base * base;
            n /= 2;
        }
    }
    return result;
}

// The digits folded in the hardware format, each multiply and add rounded
// on its own. False when a multiply leaves the range: that read ends the
// program with the "Overflow" fault, which a fuzz target cannot survive.
bool hardware_fold(const expected_real& r, long double& value) {
    value = 0;
    for (std::string_view part : {r.digits_before, r.digits_after}) {
        for (char d : part) {
            value = value * 10;
            if (std::isinf(value)) return false;
            value = value + (d - '0');
        }
    }
    return true;
}

// The decimal exponent that scales the digits: the exponent after e less
// the count of fraction digits.
std::int64_t scale_of(const expected_real& r) {
    return r.exponent - static_cast<std::int64_t>(r.digits_after.size());
}

// The digits, not zero, times ten to the scale, each step rounded.
long double hardware_scaled(long double digits, std::int64_t e) {
    std::uint64_t n = e < 0 ? 0 - static_cast<std::uint64_t>(e) : static_cast<std::uint64_t>(e);
    long double power = hardware_power_of_ten(n);
    if (e > 0) return digits * power;
    if (e == 0) return digits;
    if (!std::isinf(power)) return digits / power;
    // Beyond 10^4932 the power is infinite, but a long digit string over
    // it need not be below the range: the library divides by 10^4932
    // first and then by the rest, and so does the reference.
    return digits / hardware_power_of_ten(4932) / hardware_power_of_ten(n - 4932);
}

// The Real that the read must store: the sign, then one rounding to single
// precision, clamped at the largest finite value.
float hardware_real(const expected_real& r, long double digits) {
    if (digits == 0) return r.negative ? -0.0f : 0.0f; // 0e5000 is no 0 × infinity
    long double x = hardware_scaled(digits, scale_of(r));
    auto f = static_cast<float>(r.negative ? -x : x);
    return std::isinf(f) ? std::copysign(FLT_MAX, f) : f;
}

bool all_zeros(const expected_real& r) {
    return r.digits_before.find_first_not_of('0') == std::string_view::npos &&
           r.digits_after.find_first_not_of('0') == std::string_view::npos;
}

// The extended value before narrowing, which the float alone shows only
// where a difference in its last bits moves the rounding: the library's
// general scaling and its integer fast path must both give the hardware's
// bits.
void check_scaling(const expected_real& want, long double digits) {
    if (digits == 0) return;
    std::int64_t e = scale_of(want);
    ext80 expected = testing::from_hardware(hardware_scaled(digits, e));
    FUZZ_CHECK(scale_decimal(testing::from_hardware(digits), e) == expected);
    if (digits < 0x1p64L && e >= -small_exponent_limit && e <= small_exponent_limit) {
        auto d = static_cast<std::uint64_t>(digits);
        FUZZ_CHECK(scale_decimal_small(d, static_cast<int>(e)) == expected);
    }
}

void check_value(const expected_real& want, long double digits, float got) {
    FUZZ_CHECK(std::isfinite(got));
    FUZZ_CHECK(std::signbit(got) == want.negative);
    if (all_zeros(want)) FUZZ_CHECK(got == 0);
    FUZZ_CHECK(std::bit_cast<std::uint32_t>(got) ==
               std::bit_cast<std::uint32_t>(hardware_real(want, digits)));
    check_scaling(want, digits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    fuzzing::stream_input input = fuzzing::stream_input::from(data, size);
    std::string text = fuzzing::translated(input.raw);
    fuzzing::chunked_source source(input);
    testing::fake_sink sink;
    out_stream out(sink, line_end::lf);
    in_stream in(source, &out);

    std::size_t pos = 0;
    int prompts = 0; // each one leaves in a write of its own
    float value = 1.5f;
    for (;;) {
        expected_real want = reference_real(text, pos);
        long double digits = 0;
        // A digit string too long for the extended range ends the program:
        // the run stops short of it.
        if (want.outcome == scan_outcome::ok && !hardware_fold(want, digits)) break;

        out << '?';
        ++prompts;
        float before = value;
        in >> value;
        FUZZ_CHECK(sink.calls == prompts); // the tie flushed the prompt
        FUZZ_CHECK(in.failure() == want.outcome);
        pos += want.skipped + want.consumed;
        FUZZ_CHECK(testing::next_of(in) == char_at(text, pos));
        if (want.outcome == scan_outcome::ok) {
            check_value(want, digits, value);
            continue;
        }

        FUZZ_CHECK(std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(before));
        FUZZ_CHECK(in.stop_char() == char_at(text, pos));
        out << '?';
        in >> value;
        FUZZ_CHECK(std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(before));
        FUZZ_CHECK(sink.calls == prompts);
        FUZZ_CHECK(testing::next_of(in) == char_at(text, pos));
        break;
    }
    return 0;
}
