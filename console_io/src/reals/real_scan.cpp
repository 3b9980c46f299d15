// SPDX-License-Identifier: MIT
// Reading a Real from the input stream, operator>>: its syntax and the
// folding of its digits. An optionally signed decimal Real is digits with
// an optional point (at least one digit before or after it), then an
// optional exponent (e or E, an optional sign, at least one digit). The
// digits are folded into an extended-precision value, scaled by the power
// of ten, negated for a minus sign and narrowed to single precision, values
// beyond its range clamped to the largest finite one. The runs of digits
// are measured in digit_run.h, and the value, the digits scaled by the
// power of ten, is worked out in real_value.h. A digit string too long for
// the extended range raises the "Overflow" fault and ends the program.
#include "console_io/real_io.h"
#include "reals/decimal_scale.h"
#include "reals/digit_run.h"
#include "reals/fp_fault.h"
#include "reals/real_value.h"
#include "streams/read_driver.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>

namespace console_io {
namespace {

// Below this, value × 10 + digit < 2^64 for every digit, so the folding of
// the next digit is exact in a uint64.
constexpr std::uint64_t fold_limit = std::numeric_limits<std::uint64_t>::max() / 10;

// value × 10 + digit in extended precision, each operation rounded;
// requires digit <= 9. Folding a digit onto a value above about 1.19e4931
// leaves the extended range: that is the "Overflow" fault, and the end of
// the program.
ext80 fold_wide(ext80 value, unsigned digit) {
    assert(digit <= 9);
    fp_status status;
    value = mul(value, ext80_ten, status);
    value = add(value, from_unsigned(digit), status);
    check_trapped(status);
    return value;
}

// Folds a digit once the uint64 may no longer hold the value, moving the
// value into extended precision the first time. Kept out of line, so that
// the digit loop keeps the uint64 in a register.
[[gnu::noinline]] digit_fold fold_past_64_bits(digit_fold digits, unsigned digit) {
    if (!digits.wide) {
        digits.value = from_unsigned(digits.small);
        digits.wide = true;
    }
    digits.value = fold_wide(digits.value, digit);
    return digits;
}

// Folds one digit, 0 to 9, in the uint64 while that is exact.
inline void fold(digit_fold& digits, unsigned digit) {
    assert(digit <= 9);
    if (digits.small < fold_limit) [[likely]] {
        digits.small = digits.small * 10 + digit;
    } else {
        digits = fold_past_64_bits(digits, digit);
    }
}

// n digits of value v folded in one step, 1 <= n <= 8, v < 10^n. While
// the digits so far are below 10^(19 - n), every value before the last of
// the n single folds stays below 10^18 and so below fold_limit: each fold
// would be exact, and together they give small × 10^n + v. Otherwise the
// digits go one at a time, the first the most significant.
inline void fold_run(digit_fold& digits, std::uint64_t v, int n) {
    assert(n >= 1 && n <= 8);
    auto k = static_cast<std::size_t>(n);
    if (digits.small < powers_of_ten_64[19 - k]) [[likely]] {
        digits.small = digits.small * powers_of_ten_64[k] + v;
        return;
    }
    for (std::size_t i = k; i-- > 0;) {
        fold(digits, static_cast<unsigned>(v / powers_of_ten_64[i] % 10));
    }
}

// Folds the run of digits that starts with c, the next character, leaves
// in c the character after the run and returns how many digits it took.
// While the block holds eight more characters they are looked at as one
// word; at its end they go one by one, so that the next block is read only
// when the run reaches it, as for any other character.
// Always inlined: a call would take the cursor's address and move it out
// of the registers.
[[gnu::always_inline]] inline std::size_t fold_digit_run(scan_cursor& in, int& c,
                                                         digit_fold& digits) {
    std::size_t count = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (in.buffered() >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in.position(), sizeof word);
            int n = digit_run_length(word);
            if (n == 0) return count;
            fold_run(digits, digit_run_value(word, n), n);
            in.advance(static_cast<std::size_t>(n));
            count += static_cast<std::size_t>(n);
            c = in.peek();
            if (n < 8) return count;
        }
    }
    for (; is_decimal_digit(c); c = in.take(), ++count) {
        fold(digits, static_cast<unsigned>(c - '0'));
    }
    return count;
}

// An exponent of any length is accepted: past this magnitude it saturates.
// Every input is far shorter than 10^17 characters, so the fraction's count
// of digits added to it can never leave the range of an int64 either.
constexpr std::int64_t exponent_saturation = 1'000'000'000'000'000'000;

// Reads the exponent after its e, with c the character after the e.
// Returns false when no digit follows the optional sign; the e and the
// sign stay consumed. Always inlined, as fold_digit_run is.
[[gnu::always_inline]] inline bool scan_exponent(scan_cursor& in, int& c, std::int64_t& exponent) {
    bool negative = c == '-';
    if (c == '+' || c == '-') c = in.take();
    if (!is_decimal_digit(c)) return false;
    std::int64_t e = 0;
    for (; is_decimal_digit(c); c = in.take()) {
        e = e < exponent_saturation / 10 ? e * 10 + (c - '0') : exponent_saturation;
    }
    exponent += negative ? -e : e;
    return true;
}

// The Real's own rules on a cursor whose read has begun; the read driver
// does the rest. Always inlined into the driver, so that the cursor stays
// in registers.
[[gnu::always_inline]] inline scan_outcome scan_real_text(scan_cursor& in, float& value) {
    // Step 1: the sign.
    // A sign is there or not as the input has it: taken without a branch,
    // since peek() found it in the block.
    int c = in.peek();
    bool negative = c == '-';
    in.advance(c == '+' || c == '-' ? 1 : 0);
    c = in.peek();

    // Step 2: the integer part and the fraction, every digit folded in the
    // same way; each fraction digit lowers the decimal exponent.
    digit_fold digits;
    std::size_t whole = fold_digit_run(in, c, digits);
    std::size_t fraction = 0;
    if (c == '.') {
        c = in.take();
        fraction = fold_digit_run(in, c, digits);
    }
    std::int64_t exponent = -static_cast<std::int64_t>(fraction);

    // Step 3: a Real has a digit; the sign and the point stay consumed.
    if (whole + fraction == 0) return scan_outcome::expected_real_digit;

    // Step 4: the exponent, looked for only after a digit.
    if (c == 'e' || c == 'E') {
        c = in.take();
        if (!scan_exponent(in, c, exponent)) return scan_outcome::expected_exponent_digit;
    }

    // Step 5: scale by the power of ten, give the sign, narrow with clamping.
    value = real_value(digits, exponent, negative);
    return scan_outcome::ok;
}

} // namespace

in_stream& operator>>(in_stream& in, float& value) noexcept {
    return read_number<float, scan_real_text>(in, value);
}

} // namespace console_io
