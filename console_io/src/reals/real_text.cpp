// SPDX-License-Identifier: MIT
#include "reals/real_text.h"

#include "console_io/int_text.h"
#include "console_io/real_io.h"
#include "reals/decimal_scale.h"
#include "reals/fp_fault.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace console_io {

using detail::put_two_digits;

// Each literal is converted to the nearest double, which is what the table
// stands for; the test recomputes every entry from exact decimal arithmetic.
const double rounding_halves[rounding_half_count] = {
    5e-1,  5e-2,  5e-3,  5e-4,  5e-5,  5e-6,  5e-7,
    5e-8,  5e-9,  5e-10, 5e-11, 5e-12, 5e-13, 5e-14,
    5e-15, 5e-16, 5e-17, 5e-18, 5e-19, 5e-20, 5e-21,
};

namespace {

// Returns trunc(c * log10(2)) as 2466 * c / 8192, truncated toward zero;
// requires -680 <= c <= 680, where the two agree (a float needs only -149 to
// 127). As the decimal exponent of a value x in [2^c, 2^(c+1)) it can be one
// off, because a power of ten can lie inside that range. For c >= 0 it is
// floor(c * log10(2)), one too low once x has passed that power of ten
// (10 <= x < 16, 10^7 <= x < 2^24); for c < 0 truncation rounds up, to
// ceil(c * log10(2)), one too high unless x has reached it.
int estimate_exponent(int c) {
    assert(-680 <= c && c <= 680);
    return 2466 * c / 8192;
}

// Returns the base-2 exponent of a; requires a finite, non-zero a. A
// widened float is normal, but an unnormal significand would still give the
// right answer.
int binary_exponent(ext80 a) {
    assert(!is_zero(a) && biased_exp(a) != ext80_max_exp);
    return biased_exp(a) - ext80_bias - std::countl_zero(a.sig);
}

// A mantissa with its decimal exponent, as the decoder hands it on.
struct scaled {
    ext80 m;
    int exponent;
};

// Returns the decimal exponent of abs_x and the mantissa in [1, 10);
// requires a finite abs_x > 0.
scaled scale_to_mantissa(ext80 abs_x, fp_status& status) {
    assert(!is_negative(abs_x) && !is_zero(abs_x));
    int e = estimate_exponent(binary_exponent(abs_x));

    // One division or one multiplication by the power of ten.
    ext80 m = abs_x;
    if (e > 0) m = div(abs_x, power_of_ten(static_cast<std::uint64_t>(e), status), status);
    if (e < 0) m = mul(power_of_ten(static_cast<std::uint64_t>(-e), status), abs_x, status);

    // The estimate is at most one off either way, so one step fixes it.
    if (less(m, ext80_one)) {
        m = mul(m, ext80_ten, status);
        --e;
    }
    if (!less(m, ext80_ten)) {
        m = div(m, ext80_ten, status);
        ++e;
    }
    return {m, e};
}

// Adds half a unit of the last place written, places after the point of
// the mantissa, and renormalises if that carried into a new leading digit.
// Requires 1 <= s.m < 10.
scaled round_mantissa(scaled s, int places, fp_status& status) {
    assert(!less(s.m, ext80_one) && less(s.m, ext80_ten));
    if (0 <= places && places < rounding_half_count) {
        s.m = add(s.m, widen(rounding_halves[places]), status);
        if (!less(s.m, ext80_ten)) {
            s.m = div(s.m, ext80_ten, status);
            ++s.exponent;
        }
    }
    return s;
}

// Returns the first count digits of m as one integer; requires
// 0 <= count <= 13 and 0 <= m < 10. Each digit is the integer part; the
// remainder after it is exact, and only the multiplication by ten rounds.
std::uint64_t take_digits(ext80 m, int count, fp_status& status) {
    assert(0 <= count && count <= 13 && less(m, ext80_ten));
    std::uint64_t digits = 0;
    for (int i = 0; i < count; ++i) {
        std::uint64_t digit = truncate_to_unsigned(m);
        assert(digit <= 9);
        digits = digits * 10 + digit;
        m = mul(sub(m, from_unsigned(digit), status), ext80_ten, status);
    }
    return digits;
}

} // namespace

real_decimal decode_real_extended(float x) {
    assert(std::isfinite(x) && x != 0);
    fp_status status;
    real_decimal d;

    // Step 1: the sign goes in front of the text; the operations see |x|.
    ext80 value = widen(x);
    d.negative = is_negative(value);
    scaled s = scale_to_mantissa(magnitude(value), status);

    // Step 2: the notation follows the exponent before rounding, so a value just
    // below 10^-4 that rounds up to it stays scientific.
    d.scientific = s.exponent < -4 || s.exponent > real_precision;

    // Step 3: round at the last place written: the sixth after the point, which
    // is the mantissa's place exponent + 6 in fixed notation.
    int places = d.scientific ? real_precision : s.exponent + real_precision;
    s = round_mantissa(s, places, status);
    d.exponent = s.exponent;

    // Step 4: take the digits from the rounded exponent down to that place: the
    // places above the first digit are zeros that no digit stands for. A
    // carry in fixed notation never reaches 10^7: a float from 2^23 up is an
    // integer, so one below 10^7 has nothing to round at the sixth place.
    assert(d.scientific || d.exponent <= real_precision);
    int count = d.scientific ? 1 + real_precision : d.exponent + 1 + real_precision;
    d.significand = take_digits(s.m, count, status);

    // Operands of this size can only round: nothing here is trapped.
    assert((status.raised & trapped_exceptions) == 0);
    return d;
}

std::size_t write_real_text(const real_decimal& d, char* text) noexcept {
    assert(d.significand < std::uint64_t{10000000} * one_million);
    assert(!d.scientific || (one_million <= d.significand && d.significand < 10 * one_million));
    char* p = text;
    if (d.negative) *p++ = '-';

    // The integer part: one digit in scientific notation, 0 below 1.
    auto integer_part = static_cast<std::int32_t>(d.significand / one_million);
    p += format_integer(integer_part, p);

    // The six places, their trailing zeros dropped, and no point when none
    // is left.
    auto places = static_cast<std::uint32_t>(d.significand % one_million);
    if (places != 0) {
        *p++ = '.';
        put_two_digits(places / 10000, p);
        put_two_digits(places / 100 % 100, p + 2);
        put_two_digits(places % 100, p + 4);
        p += real_precision;
        while (p[-1] == '0') --p;
    }

    // The exponent follows the trimmed mantissa; a float needs only -45 to
    // 38, so two digits always.
    if (d.scientific) {
        assert(-100 < d.exponent && d.exponent < 100);
        *p++ = 'e';
        *p++ = d.exponent < 0 ? '-' : '+';
        put_two_digits(static_cast<std::uint32_t>(d.exponent < 0 ? -d.exponent : d.exponent), p);
        p += 2;
    }

    assert(p - text <= static_cast<std::ptrdiff_t>(real_text_size));
    return static_cast<std::size_t>(p - text);
}

std::size_t format_real(float x, char* text) {
    // Zero of either sign is the single digit 0, without a sign.
    if (x == 0) {
        text[0] = '0';
        return 1;
    }
    real_decimal d;
    if (!decode_real_exactly(x, d)) [[unlikely]]
        d = decode_real_extended(x);
    return write_real_text(d, text);
}

out_stream& operator<<(out_stream& out, float value) noexcept {
    // The hardware raises the invalid-operation exception on such a value,
    // and it is trapped: the program ends whatever the stream's state.
    if (!std::isfinite(value)) raise_fp_fault(fp_invalid);
    return out.insert_formatted<real_text_size>(
        [value](char* text) noexcept { return format_real(value, text); });
}

} // namespace console_io
