// SPDX-License-Identifier: MIT
#include "reals/real_text.h"

#include "console_io/real_io.h"
#include "ext80/single.h"
#include "ext80/wide_int.h"
#include "reals/decimal_scale.h"
#include "reals/fp_fault.h"

#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(CONSOLE_IO_REAL_DIGITS_SSE2)
#include <emmintrin.h>
#endif

namespace console_io {

// Each literal is converted to the nearest double, which is what the table
// stands for; the test recomputes every entry from exact decimal arithmetic.
const double rounding_halves[rounding_half_count] = {
    5e-1,  5e-2,  5e-3,  5e-4,  5e-5,  5e-6,  5e-7,  5e-8,  5e-9,  5e-10, 5e-11,
    5e-12, 5e-13, 5e-14, 5e-15, 5e-16, 5e-17, 5e-18, 5e-19, 5e-20, 5e-21,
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

namespace {

// The exponent texts from e-45 to e+38, four bytes each, the index being
// the exponent plus 45; a float needs two digits always.
// The units of a rounding that carried into the next power of ten: 10^7
// sixths of the last place.
constexpr std::uint64_t ten_million = std::uint64_t{10} * one_million;

constexpr int lowest_exponent = -45;
constexpr int highest_exponent = 38;
struct exponent_text {
    char bytes[4];
};
constexpr auto exponent_texts = [] {
    std::array<exponent_text, highest_exponent - lowest_exponent + 1> t{};
    for (int e = lowest_exponent; e <= highest_exponent; ++e) {
        int magnitude = e < 0 ? -e : e;
        t[static_cast<std::size_t>(e - lowest_exponent)] = {
            {'e', e < 0 ? '-' : '+', static_cast<char>('0' + magnitude / 10),
             static_cast<char>('0' + magnitude % 10)}};
    }
    return t;
}();

// Stores the eight bytes of a word of text at p, its lowest byte first.
inline void store_word(char* p, std::uint64_t word) noexcept {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(p, &word, sizeof word);
}

// The digits of v < 10^8 as eight bytes of 0 to 9, the first digit in the
// lowest byte. Each step splits every lane of the word at once: into two
// halves of four digits, each of those into two of two digits, each of
// those into two digits, the quotient by a multiply and a shift.
inline std::uint64_t eight_digits(std::uint32_t v) noexcept {
    std::uint64_t x = v / 10000 | std::uint64_t{v % 10000} << 32;
    // x / 100 per 32-bit lane: (x * 10486) >> 20 is exact below 10^4.
    std::uint64_t h = (x * 10486) >> 20 & 0x0000007F0000007Fu;
    x = h | (x - h * 100) << 16;
    // x / 10 per 16-bit lane: (x * 103) >> 10 is exact below 100.
    std::uint64_t t = (x * 103) >> 10 & 0x000F000F000F000Fu;
    return t | (x - t * 10) << 8;
}

constexpr std::uint64_t ascii_zeros = 0x3030303030303030u;

// The scalar form: the integer part and the places times 100 each split
// as eight_digits splits them, in 64-bit words.
[[gnu::always_inline]] inline real_digits scalar_digits(std::uint64_t units) noexcept {
    assert(units < std::uint64_t{100000000} * one_million);
    std::uint64_t i = eight_digits(static_cast<std::uint32_t>(units / one_million));
    std::uint64_t f = eight_digits(static_cast<std::uint32_t>(units % one_million) * 100);
    // The lowest non-zero byte is the first non-zero digit, the highest the
    // last; the bit at byte 7 keeps the integer part's last digit. Moved up
    // a byte, the places' word counts the point too, and nothing when it
    // is zero.
    return {i + ascii_zeros, f + ascii_zeros, std::countr_zero(i | std::uint64_t{1} << 56) / 8,
            static_cast<int>(std::bit_width(f << 8) + 7) / 8};
}

#if defined(CONSOLE_IO_REAL_DIGITS_SSE2)
// The digits of two numbers below 10^4, given times 4 in the two low
// 16-bit lanes of a 32-bit value, as 16-bit lanes of 0 to 9, the first
// number's in the low four. Each lane divides its copy of the number by
// 1000, 100, 10 or 1 with two high multiplies (the first by 2^16 / 10^k
// rounded up over 4, the second a shift), and the digit is that quotient
// less ten times the one of the lane below.
inline __m128i four_digit_lanes(std::uint32_t pair_times_4) noexcept {
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(pair_times_4));
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);
    __m128i q =
        _mm_mulhi_epu16(v, _mm_set_epi16(-32768, 13108, 5243, 8389, -32768, 13108, 5243, 8389));
    q = _mm_mulhi_epu16(q, _mm_set_epi16(-32768, 8192, 2048, 128, -32768, 8192, 2048, 128));
    return _mm_sub_epi16(q, _mm_mullo_epi16(_mm_slli_epi64(q, 16), _mm_set1_epi16(10)));
}

// The vector form: four numbers of four digits, two to a register, and the
// 16 digits packed into one.
[[gnu::always_inline]] inline real_digits sse2_digits(std::uint64_t units) noexcept {
    assert(units < std::uint64_t{100000000} * one_million);
    // Four digits each: the integer part's two halves and the places' two,
    // each worked out from the units directly, so that they come side by
    // side.
    std::uint64_t integer = units / one_million;
    std::uint64_t hundreds = units / 100;
    std::uint64_t integer_high = units / (std::uint64_t{10000} * one_million);
    std::uint64_t integer_low = integer - integer_high * 10000;
    std::uint64_t places_high = hundreds - integer * 10000;
    std::uint64_t places_low = units * 100 - hundreds * 10000;
    __m128i digits = _mm_packus_epi16(
        four_digit_lanes(static_cast<std::uint32_t>(integer_high << 2 | integer_low << 18)),
        four_digit_lanes(static_cast<std::uint32_t>(places_high << 2 | places_low << 18)));
    // One bit per digit that is zero: bits 0 to 7 for the integer part,
    // 8 to 13 for the places.
    auto zeros =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_setzero_si128())));
    __m128i text = _mm_add_epi8(digits, _mm_set1_epi8('0'));
    return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(text)),
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(text, text))),
            std::countr_zero(~zeros | 0x80u),
            static_cast<int>(std::bit_width((~zeros & 0x3F00u) | 0x40u)) - 7};
}
#endif

// The text needs no branch on the value: the integer part's word goes at
// the place after the sign, moved down past its leading zeros, the point
// and the places at the place after it, and the exponent after those;
// each store overwrites what the one before wrote beyond its length, and
// the lengths advance the place, so that the last store ends at most 19
// bytes in (a sign, seven integer digits, the point and six places, and
// four bytes of exponent). In scientific notation the integer part
// is one digit; the fast decoder leaves a rounding that carried there as
// 10^7 units, the integer part 10, of which the 1 is written.
[[gnu::always_inline]] inline std::size_t write_text(const real_decimal& d, char* text) noexcept {
    assert(d.significand < std::uint64_t{10000000} * one_million);
    assert(!d.scientific || (one_million <= d.significand && d.significand <= 10 * one_million));
    assert(lowest_exponent <= d.exponent && d.exponent <= highest_exponent);
#if defined(CONSOLE_IO_REAL_DIGITS_SSE2)
    real_digits digits = sse2_digits(d.significand);
#else
    real_digits digits = scalar_digits(d.significand);
#endif
    char* p = text;
    *p = '-';
    p += d.negative ? 1 : 0;
    store_word(p, digits.integer >> (8 * digits.leading_zeros));
    int integer_length = 8 - digits.leading_zeros;
    integer_length -= (integer_length - 1) & -static_cast<int>(d.scientific);
    p += integer_length;
    store_word(p, digits.places << 8 | '.');
    p += digits.tail_length;
    std::memcpy(p, exponent_texts[static_cast<std::size_t>(d.exponent - lowest_exponent)].bytes, 4);
    p += d.scientific ? 4 : 0;
    assert(p - text <= 14);
    return static_cast<std::size_t>(p - text);
}

// The fast decoder. The significand, with its leading one at bit 63 and
// then moved down by the side's shift, times the side's multiplier has the
// units from bit 64 + real_unit_bit of the product up, and their fraction
// below. The significand of a float has 24 bits, so the shift loses none.
// In fixed notation the multiplier is 10^6 as 15625 times a power of two,
// and the product exact: an exact half has a fraction of exactly one
// half. In scientific notation the multiplier is within 1/2 of the power of
// ten it stands for, so the product within half the shifted significand of
// the exact one: a fraction that close to one half cannot say which way to
// round, and the value goes to the extended decoder. Only a fraction whose
// high-word bits are those of one half, or the pattern just below, can be
// that close, so the low word is looked at only then.
[[gnu::always_inline]] inline bool decode_fast(float x, real_decimal& d) noexcept {
    assert(std::isfinite(x) && x != 0);
    auto bits = std::bit_cast<std::uint32_t>(x);
    std::uint32_t magnitude = bits & ~single::sign_bit;
    // Written as arithmetic, not as choices, here and below, so that the
    // compiler makes no branch of them: the values come in any order.
    std::uint32_t field = magnitude >> single::fraction_bits;
    std::uint32_t normal = (field + single::max_exp) >> 8; // 1 when field != 0
    std::uint32_t sig = (magnitude & single::fraction_mask) | normal << single::fraction_bits;
    // A denormal's significand moves up to the integer bit; the binade
    // falls by as many places. The 1 stands below the significand's bits
    // and keeps the count defined.
    int lead = std::countl_zero(sig << 8 | 1);
    const real_binade& b = real_binades[field + (1 - normal) + 22 - static_cast<unsigned>(lead)];
    int side = magnitude >= b.threshold ? 1 : 0;
    std::uint64_t m = std::uint64_t{sig} << (40 + lead - b.shift[side]);
    uint128 product = static_cast<uint128>(m) * b.multiplier[side];
    auto high = static_cast<std::uint64_t>(product >> 64);

    constexpr std::uint64_t half = std::uint64_t{1} << (real_unit_bit - 1);
    std::uint64_t fraction = high & (2 * half - 1);
    if (fraction - (half - 1) <= 1) [[unlikely]] {
        auto low = static_cast<std::uint64_t>(product);
        bool near = fraction == half ? low <= m : low != 0 && 0 - low <= m;
        if (near) return false;
    }
    std::uint64_t units = (high >> real_unit_bit) + (fraction >> (real_unit_bit - 1));

    // A rounding that carries in scientific notation raises the exponent
    // and leaves 10^7 units, which the text writes as 1. In fixed notation
    // the text needs no exponent, and the one of the value before rounding
    // is left.
    int e = b.exponent[side];
    int fixed = static_cast<unsigned>(e + 4) <= 4 + real_precision ? 1 : 0;
    d.negative = (bits & single::sign_bit) != 0;
    d.scientific = fixed == 0;
    d.exponent = e + ((1 - fixed) & (units == ten_million ? 1 : 0));
    d.significand = units;
    return true;
}

// The values left to the extended decoder: the exact halves.
[[gnu::noinline, gnu::cold]] std::size_t format_by_extended_steps(float x, char* text) {
    return write_text(decode_real_extended(x), text);
}

} // namespace

real_digits real_digits_scalar(std::uint64_t units) noexcept { return scalar_digits(units); }

#if defined(CONSOLE_IO_REAL_DIGITS_SSE2)
real_digits real_digits_sse2(std::uint64_t units) noexcept { return sse2_digits(units); }
#endif

bool decode_real_fast(float x, real_decimal& d) noexcept {
    real_decimal fast;
    if (!decode_fast(x, fast)) return false;
    // A scientific rounding that carried goes back to one digit before the
    // point, and a fixed one raises the exponent, as the extended decoder
    // gives them.
    if (fast.scientific && fast.significand == ten_million) fast.significand = one_million;
    const int next = fast.exponent + 1 + real_precision;
    if (!fast.scientific && fast.significand >= powers_of_ten_64[static_cast<std::size_t>(next)])
        ++fast.exponent;
    d = fast;
    return true;
}

std::size_t write_real_text(const real_decimal& d, char* text) noexcept {
    return write_text(d, text);
}

[[gnu::noinline]] std::size_t format_real(float x, char* text) {
    // Zero of either sign is the single digit 0, without a sign.
    if ((std::bit_cast<std::uint32_t>(x) & ~single::sign_bit) == 0) {
        text[0] = '0';
        return 1;
    }
    real_decimal d;
    if (!decode_fast(x, d)) [[unlikely]]
        return format_by_extended_steps(x, text);
    return write_text(d, text);
}

out_stream& operator<<(out_stream& out, float value) noexcept {
    // The hardware raises the invalid-operation exception on such a value,
    // and it is trapped: the program ends whatever the stream's state.
    if (!std::isfinite(value)) raise_fp_fault(fp_invalid);
    return out.insert_formatted<real_text_size>(
        [value](char* text) noexcept { return format_real(value, text); });
}

} // namespace console_io
