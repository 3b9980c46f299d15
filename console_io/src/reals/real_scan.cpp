// SPDX-License-Identifier: MIT
#include "reals/real_scan.h"

#include "console_io/real_io.h"
#include "reals/decimal_scale.h"
#include "reals/fp_fault.h"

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

// The digits of a Real are folded in as value = value × 10 + digit.
//
// While the value stays below 2^64, it is an integer that the extended
// format holds exactly, and so is every intermediate result (value × 10 is
// below value × 10 + digit): each extended multiply and add is exact, and a
// uint64 holds the very value that extended folding would build. From the
// first digit that could leave 2^64, the folding goes on in extended
// precision, each multiply and add rounded as two hardware operations would
// be; a switch a few digits early changes nothing, since the extended
// folding of those is exact too.
struct digit_fold {
    std::uint64_t small = 0; // stays at fold_limit or above once wide
    bool wide = false;
    ext80 value{};
};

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
[[gnu::noinline]] digit_fold go_wide(digit_fold digits, unsigned digit) {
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
        digits = go_wide(digits, digit);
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

// Eight characters in one word, the first in the lowest byte (the word is
// loaded on a little-endian machine), so that a run of digits is measured
// and converted without a branch per digit.
constexpr std::uint64_t byte_ones = 0x0101010101010101u;

// How many decimal digits start the word: 0 to 8. A byte is flagged when
// it lies below '0' (subtracting 0x30 borrows into its top bit) or above
// '9': adding 0x46 sets the top bit of 0x3A to 0xB9, and subtracting 0x30
// leaves it set from 0xB0 on. A borrow or a carry spills only into the
// bytes after the one that caused it, and none comes from a digit, so the
// first flag always marks the first non-digit.
constexpr int digit_run_length(std::uint64_t word) {
    std::uint64_t flags =
        ((word + 0x46 * byte_ones) | (word - 0x30 * byte_ones)) & (0x80 * byte_ones);
    return std::countr_zero(flags) / 8; // 64 / 8 when no byte is flagged
}

// The value of the first n characters of the word, 1 <= n <= 8, all of
// them digits. Shifting them to the top drops the bytes after them and
// puts zero digits in front. Then each byte is joined with the next, so
// that the even bytes hold the four pairs p0 (first) to p3, each below
// 100; one product gathers p0 × 10^6 and p2 × 100 in the high half, the
// other p1 × 10^4 and p3, and what the low halves hold stays below 2^32.
constexpr std::uint64_t digit_run_value(std::uint64_t word, int n) {
    assert(n >= 1 && n <= 8);
    std::uint64_t v = (word - 0x30 * byte_ones) << (8 * (8 - n));
    v = v * 10 + (v >> 8);
    constexpr std::uint64_t first_of_halves = 0x000000FF000000FFu;
    std::uint64_t p0_p2 = v & first_of_halves;
    std::uint64_t p1_p3 = (v >> 16) & first_of_halves;
    constexpr std::uint64_t high = std::uint64_t{1} << 32;
    return (p0_p2 * (100 + 1000000 * high) + p1_p3 * (1 + 10000 * high)) >> 32;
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

// narrow_clamped for a value of scale_decimal_small, which lies between
// 10^-27 and 2^154: far above the denormals of single precision, so its 64
// bits are rounded to 24 as for any normal float, and whatever reaches the
// infinity's pattern or beyond is clamped to the largest value.
float narrow_small(ext80 v, bool negative) {
    constexpr std::uint32_t largest = 0x7F7FFFFFu;
    int float_exp = biased_exp(v) - ext80_bias + 127;
    assert(float_exp >= 1 && float_exp <= 127 + 154);
    std::uint32_t bits = round_to_single(v.sig, float_exp);
    if (bits > largest) bits = largest;
    return std::bit_cast<float>(bits | (negative ? 0x80000000u : 0u));
}

// A digit string of 64 bits at most meets single precision only with an
// exponent from -64 to 38. With 10^39 or more even the digit 1 is beyond the
// largest single (3.4e38), and the extended multiply comes within a few
// parts in 2^64 of the true value, so it is clamped too. Below 10^-64 even
// 2^64 - 1 gives less than 1.9e-46, far under half the smallest denormal
// (7.0e-46), which rounds to zero either way. In between, the tabled power
// is the one that repeated squaring gives, and the one multiply or divide
// is the same.
float narrow_scaled_64(std::uint64_t digits, std::int64_t exponent, bool negative) {
    assert(digits > 0 && (exponent < -small_exponent_limit || exponent > small_exponent_limit));
    constexpr float largest = std::numeric_limits<float>::max();
    if (exponent > 38) return negative ? -largest : largest;
    if (exponent < -tabled_power_limit) return negative ? -0.0f : 0.0f;
    fp_status ignored; // neither can leave the extended range
    ext80 x = from_unsigned(digits);
    ext80 power = tabled_power_of_ten(static_cast<int>(exponent < 0 ? -exponent : exponent));
    x = exponent > 0 ? mul(x, power, ignored) : div(x, power, ignored);
    return narrow_clamped(negative ? negate(x) : x);
}

// The value of the digits × 10^exponent with its sign, narrowed to single
// precision with clamping. While the digits fit 64 bits and the power of
// ten is exact, integer arithmetic gives the same bits as the extended
// multiply or divide. Always inlined, so that the digits need not go
// through memory.
[[gnu::always_inline]] inline float real_value(const digit_fold& digits, std::int64_t exponent,
                                               bool negative) {
    if (digits.wide) {
        ext80 x = scale_decimal(digits.value, exponent);
        return narrow_clamped(negative ? negate(x) : x);
    }
    if (digits.small == 0) return negative ? -0.0f : 0.0f;
    if (exponent < -small_exponent_limit || exponent > small_exponent_limit) [[unlikely]] {
        return narrow_scaled_64(digits.small, exponent, negative);
    }
    return narrow_small(scale_decimal_small(digits.small, static_cast<int>(exponent)), negative);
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

scan_result scan_real(in_stream& in, float& value) {
    scan_cursor cursor(in);
    return scan_number<float, scan_real_text>(cursor, value);
}

in_stream& operator>>(in_stream& in, float& value) noexcept {
    return read_number<float, scan_real_text>(in, value);
}

} // namespace console_io
