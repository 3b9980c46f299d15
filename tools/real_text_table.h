// SPDX-License-Identifier: MIT
// What each entry of the printing table stands for, worked out with exact
// integer arithmetic: the generator (make_real_text_table) prints the table
// from it, and the test suite checks the table in the library against it.
//
// For the binade [2^c, 2^(c+1)) of the floats' magnitudes:
// - its decimal exponent E, the largest with 10^E <= 2^c, and, when the
//   next power of ten lies inside the binade, the bit pattern of the
//   smallest float at or above it; at and above that pattern the exponent
//   is E + 1;
// - for each side, the power of ten that brings the last place written to
//   the units, 10^6 in fixed notation (-4 <= E <= 6) and 10^(6 - E) in
//   scientific notation, as a multiplier P and a shift t: with 10^q = P * 2^k
//   to the nearest P from 2^63 up, below 2^64, the units are the high word
//   of m * P, m the significand with its leading one at bit 63, shifted
//   right by s = -(c + 1 + k); t is s - real_unit_bit, by which the
//   significand moves down first, so that the units start at bit
//   real_unit_bit of the high word in every binade.
#pragma once

#include "ext80/single.h"
#include "reals/real_text.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace real_text_table {

// A natural number of any size in 32-bit limbs, the least significant
// first, with no zero limb at the top.
class natural {
public:
    natural(std::uint64_t v = 0) {
        for (; v != 0; v >>= 32) limb_.push_back(static_cast<std::uint32_t>(v));
    }

    static natural power_of_ten(int n) {
        natural p(1);
        for (int i = 0; i < n; ++i) p.multiply(10);
        return p;
    }

    void multiply(std::uint32_t f) {
        std::uint64_t carry = 0;
        for (auto& l : limb_) {
            std::uint64_t t = std::uint64_t{l} * f + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limb_.push_back(static_cast<std::uint32_t>(carry));
    }

    natural shifted_left(int n) const {
        assert(n >= 0);
        natural r;
        r.limb_.assign(static_cast<std::size_t>(n / 32), 0);
        std::uint32_t carry = 0;
        int bits = n % 32;
        for (std::uint32_t l : limb_) {
            r.limb_.push_back(bits == 0 ? l : l << bits | carry);
            carry = bits == 0 ? 0 : l >> (32 - bits);
        }
        if (carry != 0) r.limb_.push_back(carry);
        r.trim();
        return r;
    }

    int bit_length() const {
        if (limb_.empty()) return 0;
        int top = 32;
        while ((limb_.back() >> (top - 1)) == 0) --top;
        return static_cast<int>(32 * (limb_.size() - 1)) + top;
    }

    bool bit(int i) const {
        auto index = static_cast<std::size_t>(i / 32);
        return index < limb_.size() && (limb_[index] >> (i % 32) & 1) != 0;
    }

    bool is_zero() const { return limb_.empty(); }

    // Sets the lowest bit; requires it to be clear.
    void set_lowest_bit() {
        if (limb_.empty()) limb_.push_back(0);
        limb_[0] |= 1;
    }

    friend int compare(const natural& a, const natural& b) {
        if (a.limb_.size() != b.limb_.size()) return a.limb_.size() < b.limb_.size() ? -1 : 1;
        for (std::size_t i = a.limb_.size(); i-- > 0;) {
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
        }
        return 0;
    }

    // Requires b <= *this.
    void subtract(const natural& b) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limb_.size(); ++i) {
            std::int64_t t =
                std::int64_t{limb_[i]} - borrow - (i < b.limb_.size() ? b.limb_[i] : 0);
            borrow = t < 0 ? 1 : 0;
            limb_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        assert(borrow == 0);
        trim();
    }

    // Requires *this < 2^64.
    std::uint64_t to_u64() const {
        assert(limb_.size() <= 2);
        std::uint64_t v = 0;
        for (std::size_t i = limb_.size(); i-- > 0;) v = v << 32 | limb_[i];
        return v;
    }

private:
    void trim() {
        while (!limb_.empty() && limb_.back() == 0) limb_.pop_back();
    }

    std::vector<std::uint32_t> limb_;
};

// 10^j * 2^t as a fraction of two naturals.
struct fraction {
    natural num, den;
};

inline fraction ten_to_times_two_to(int j, int t) {
    natural num = natural::power_of_ten(j > 0 ? j : 0).shifted_left(t > 0 ? t : 0);
    natural den = natural::power_of_ten(j < 0 ? -j : 0).shifted_left(t < 0 ? -t : 0);
    return {num, den};
}

// floor(f) below 2^64, and whether a remainder is left, and whether it is
// at least half the denominator; by long division, one bit at a time.
struct quotient {
    std::uint64_t q;
    bool inexact;
    bool half_or_more;
};

inline quotient divide(const fraction& f) {
    natural r;
    std::uint64_t q = 0;
    for (int i = f.num.bit_length() - 1; i >= 0; --i) {
        r = r.shifted_left(1);
        if (f.num.bit(i)) r.set_lowest_bit();
        assert((q >> 63) == 0 && "the quotient fits in 64 bits");
        q <<= 1;
        if (compare(r, f.den) >= 0) {
            r.subtract(f.den);
            q |= 1;
        }
    }
    return {q, !r.is_zero(), compare(r.shifted_left(1), f.den) >= 0};
}

// Whether 10^j <= 2^c.
inline bool power_of_ten_at_most_power_of_two(int j, int c) {
    fraction f = ten_to_times_two_to(j, -c);
    return compare(f.num, f.den) <= 0;
}

// The largest E with 10^E <= 2^c.
inline int decimal_exponent_of_power_of_two(int c) {
    int e = c * 3 / 10 - 2; // below c * log10(2) for every c a float has
    while (power_of_ten_at_most_power_of_two(e + 1, c)) ++e;
    return e;
}

// 10^q = multiplier * 2^k, the multiplier from 2^63 up, below 2^64,
// rounded to nearest.
struct scaled_power {
    std::uint64_t multiplier;
    int k;
};

inline scaled_power power_of_ten_as_multiplier(int q) {
    fraction ten = ten_to_times_two_to(q, 0);
    // 10^q / 2^k then lies between 2^62 and 2^64; one step down if below 2^63.
    int k = ten.num.bit_length() - ten.den.bit_length() - 63;
    for (;; --k) {
        quotient d = divide(ten_to_times_two_to(q, -k));
        if ((d.q >> 63) == 0) continue;
        std::uint64_t p = d.q + (d.half_or_more ? 1 : 0);
        if (p == 0) return {std::uint64_t{1} << 63, k + 1}; // rounded up to 2^64
        return {p, k};
    }
}

inline constexpr int lowest_binade = -149;
inline constexpr int highest_binade = 127;

// The entry for the binade [2^c, 2^(c+1)).
inline console_io::real_binade binade_entry(int c) {
    assert(lowest_binade <= c && c <= highest_binade);
    console_io::real_binade b{};
    int e = decimal_exponent_of_power_of_two(c);

    // The smallest float at or above 10^(e + 1), if the binade holds one:
    // its significand s counts units of the binade's last place, 2^u.
    int u = c - 23 > -149 ? c - 23 : -149;
    quotient s = divide(ten_to_times_two_to(e + 1, -u));
    std::uint64_t sig = s.q + (s.inexact ? 1 : 0);
    std::uint64_t end = std::uint64_t{1} << (c + 1 - u); // 2^(c+1) in those units
    b.threshold = console_io::single::infinity;          // above every finite value
    if (sig < end) {
        // A denormal's pattern is its significand; a normal one's carries
        // the exponent field in place of the integer bit.
        b.threshold = c < -126 ? static_cast<std::uint32_t>(sig)
                               : (static_cast<std::uint32_t>(c + 126) << 23) +
                                     static_cast<std::uint32_t>(sig);
    }

    for (int side = 0; side < 2; ++side) {
        int exponent = e + (side == 1 && sig < end ? 1 : 0);
        bool fixed = -4 <= exponent && exponent <= console_io::real_precision;
        scaled_power p =
            power_of_ten_as_multiplier(console_io::real_precision - (fixed ? 0 : exponent));
        int s = -(c + 1 + p.k);
        int t = s - console_io::real_unit_bit;
        // The significand has 24 bits, so a shift of up to 40 loses none.
        assert(0 <= t && t <= 40);
        b.multiplier[side] = p.multiplier;
        b.exponent[side] = static_cast<std::int8_t>(exponent);
        b.shift[side] = static_cast<std::uint8_t>(t);
    }
    return b;
}

} // namespace real_text_table
