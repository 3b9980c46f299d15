#include "reals/real_scan.h"

#include "console_io/real_io.h"
#include "ext80/ext80_internal.h"
#include "reals/fp_fault.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>

namespace console_io {
namespace {

using ext80_detail::divide_128;
using ext80_detail::uint128;

// 5^k for 0 <= k <= 27, the powers of five below 2^63. 10^k = 5^k × 2^k, so
// these are the significands of the powers of ten that the extended format
// holds exactly: 10^27 needs the 63 bits of 5^27, 10^28 would need 65.
constexpr auto powers_of_five = []() {
    std::array<std::uint64_t, small_exponent_limit + 1> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
    return p;
}();
static_assert(powers_of_five[small_exponent_limit] < (std::uint64_t{1} << 63));

// 10^n for 28 <= n <= 64 exactly as power_of_ten rounds it by repeated
// squaring; the tests hold every entry against power_of_ten.
constexpr ext80 rounded_powers_of_ten[] = {
    {0x405C, 0x813F3978F8940984u}, // 10^28
    {0x405F, 0xA18F07D736B90BE5u}, // 10^29
    {0x4062, 0xC9F2C9CD04674EDFu}, // 10^30
    {0x4065, 0xFC6F7C4045812296u}, // 10^31
    {0x4069, 0x9DC5ADA82B70B59Eu}, // 10^32
    {0x406C, 0xC5371912364CE306u}, // 10^33
    {0x406F, 0xF684DF56C3E01BC7u}, // 10^34
    {0x4073, 0x9A130B963A6C115Cu}, // 10^35
    {0x4076, 0xC097CE7BC90715B3u}, // 10^36
    {0x4079, 0xF0BDC21ABB48DB20u}, // 10^37
    {0x407D, 0x96769950B50D88F4u}, // 10^38
    {0x4080, 0xBC143FA4E250EB31u}, // 10^39
    {0x4083, 0xEB194F8E1AE525FDu}, // 10^40
    {0x4087, 0x92EFD1B8D0CF37BEu}, // 10^41
    {0x408A, 0xB7ABC627050305AEu}, // 10^42
    {0x408D, 0xE596B7B0C643C71Au}, // 10^43
    {0x4091, 0x8F7E32CE7BEA5C70u}, // 10^44
    {0x4094, 0xB35DBF821AE4F38Cu}, // 10^45
    {0x4097, 0xE0352F62A19E306Fu}, // 10^46
    {0x409B, 0x8C213D9DA502DE45u}, // 10^47
    {0x409E, 0xAF298D050E4395D7u}, // 10^48
    {0x40A1, 0xDAF3F04651D47B4Cu}, // 10^49
    {0x40A5, 0x88D8762BF324CD10u}, // 10^50
    {0x40A8, 0xAB0E93B6EFEE0054u}, // 10^51
    {0x40AB, 0xD5D238A4ABE98069u}, // 10^52
    {0x40AF, 0x85A36366EB71F041u}, // 10^53
    {0x40B2, 0xA70C3C40A64E6C52u}, // 10^54
    {0x40B5, 0xD0CF4B50CFE20766u}, // 10^55
    {0x40B9, 0x82818F1281ED44A0u}, // 10^56
    {0x40BC, 0xA321F2D7226895C8u}, // 10^57
    {0x40BF, 0xCBEA6F8CEB02BB3Au}, // 10^58
    {0x40C2, 0xFEE50B7025C36A08u}, // 10^59
    {0x40C6, 0x9F4F2726179A2245u}, // 10^60
    {0x40C9, 0xC722F0EF9D80AAD6u}, // 10^61
    {0x40CC, 0xF8EBAD2B84E0D58Cu}, // 10^62
    {0x40D0, 0x9B934C3B330C8577u}, // 10^63
    {0x40D3, 0xC2781F49FFCFA6D5u}, // 10^64
};

// 10^n for 0 <= n <= 64: exact from the powers of five up to 10^27, whose
// significand is 5^n moved up to bit 63 and whose exponent adds n.
constexpr auto powers_of_ten = []() {
    std::array<ext80, tabled_power_limit + 1> t{};
    for (std::size_t n = 0; n <= small_exponent_limit; ++n) {
        int width = static_cast<int>(std::bit_width(powers_of_five[n]));
        t[n] = {static_cast<std::uint16_t>(ext80_bias + width - 1 + static_cast<int>(n)),
                powers_of_five[n] << (64 - width)};
    }
    for (std::size_t n = small_exponent_limit + 1; n < t.size(); ++n) {
        t[n] = rounded_powers_of_ten[n - small_exponent_limit - 1];
    }
    return t;
}();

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

// Folding a digit onto a value above about 1.19e4931 leaves the extended
// range: that is the "Overflow" fault, and the end of the program.
ext80 fold_wide(ext80 value, unsigned digit) {
    fp_status status;
    value = mul(value, ext80_ten, status);
    value = add(value, from_unsigned(digit), status);
    check_trapped(status);
    return value;
}

// Kept out of line, so that the digit loop keeps the uint64 in a register.
[[gnu::noinline]] digit_fold go_wide(digit_fold digits, unsigned digit) {
    if (!digits.wide) {
        digits.value = from_unsigned(digits.small);
        digits.wide = true;
    }
    digits.value = fold_wide(digits.value, digit);
    return digits;
}

inline void fold(digit_fold& digits, unsigned digit) {
    if (digits.small < fold_limit) [[likely]] {
        digits.small = digits.small * 10 + digit;
    } else {
        digits = go_wide(digits, digit);
    }
}

// 10^n for 0 <= n <= 18.
constexpr auto small_powers_of_ten = []() {
    std::array<std::uint64_t, 19> p{};
    p[0] = 1;
    for (std::size_t n = 1; n < p.size(); ++n) p[n] = p[n - 1] * 10;
    return p;
}();

// n digits of value v folded in one step, 1 <= n <= 8, v < 10^n. While
// the digits so far are below 10^(19 - n), every value before the last of
// the n single folds stays below 10^18 and so below fold_limit: each fold
// would be exact, and together they give small × 10^n + v. Otherwise the
// digits go one at a time, the first the most significant.
inline void fold_run(digit_fold& digits, std::uint64_t v, int n) {
    assert(n >= 1 && n <= 8);
    auto k = static_cast<std::size_t>(n);
    if (digits.small < small_powers_of_ten[19 - k]) [[likely]] {
        digits.small = digits.small * small_powers_of_ten[k] + v;
        return;
    }
    for (std::size_t i = k; i-- > 0;) {
        fold(digits, static_cast<unsigned>(v / small_powers_of_ten[i] % 10));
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

// Steps 2 and 3: folds the run of digits that starts with c, the next
// character, leaves in c the character after the run and returns how many
// digits it took. While the block holds eight more characters they are
// looked at as one word; at its end they go one by one, so that the next
// block is read only when the run reaches it, as for any other character.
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

// Step 5: the exponent, after its e, with c the character after the e.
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

// The number of leading zero bits of x, without a branch on which half
// holds the first one.
constexpr int countl_zero128(uint128 x) {
    int high = std::countl_zero(static_cast<std::uint64_t>(x >> 64));
    int low = std::countl_zero(static_cast<std::uint64_t>(x));
    return high == 64 ? 64 + low : high;
}

// Whether to round up a significand whose dropped bits, moved to the top of
// a uint64, are `rest`: above one half, or at one half with an odd
// significand. Written without branches, since the outcome is a coin toss.
constexpr bool rounds_to_up(std::uint64_t sig, std::uint64_t rest) {
    return rest > (std::uint64_t{1} << 63) - (sig & 1);
}

// A finite positive extended value as the small path computes it:
// sig × 2^(power − 63), with the integer bit of sig set.
struct significand {
    std::uint64_t sig;
    int power;
};

// digits × 10^k for 0 <= k <= 27: the product digits × 5^k is exact in 128
// bits, and rounding it once to 64 bits, to nearest with ties to even, is
// what the extended multiply by the exact 10^k does; the factor 2^k only
// moves the exponent, and no result comes near the ends of the range.
significand multiply_small(std::uint64_t digits, int k) {
    uint128 p = static_cast<uint128>(digits) * powers_of_five[static_cast<std::size_t>(k)];
    int zeros = countl_zero128(p); // p > 0, below 2^127
    p <<= zeros;
    auto sig = static_cast<std::uint64_t>(p >> 64);
    auto rest = static_cast<std::uint64_t>(p);
    int power = 127 - zeros + k;
    sig += rounds_to_up(sig, rest) ? 1 : 0;
    if (sig == 0) [[unlikely]] { // rounded up to 2^64
        sig = std::uint64_t{1} << 63;
        ++power;
    }
    return {sig, power};
}

// digits / 10^k for 1 <= k <= 27, as digits / 5^k × 2^-k. The dividend is
// shifted so that the quotient q has exactly 64 bits; the exact quotient is
// q + r / 5^k, and it lies above the midpoint q + 1/2 exactly when
// 2r > 5^k. A tie cannot happen, since 5^k is odd. So q rounded by that
// test is the exact quotient rounded once to nearest, which is what the
// extended divide by the exact 10^k gives.
significand divide_small(std::uint64_t digits, int k) {
    std::uint64_t d = powers_of_five[static_cast<std::size_t>(k)];
    // With t = 63 + width(d) - width(digits), 2^62 < digits × 2^t / d < 2^64;
    // one more bit of shift when the quotient would be below 2^63, which is
    // when the digits moved up to bit 63 are below 5^k moved up to bit 63.
    int digits_zeros = std::countl_zero(digits);
    int d_zeros = std::countl_zero(d); // at least 1, as 5^27 < 2^63
    std::uint64_t top = digits << digits_zeros;
    int below = top < (d << d_zeros) ? 1 : 0;
    int t = 63 - d_zeros + digits_zeros + below;
    // digits × 2^t is top × 2^s with 0 <= s <= 63, in two halves.
    int s = 63 - d_zeros + below;
    std::uint64_t high = (top >> 1) >> (63 - s);
    std::uint64_t low = top << s;
    std::uint64_t r;
    std::uint64_t q = divide_128(high, low, d, r);
    int power = 63 - t - k;
    q += 2 * r > d ? 1 : 0;
    if (q == 0) [[unlikely]] { // rounded up to 2^64
        q = std::uint64_t{1} << 63;
        ++power;
    }
    return {q, power};
}

// narrow_clamped for the values of the small path, which lie between
// 10^-27 and 2^154: far above the denormals of single precision, so the 64
// bits are rounded to 24, to nearest with ties to even, and whatever
// reaches the infinity's pattern or beyond is clamped to the largest value.
float narrow_small(significand v, bool negative) {
    constexpr std::uint32_t largest = 0x7F7FFFFFu;
    int float_exp = v.power + 127;
    assert(float_exp >= 1 && float_exp <= 127 + 154);
    std::uint64_t kept = v.sig >> 40; // 24 bits, the integer bit included
    std::uint64_t rest = v.sig << 24;
    // The integer bit adds one to the exponent field, hence float_exp - 1;
    // a carry out of the rounding moves into the exponent by itself, and
    // the field cannot wrap.
    std::uint32_t bits = (static_cast<std::uint32_t>(float_exp - 1) << 23) +
                         static_cast<std::uint32_t>(kept) + (rounds_to_up(kept, rest) ? 1u : 0u);
    if (bits > largest) bits = largest;
    return std::bit_cast<float>(bits | (negative ? 0x80000000u : 0u));
}

// A digit string of 64 bits at most meets single precision only with an
// exponent from -64 to 38. With 10^39 or more even the digit 1 is beyond the
// largest single (3.4e38), and the extended steps come within a few parts in
// 2^64 of the true value, so they clamp it too. Below 10^-64 even 2^64 - 1
// gives less than 1.9e-46, far under half the smallest denormal (7.0e-46),
// which rounds to zero either way. In between, the tabled power is the one
// that repeated squaring gives, and the one multiply or divide is the same.
float narrow_scaled_64(std::uint64_t digits, std::int64_t exponent, bool negative) {
    constexpr float largest = std::numeric_limits<float>::max();
    if (exponent > 38) return negative ? -largest : largest;
    if (exponent < -tabled_power_limit) return negative ? -0.0f : 0.0f;
    fp_status ignored; // neither can leave the extended range
    ext80 x = from_unsigned(digits);
    ext80 power = tabled_power_of_ten(static_cast<int>(exponent < 0 ? -exponent : exponent));
    x = exponent > 0 ? mul(x, power, ignored) : div(x, power, ignored);
    return narrow_clamped(negative ? negate(x) : x);
}

// Steps 6 to 8: the digits scaled by the power of ten, the sign, and the
// narrowing. While the digits fit 64 bits and the power of ten is exact,
// integer arithmetic gives the same bits as the extended steps. Always
// inlined, so that the digits need not go through memory.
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
    auto e = static_cast<int>(exponent);
    return narrow_small(e >= 0 ? multiply_small(digits.small, e) : divide_small(digits.small, -e),
                        negative);
}

// Steps 1 to 8 on the cursor, which the caller hands back to the stream.
// Always inlined into scan_real, so that the cursor stays in registers.
[[gnu::always_inline]] inline scan_outcome scan_real_text(scan_cursor& in, float& value) {
    // Step 1: the sign.
    int c = in.peek();
    bool negative = c == '-';
    if (c == '+' || c == '-') c = in.take();

    // Steps 2 and 3: the integer part and the fraction, every digit folded
    // in the same way; each fraction digit lowers the decimal exponent.
    digit_fold digits;
    std::size_t whole = fold_digit_run(in, c, digits);
    std::size_t fraction = 0;
    if (c == '.') {
        c = in.take();
        fraction = fold_digit_run(in, c, digits);
    }
    std::int64_t exponent = -static_cast<std::int64_t>(fraction);

    // Step 4: a Real has a digit; the sign and the point stay consumed.
    if (whole + fraction == 0) return scan_outcome::expected_real_digit;

    // Step 5: the exponent, looked for only after a digit.
    if (c == 'e' || c == 'E') {
        c = in.take();
        if (!scan_exponent(in, c, exponent)) return scan_outcome::expected_exponent_digit;
    }

    // Steps 6 to 8: scale, sign, and narrow with clamping.
    value = real_value(digits, exponent, negative);
    return scan_outcome::ok;
}

// scan_real itself, always inlined into the read of a Real too, so that
// a program's read costs one call.
[[gnu::always_inline]] inline scan_result scan_real_here(in_stream& in, float& value) {
    scan_cursor cursor(in);
    scan_outcome outcome = scan_real_text(cursor, value);
    cursor.commit();
    return {outcome, cursor.taken()};
}

} // namespace

scan_result scan_real(in_stream& in, float& value) { return scan_real_here(in, value); }

in_stream& operator>>(in_stream& in, float& value) noexcept {
    if (scan_cursor::begin_read(in)) {
        scan_outcome outcome = scan_real_here(in, value).outcome;
        if (outcome != scan_outcome::ok) scan_cursor::fail(in, outcome);
    }
    return in;
}

// An overflow of a power of ten gives an infinity, which the scaling turns
// into a value too large or into zero, so its flags are of no interest.
ext80 power_of_ten(std::uint64_t n) {
    fp_status ignored;
    ext80 r = ext80_one;
    ext80 b = ext80_ten;
    while (n != 0) {
        if ((n & 1) != 0) {
            r = mul(b, r, ignored);
            --n;
        } else {
            b = mul(b, b, ignored);
            n /= 2;
        }
    }
    return r;
}

namespace {

// The largest power of ten within the extended range (about 1.19e4932).
constexpr std::uint64_t largest_finite_power = 4932;

} // namespace

ext80 scale_decimal(ext80 digits, std::int64_t exponent) {
    assert(!is_negative(digits) && !is_infinite(digits) && !is_nan(digits));
    // A zero digit string is zero whatever its exponent: 0e5000 must not
    // become 0 × infinity, an invalid operation.
    if (is_zero(digits) || exponent == 0) return digits;

    // A product beyond the range is an infinity, which narrowing clamps as
    // too large; a quotient below it underflows gradually, untrapped.
    fp_status ignored;
    std::uint64_t n = exponent < 0 ? 0 - static_cast<std::uint64_t>(exponent)
                                   : static_cast<std::uint64_t>(exponent);
    ext80 power = n <= tabled_power_limit ? powers_of_ten[n] : power_of_ten(n);
    if (exponent > 0) return mul(digits, power, ignored);
    if (is_infinite(power)) {
        // The digits are within the range, so digits / 10^n is below 0.12
        // even when 10^n is not: a string of nearly 4932 digits with an
        // exponent just past -4932 is about 0.1, not the zero that a divide
        // by infinity would give. Divide in two steps, both finite.
        ext80 part = div(digits, power_of_ten(largest_finite_power), ignored);
        return div(part, power_of_ten(n - largest_finite_power), ignored);
    }
    return div(digits, power, ignored);
}

ext80 tabled_power_of_ten(int n) {
    assert(n >= 0 && n <= tabled_power_limit);
    return powers_of_ten[static_cast<std::size_t>(n)];
}

ext80 scale_decimal_small(std::uint64_t digits, int exponent) {
    assert(digits > 0 && exponent >= -small_exponent_limit && exponent <= small_exponent_limit);
    significand r =
        exponent >= 0 ? multiply_small(digits, exponent) : divide_small(digits, -exponent);
    return {static_cast<std::uint16_t>(r.power + ext80_bias), r.sig};
}

} // namespace console_io
