#include "reals/real_text.h"

#include "console_io/real_io.h"
#include "reals/decimal_scale.h"
#include "reals/fp_fault.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace console_io {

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

// The base-2 exponent of a non-zero finite value, read from its extended
// form; a widened float is normal there, but an unnormal significand would
// still give the right answer.
int binary_exponent(ext80 a) {
    assert(!is_zero(a) && biased_exp(a) != ext80_max_exp);
    return biased_exp(a) - ext80_bias - std::countl_zero(a.sig);
}

// A mantissa with its decimal exponent, as the steps hand it on.
struct scaled {
    ext80 m;
    int exponent;
};

// Steps 2 to 4: the decimal exponent of |x| and the mantissa in [1, 10).
scaled scale_to_mantissa(ext80 abs_x, fp_status& status) {
    // Step 2: the estimate.
    int e = estimate_exponent(binary_exponent(abs_x));

    // Step 3: one division or one multiplication by the power of ten.
    ext80 m = abs_x;
    if (e > 0) m = div(abs_x, power_of_ten(static_cast<std::uint64_t>(e), status), status);
    if (e < 0) m = mul(power_of_ten(static_cast<std::uint64_t>(-e), status), abs_x, status);

    // Step 4: the estimate is at most one off either way, so one step fixes it.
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

// Step 6: adds half a unit of the last place written and renormalises if
// that carried into a new leading digit.
scaled round_mantissa(scaled s, int places, fp_status& status) {
    if (0 <= places && places < rounding_half_count) {
        s.m = add(s.m, widen(rounding_halves[places]), status);
        if (!less(s.m, ext80_ten)) {
            s.m = div(s.m, ext80_ten, status);
            ++s.exponent;
        }
    }
    return s;
}

// Step 7: the digit is the integer part; the remainder is exact, and only
// the multiplication by ten rounds.
void take_digits(ext80 m, real_decimal& d, fp_status& status) {
    assert(0 <= d.digit_count && d.digit_count <= real_max_digits);
    for (int i = 0; i < d.digit_count; ++i) {
        std::uint64_t digit = truncate_to_unsigned(m);
        assert(digit <= 9);
        d.digits[i] = static_cast<char>(digit);
        m = mul(sub(m, from_unsigned(digit), status), ext80_ten, status);
    }
}

// Step 11: the letter, the sign and at least two digits; a third or fourth
// would come only from 100 up, which no single-precision value reaches.
char* write_exponent(int e, char* p) {
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    unsigned rest = static_cast<unsigned>(e < 0 ? -e : e);
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (count < 2) reversed[count++] = '0';
    while (count > 0) *p++ = reversed[--count];
    return p;
}

} // namespace

real_decimal decode_real(float x) {
    assert(std::isfinite(x) && x != 0);
    fp_status status;
    real_decimal d;

    // Step 1: the sign is written last, in front; the steps see |x|.
    ext80 value = widen(x);
    d.negative = is_negative(value);

    // Steps 2 to 4.
    scaled s = scale_to_mantissa(magnitude(value), status);

    // Step 5: the notation follows the exponent before rounding, so a value
    // just below 10^-4 that rounds up to it stays scientific.
    d.scientific = s.exponent < -4 || s.exponent > real_precision;

    // Step 6: r counts the places of the mantissa that are written.
    int places = d.scientific ? real_precision : s.exponent + real_precision;
    s = round_mantissa(s, places, status);
    d.exponent = s.exponent;

    // Step 7. Fixed notation takes every digit down to the sixth place. A
    // carry in fixed notation never reaches 10^7: a float from 2^23 up is an
    // integer, so one below 10^7 has nothing to round at the sixth place.
    d.digit_count = d.scientific ? 1 + real_precision : d.exponent + 1 + real_precision;
    assert(d.scientific || d.exponent <= real_precision);
    take_digits(s.m, d, status);

    // Operands of this size can only round: nothing here is trapped.
    assert((status.raised & trapped_exceptions) == 0);
    return d;
}

std::size_t write_real_text(const real_decimal& d, char (&text)[real_text_size]) {
    char* p = text;
    const char* digit = d.digits;

    // Step 12 comes first here: the sign goes in front of the whole text.
    if (d.negative) *p++ = '-';

    if (d.scientific) {
        // Step 9: one digit, the point and six digits.
        *p++ = static_cast<char>('0' + *digit++);
        *p++ = '.';
        for (int i = 0; i < real_precision; ++i) *p++ = static_cast<char>('0' + *digit++);
    } else {
        // Step 8: the integer digits, or a single 0 below 1; then the point
        // and six places, of which the first -E - 1 are zeros not taken
        // from the mantissa.
        if (d.exponent >= 0) {
            for (int i = 0; i <= d.exponent; ++i) *p++ = static_cast<char>('0' + *digit++);
        } else {
            *p++ = '0';
        }
        *p++ = '.';
        int leading_zeros = d.exponent <= -2 ? -d.exponent - 1 : 0;
        for (int i = 0; i < real_precision; ++i) {
            *p++ = i < leading_zeros ? '0' : static_cast<char>('0' + *digit++);
        }
    }
    assert(digit == d.digits + d.digit_count);

    // Step 10: trailing zeros of the places, then a bare point. The point
    // is always there, so the integer part's zeros are never reached.
    while (p[-1] == '0') --p;
    if (p[-1] == '.') --p;

    // Step 11: the exponent follows the trimmed mantissa.
    if (d.scientific) p = write_exponent(d.exponent, p);

    assert(p - text <= static_cast<std::ptrdiff_t>(real_text_size));
    return static_cast<std::size_t>(p - text);
}

std::size_t format_real(float x, char (&text)[real_text_size]) {
    // Step 1: zero of either sign is the single digit 0, without a sign.
    if (x == 0) {
        text[0] = '0';
        return 1;
    }
    return write_real_text(decode_real(x), text);
}

out_stream& operator<<(out_stream& out, float value) noexcept {
    // The hardware raises the invalid-operation exception on such a value,
    // and it is trapped: the program ends whatever the stream's state.
    if (!std::isfinite(value)) raise_fp_fault(fp_invalid);
    char text[real_text_size];
    return out.insert(text, format_real(value, text));
}

} // namespace console_io
