// SPDX-License-Identifier: MIT
// The 128-bit integer steps under the extended type's arithmetic, shared
// with Real reading, which scales a 64-bit digit string in the same way.
// Plain integer work: nothing here knows the extended format.
#pragma once

#include <bit>
#include <cstdint>

namespace console_io {

__extension__ typedef unsigned __int128 uint128;

constexpr std::uint64_t high_half(uint128 x) { return static_cast<std::uint64_t>(x >> 64); }
constexpr std::uint64_t low_half(uint128 x) { return static_cast<std::uint64_t>(x); }

// The number of leading zero bits of x, 0 to 128, without a branch on
// which half holds the first one.
constexpr int countl_zero128(uint128 x) {
    int high = std::countl_zero(high_half(x));
    int low = std::countl_zero(low_half(x));
    return high == 64 ? 64 + low : high;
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
#else
    uint128 n = static_cast<uint128>(high) << 64 | low;
    std::uint64_t quotient = static_cast<std::uint64_t>(n / d);
    remainder = low - quotient * d; // the true remainder is below d, so 64 bits hold it
    return quotient;
#endif
}

// Shifts right by n bits, any n, folding every bit shifted out into the
// lowest bit, so that it still tells an exact result from an inexact one.
constexpr uint128 shift_right_jam(uint128 x, std::uint32_t n) {
    if (n == 0) return x;
    if (n >= 128) return x != 0 ? 1 : 0;
    return x >> n | ((x << (128 - n)) != 0 ? 1 : 0);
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
