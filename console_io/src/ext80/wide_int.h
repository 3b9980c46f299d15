// SPDX-License-Identifier: MIT
// The 128-bit integer steps under the extended type's arithmetic, shared
// with Real reading, which scales a 64-bit digit string in the same way.
// Plain integer work: nothing here knows the extended format.
//
// `uint128` is the compiler's own unsigned 128-bit type where it has one,
// and otherwise `uint128_pair`, two 64-bit halves with the same operators
// and the same wrap-around results, so that the code above is written once
// for both. The pair is always defined, so that every build can test it
// against the compiler's type.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

namespace console_io {

// An unsigned 128-bit integer as two 64-bit halves. Conversions and
// operators behave as those of an unsigned 128-bit integer type: a signed
// value converts modulo 2^128, results wrap, a shift count must lie in
// 0..127, and converting down keeps the low bits. There is no division
// operator; divide_128 is the one division the arithmetic needs.
class uint128_pair {
public:
    constexpr uint128_pair() = default;
    template <std::integral T>
    constexpr uint128_pair(T v) // implicit, as between integer types
        : high_(v < 0 ? ~std::uint64_t{0} : 0), low_(static_cast<std::uint64_t>(v)) {}

    static constexpr uint128_pair from_halves(std::uint64_t high, std::uint64_t low) {
        uint128_pair x;
        x.high_ = high;
        x.low_ = low;
        return x;
    }
    constexpr std::uint64_t high() const { return high_; }
    constexpr std::uint64_t low() const { return low_; }

    template <std::integral T>
    explicit constexpr operator T() const { return static_cast<T>(low_); }
    explicit constexpr operator bool() const { return (high_ | low_) != 0; }

    friend constexpr bool operator==(uint128_pair a, uint128_pair b) = default;
    friend constexpr std::strong_ordering operator<=>(uint128_pair a, uint128_pair b) {
        if (a.high_ != b.high_) return a.high_ <=> b.high_;
        return a.low_ <=> b.low_;
    }

    friend constexpr uint128_pair operator+(uint128_pair a, uint128_pair b) {
        std::uint64_t low = a.low_ + b.low_;
        return from_halves(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
    }
    friend constexpr uint128_pair operator-(uint128_pair a, uint128_pair b) {
        return from_halves(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
    }
    friend constexpr uint128_pair operator*(uint128_pair a, uint128_pair b) {
        // The products of the high halves with the other low half only
        // reach the high half; the high halves' own product is all above.
        uint128_pair p = multiply_64(a.low_, b.low_);
        p.high_ += a.high_ * b.low_ + a.low_ * b.high_;
        return p;
    }
    friend constexpr uint128_pair operator<<(uint128_pair x, int n) {
        if (n == 0) return x;
        if (n >= 64) return from_halves(x.low_ << (n - 64), 0);
        return from_halves(x.high_ << n | x.low_ >> (64 - n), x.low_ << n);
    }
    friend constexpr uint128_pair operator>>(uint128_pair x, int n) {
        if (n == 0) return x;
        if (n >= 64) return from_halves(0, x.high_ >> (n - 64));
        return from_halves(x.high_ >> n, x.low_ >> n | x.high_ << (64 - n));
    }
    friend constexpr uint128_pair operator|(uint128_pair a, uint128_pair b) {
        return from_halves(a.high_ | b.high_, a.low_ | b.low_);
    }
    friend constexpr uint128_pair operator&(uint128_pair a, uint128_pair b) {
        return from_halves(a.high_ & b.high_, a.low_ & b.low_);
    }
    friend constexpr uint128_pair operator^(uint128_pair a, uint128_pair b) {
        return from_halves(a.high_ ^ b.high_, a.low_ ^ b.low_);
    }
    friend constexpr uint128_pair operator~(uint128_pair x) { return from_halves(~x.high_, ~x.low_); }
    friend constexpr uint128_pair operator-(uint128_pair x) { return uint128_pair{} - x; }

    constexpr uint128_pair& operator+=(uint128_pair b) { return *this = *this + b; }
    constexpr uint128_pair& operator-=(uint128_pair b) { return *this = *this - b; }
    constexpr uint128_pair& operator*=(uint128_pair b) { return *this = *this * b; }
    constexpr uint128_pair& operator<<=(int n) { return *this = *this << n; }
    constexpr uint128_pair& operator>>=(int n) { return *this = *this >> n; }
    constexpr uint128_pair& operator|=(uint128_pair b) { return *this = *this | b; }
    constexpr uint128_pair& operator&=(uint128_pair b) { return *this = *this & b; }

private:
    // The full product of two 64-bit numbers from four 32 × 32-bit ones,
    // which every processor multiplies directly.
    static constexpr uint128_pair multiply_64(std::uint64_t a, std::uint64_t b) {
        constexpr std::uint64_t mask = 0xFFFFFFFFu;
        std::uint64_t a0 = a & mask;
        std::uint64_t a1 = a >> 32;
        std::uint64_t b0 = b & mask;
        std::uint64_t b1 = b >> 32;
        std::uint64_t p00 = a0 * b0;
        std::uint64_t p01 = a0 * b1;
        std::uint64_t p10 = a1 * b0;
        std::uint64_t p11 = a1 * b1;
        // Three numbers below 2^32 add up to less than 2^34: no carry is lost.
        std::uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
        return from_halves(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                           middle << 32 | (p00 & mask));
    }

    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 native_uint128;
inline constexpr bool has_native_uint128 = true;
#else
// Without a native type the pair stands in, so that code naming the native
// type still compiles; has_native_uint128 tells a test there is nothing to
// compare the pair with.
using native_uint128 = uint128_pair;
inline constexpr bool has_native_uint128 = false;
#endif

using uint128 = native_uint128;

// Either form of the 128-bit type, for the steps below that serve both.
template <class T>
concept wide_unsigned = std::same_as<T, native_uint128> || std::same_as<T, uint128_pair>;

template <wide_unsigned T>
constexpr std::uint64_t high_half(T x) { return static_cast<std::uint64_t>(x >> 64); }
template <wide_unsigned T>
constexpr std::uint64_t low_half(T x) { return static_cast<std::uint64_t>(x); }

// The number of leading zero bits of x, 0 to 128, without a branch on
// which half holds the first one.
template <wide_unsigned T>
constexpr int countl_zero128(T x) {
    int high = std::countl_zero(high_half(x));
    int low = std::countl_zero(low_half(x));
    return high == 64 ? 64 + low : high;
}

// Shifts right by n bits, any n, folding every bit shifted out into the
// lowest bit, so that it still tells an exact result from an inexact one.
template <wide_unsigned T>
constexpr T shift_right_jam(T x, std::uint32_t n) {
    if (n == 0) return x;
    if (n >= 128) return x != 0 ? 1 : 0;
    auto k = static_cast<int>(n);
    return x >> k | ((x << (128 - k)) != 0 ? 1 : 0);
}

// divide_128 in 64-bit arithmetic: two steps of long division in base
// 2^32 with a normalised divisor, each estimating a 32-bit quotient digit
// from the top digits and correcting it at most twice. Requires high < d.
constexpr std::uint64_t divide_128_by_halves(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                             std::uint64_t& remainder) {
    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    constexpr std::uint64_t mask = base - 1;
    // Step 1: shift divisor and dividend until the divisor's top bit is set;
    // the quotient stays the same and the remainder is shifted with them.
    int s = std::countl_zero(d);
    d <<= s;
    std::uint64_t d1 = d >> 32;
    std::uint64_t d0 = d & mask;
    std::uint64_t upper = s == 0 ? high : high << s | low >> (64 - s);
    low <<= s;

    // Step 2: one digit, upper:next / d, with upper < d so that it fits.
    // The estimate from the divisor's top digit is at most two too high;
    // the test against the next digit of the divisor catches nearly every
    // excess before the full product is formed.
    auto digit = [d, d1, d0](std::uint64_t upper, std::uint64_t next, std::uint64_t& rest) {
        std::uint64_t q = upper / d1;
        std::uint64_t r = upper - q * d1;
        while (q >= base || q * d0 > (r << 32 | next)) {
            --q;
            r += d1;
            if (r >= base) break;
        }
        rest = (upper << 32 | next) - q * d; // wraps to the true value, below d
        return q;
    };
    std::uint64_t rest = 0;
    std::uint64_t q1 = digit(upper, low >> 32, rest);
    std::uint64_t q0 = digit(rest, low & mask, rest);
    remainder = rest >> s;
    return q1 << 32 | q0;
}

// Divides the 128-bit number high:low by d, giving the quotient and the
// remainder; requires high < d, so that the quotient fits in 64 bits.
inline std::uint64_t divide_128(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                std::uint64_t& remainder) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The processor divides 128 by 64 bits in one instruction; the generic
    // 128-bit division of the compiler's runtime is several times slower.
    std::uint64_t quotient;
    __asm__("divq %[d]" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), [d] "rm"(d));
    return quotient;
#elif defined(__SIZEOF_INT128__)
    native_uint128 n = static_cast<native_uint128>(high) << 64 | low;
    std::uint64_t quotient = static_cast<std::uint64_t>(n / d);
    remainder = low - quotient * d; // the true remainder is below d, so 64 bits hold it
    return quotient;
#else
    return divide_128_by_halves(high, low, d, remainder);
#endif
}

// Half a unit in the last place, as it stands in the 64 bits below a
// significand.
inline constexpr std::uint64_t half_ulp = 0x8000000000000000u;

// 1 when rounding to nearest, ties to even, goes up, given the bits below
// the last place (`extra`, whose top bit is worth half a unit), else 0.
constexpr std::uint64_t round_increment(std::uint64_t sig, std::uint64_t extra) {
    // At an exact half, only an odd significand goes up. One comparison,
    // which compilers turn into a flag, not a branch: the outcome is a coin
    // toss that no predictor would guess.
    return extra > half_ulp - (sig & 1) ? 1 : 0;
}

} // namespace console_io
