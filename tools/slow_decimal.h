// SPDX-License-Identifier: MIT
// A slow, independent reference for the text of a Real.
//
// It shares no code with the library: the exact decimal value of the float
// is expanded with integer arithmetic, the notation is chosen on that exact
// value, and the value is rounded once, ties to even, at the sixth place
// after the point (fixed, 0.0001 <= |x| < 10^7) or at the seventh
// significant digit (scientific), then trimmed as the Real rule trims.
//
// Where that single rounding and the rule's extended-precision steps can
// part, the reference says what the steps say, in its own way:
// - A value below 10^-4 that rounds up to it stays scientific ("1e-04"),
//   because the notation is judged on the exact value, before rounding; the
//   rule judges it on the corrected exponent, which is the same thing.
// - A fixed-notation rounding that carries gives one more integer digit
//   (0.9999999 rounds to "1", 9.9999999 to "10"); the rule renormalises and
//   writes one more digit before the point, the same text. A carry to 10^7
//   would read "10000000" both ways, but no float reaches it: from 2^23 up a
//   float is an integer, so one below 10^7 has nothing to round.
// - A scientific rounding that carries (9.9999997e7 to "1e+08") moves to the
//   next exponent, as the rule does.
// - An exact half, a value exactly halfway between its two neighbours at the
//   last place written, goes wherever the rule's extended-precision steps
//   take it. Only there the reference carries out those steps itself, in
//   the hardware's 80-bit long double; on a platform without one it reports
//   the case as unchecked.
#pragma once

#include <bit>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace slow_decimal {

// Digits held beyond the first: enough for fourteen digits and the rounding
// digit in fixed notation, eight in scientific, with room to spare.
inline constexpr int kept_digits = 24;

// The exact decimal value of a finite float, as its leading significant
// digits and whether any non-zero digit follows them.
struct exact_digits {
    bool negative = false;
    bool zero = true;
    int exponent = 0;  // 10^exponent <= |x| < 10^(exponent + 1)
    int count = 0;     // digits held; the ones not held up to kept_digits are 0
    bool more = false; // a non-zero digit lies beyond the kept_digits
    char digits[kept_digits] = {};
};

// A fraction numerator / 2^shift with shift <= 149 and numerator < 2^shift,
// held in 192 bits so that ten times it still fits.
struct binary_fraction {
    std::uint64_t limb[3] = {0, 0, 0};
    int shift = 0;

    bool is_zero() const { return (limb[0] | limb[1] | limb[2]) == 0; }

    // Multiplies by ten and takes the integer part off: the next digit.
    int next_digit() {
        // Each limb times ten in its two 32-bit halves, so that every
        // product fits in 64 bits on any machine.
        constexpr std::uint64_t mask = 0xFFFFFFFFu;
        std::uint64_t carry = 0;
        for (auto& l : limb) {
            std::uint64_t low = (l & mask) * 10 + carry;
            std::uint64_t high = (l >> 32) * 10 + (low >> 32);
            l = high << 32 | (low & mask);
            carry = high >> 32;
        }
        int index = shift / 64;
        int offset = shift % 64;
        std::uint64_t digit = limb[index] >> offset;
        if (offset != 0 && index < 2) digit |= limb[index + 1] << (64 - offset);
        limb[index] &= offset == 0 ? 0 : (std::uint64_t{1} << offset) - 1;
        for (int i = index + 1; i < 3; ++i) limb[i] = 0;
        assert(digit <= 9);
        return static_cast<int>(digit);
    }
};

// An integer below 2^128 in 32-bit limbs, the least significant first.
struct wide_integer {
    std::uint32_t limb[4] = {0, 0, 0, 0};

    bool is_zero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }

    // Divides by d in place and returns the remainder; requires d < 2^32,
    // so that each step of the long division stays in 64 bits.
    std::uint32_t divide(std::uint32_t d) {
        std::uint64_t rest = 0;
        for (int i = 3; i >= 0; --i) {
            std::uint64_t part = rest << 32 | limb[i];
            limb[i] = static_cast<std::uint32_t>(part / d);
            rest = part % d;
        }
        return static_cast<std::uint32_t>(rest);
    }
};

// Writes the decimal digits of v, most significant first; returns the count.
inline int integer_digits(wide_integer v, char (&out)[40]) {
    // Nine digits at a time, the most a 32-bit divisor takes.
    constexpr std::uint32_t chunk = 1000000000u;
    std::uint32_t parts[5];
    int part_count = 0;
    do {
        parts[part_count++] = v.divide(chunk);
    } while (!v.is_zero());
    int n = 0;
    for (int p = part_count - 1; p >= 0; --p) {
        char reversed[9];
        int r = 0;
        std::uint32_t part = parts[p];
        do {
            reversed[r++] = static_cast<char>(part % 10);
            part /= 10;
        } while (part != 0);
        // Every chunk but the leading one has all nine digits.
        if (p != part_count - 1) {
            while (r < 9) reversed[r++] = 0;
        }
        while (r > 0) out[n++] = reversed[--r];
    }
    return n;
}

inline exact_digits exact_value(float x) {
    exact_digits d;
    std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    d.negative = (bits >> 31) != 0;
    int biased = static_cast<int>((bits >> 23) & 0xFF);
    std::uint32_t fraction_bits = bits & 0x7FFFFF;
    assert(biased != 0xFF);
    if (biased == 0 && fraction_bits == 0) return d;
    d.zero = false;

    // |x| = significand * 2^e2, exactly.
    std::uint64_t significand = biased == 0 ? fraction_bits : fraction_bits | 0x800000;
    int e2 = biased == 0 ? -149 : biased - 150;

    wide_integer integer_part;
    binary_fraction rest;
    if (e2 >= 0) {
        // significand < 2^24 and e2 <= 104: two limbs hold the shifted
        // significand, and the top one is the last when e2 >= 96.
        std::uint64_t shifted = significand << (e2 % 32);
        integer_part.limb[e2 / 32] = static_cast<std::uint32_t>(shifted);
        if (e2 / 32 < 3) integer_part.limb[e2 / 32 + 1] = static_cast<std::uint32_t>(shifted >> 32);
    } else {
        int s = -e2;
        integer_part.limb[0] = s < 64 ? static_cast<std::uint32_t>(significand >> s) : 0;
        rest.shift = s;
        rest.limb[0] = s < 64 ? significand & ((std::uint64_t{1} << s) - 1) : significand;
    }

    if (!integer_part.is_zero()) {
        char digits[40];
        int n = integer_digits(integer_part, digits);
        d.exponent = n - 1;
        for (int i = 0; i < n; ++i) {
            if (d.count < kept_digits) {
                d.digits[d.count++] = digits[i];
            } else if (digits[i] != 0) {
                d.more = true;
            }
        }
    } else {
        d.exponent = -1;
        while (true) {
            int digit = rest.next_digit();
            if (digit != 0) {
                d.digits[d.count++] = static_cast<char>(digit);
                break;
            }
            --d.exponent;
        }
    }
    while (d.count < kept_digits && !rest.is_zero()) {
        d.digits[d.count++] = static_cast<char>(rest.next_digit());
    }
    if (!rest.is_zero()) d.more = true;
    return d;
}

// The digit of the exact value at 10^position.
inline int digit_at(const exact_digits& d, int position) {
    int index = d.exponent - position;
    assert(index < kept_digits);
    if (index < 0 || index >= d.count) return 0;
    return d.digits[index];
}

// round(|x| / 10^last), ties to even, and whether it was an exact tie.
struct rounded {
    std::uint64_t value = 0;
    bool tie = false;
};

inline rounded round_at(const exact_digits& d, int last) {
    assert(last <= d.exponent && d.exponent - last + 1 < kept_digits);
    rounded r;
    for (int p = d.exponent; p >= last; --p) r.value = r.value * 10 + static_cast<unsigned>(digit_at(d, p));
    int next = digit_at(d, last - 1);
    bool tail = d.more;
    for (int i = d.exponent - last + 2; i < d.count; ++i) tail = tail || d.digits[i] != 0;
    r.tie = next == 5 && !tail;
    if (next > 5 || (next == 5 && (tail || r.value % 2 != 0))) ++r.value;
    return r;
}

// A text of at most 31 characters.
struct text {
    char chars[32] = {};
    std::size_t length = 0;
    void put(char c) { chars[length++] = c; }
    void put_unsigned(std::uint64_t v, int min_digits) {
        char reversed[20];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 || n < min_digits);
        while (n > 0) put(reversed[--n]);
    }
    // Trailing zeros after the point, then the point itself.
    void trim() {
        while (chars[length - 1] == '0') --length;
        if (chars[length - 1] == '.') --length;
    }
};

// What the reference made of one value.
enum class verdict {
    exact,          // the single rounding of the exact value
    extended_steps, // an exact half, carried out in hardware long double
    unchecked,      // an exact half, and no 80-bit long double here
};

// The Real rule's own steps in the hardware's 80-bit long double, for the
// exact halves. Requires a finite, non-zero x.
inline text extended_steps_text(float x) {
    text out;
#if LDBL_MANT_DIG == 64
    constexpr int p = 6;
    if (x < 0) out.put('-');
    long double a = std::fabs(static_cast<long double>(x));
    int binary;
    std::frexp(a, &binary); // a = f * 2^binary with 0.5 <= f < 1
    int e = 2466 * (binary - 1) / 8192;
    long double power = 1, base = 10;
    for (int n = e < 0 ? -e : e; n != 0;) {
        if (n % 2 != 0) {
            power = base * power;
            --n;
        } else {
            base = base * base;
            n /= 2;
        }
    }
    long double m = e > 0 ? a / power : e < 0 ? power * a : a;
    if (m < 1) {
        m = m * 10;
        --e;
    }
    if (m >= 10) {
        m = m / 10;
        ++e;
    }
    bool fixed = -4 <= e && e <= p;
    int r = fixed ? e + p : p;
    // The rounding constant is the double nearest to 0.5 * 10^-r, widened.
    const double halves[] = {5e-1, 5e-2, 5e-3, 5e-4, 5e-5, 5e-6, 5e-7, 5e-8, 5e-9, 5e-10, 5e-11,
                             5e-12, 5e-13, 5e-14, 5e-15, 5e-16, 5e-17, 5e-18, 5e-19, 5e-20, 5e-21};
    if (0 <= r && r <= 20) {
        m = m + static_cast<long double>(halves[r]);
        if (m >= 10) {
            m = m / 10;
            ++e;
        }
    }
    auto take = [&m] {
        int digit = static_cast<int>(m);
        m = (m - digit) * 10;
        return static_cast<char>('0' + digit);
    };
    if (fixed) {
        if (e >= 0) {
            for (int i = 0; i <= e; ++i) out.put(take());
        } else {
            out.put('0');
        }
        out.put('.');
        for (int i = 0; i < p; ++i) out.put(e <= -2 && i < -e - 1 ? '0' : take());
        out.trim();
    } else {
        out.put(take());
        out.put('.');
        for (int i = 0; i < p; ++i) out.put(take());
        out.trim();
        out.put('e');
        out.put(e < 0 ? '-' : '+');
        out.put_unsigned(static_cast<std::uint64_t>(e < 0 ? -e : e), 2);
    }
#else
    (void)x;
#endif
    return out;
}

struct reference {
    text expected;
    verdict how = verdict::exact;
};

// The text of a finite float as the Real rule writes it.
inline reference reference_text(float x) {
    reference ref;
    text& out = ref.expected;
    exact_digits d = exact_value(x);
    if (d.zero) {
        out.put('0');
        return ref;
    }

    rounded r;
    bool fixed = -4 <= d.exponent && d.exponent <= 6;
    int e = d.exponent;
    if (fixed) {
        // Six places after the point: round(|x| * 10^6).
        r = round_at(d, -6);
    } else {
        // Seven significant digits; a carry to 10^7 moves the exponent up.
        r = round_at(d, e - 6);
        if (r.value == 10000000) {
            r.value = 1000000;
            ++e;
        }
    }
    if (r.tie) {
        ref.how = LDBL_MANT_DIG == 64 ? verdict::extended_steps : verdict::unchecked;
        ref.expected = extended_steps_text(x);
        return ref;
    }

    if (d.negative) out.put('-');
    if (fixed) {
        out.put_unsigned(r.value / 1000000, 1);
        out.put('.');
        out.put_unsigned(r.value % 1000000, 6);
        out.trim();
    } else {
        out.put_unsigned(r.value / 1000000, 1);
        out.put('.');
        out.put_unsigned(r.value % 1000000, 6);
        out.trim();
        out.put('e');
        out.put(e < 0 ? '-' : '+');
        out.put_unsigned(static_cast<std::uint64_t>(e < 0 ? -e : e), 2);
    }
    return ref;
}

} // namespace slow_decimal
