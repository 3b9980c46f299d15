// SPDX-License-Identifier: MIT
// Runs of decimal digits measured and converted eight characters at a time:
// the characters are loaded as one 64-bit word, the first in the lowest byte
// (as a little-endian machine loads them), so that a run of digits costs no
// branch per digit. Constant expressions, so that their tests can check
// them at compile time too.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

namespace console_io {

// 0x01 in every byte of a word.
inline constexpr std::uint64_t byte_ones = 0x0101010101010101u;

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

} // namespace console_io
