// SPDX-License-Identifier: MIT
// The text of an Integer: decimal digits without leading zeros, a minus sign
// in front of a negative value, nothing in front of zero or a positive one.
// A program prints Integers through the output stream with <<, which
// formats them straight into its buffer with format_integer.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console_io {

// Room for "-2147483648", the longest 32-bit text.
inline constexpr std::size_t integer_text_size = 11;

namespace detail {

// "00" to "99": two digits per step halve the divisions.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of v at p; requires v < 100.
inline void put_two_digits(std::uint32_t v, char* p) noexcept {
    assert(v < 100);
    std::memcpy(p, digit_pairs + 2 * std::size_t{v}, 2);
}

constexpr std::size_t decimal_length(std::uint32_t m) {
    std::size_t length = 1;
    for (; m >= 100; m /= 100) length += 2;
    return m >= 10 ? length + 1 : length;
}

} // namespace detail

// Writes the text of value at text, which requires room for
// integer_text_size bytes, and returns its length. The 16-bit Integers of
// the programs are widened to 32 bits by sign extension first. Inline, since
// the output stream formats straight into its buffer with it.
inline std::size_t format_integer(std::int32_t value, char* text) noexcept {
    using detail::decimal_length;
    using detail::put_two_digits;
    // The magnitude of -2^31 does not fit a signed 32-bit value; in unsigned
    // arithmetic it is exact.
    auto magnitude = static_cast<std::uint32_t>(value);
    std::size_t length = 0;
    if (value < 0) {
        magnitude = 0u - magnitude;
        text[length++] = '-';
    }
    // One and two digits, the commonest, are settled by a branch each, so
    // that where the next text goes waits on no arithmetic.
    if (magnitude < 10) {
        text[length] = static_cast<char>('0' + magnitude);
        return length + 1;
    }
    if (magnitude < 100) {
        put_two_digits(magnitude, text + length);
        return length + 2;
    }
    // Digits come out lowest first, so they are written from the back of
    // their place, once its length is known.
    length += decimal_length(magnitude);
    char* p = text + length;
    for (; magnitude >= 100; magnitude /= 100) {
        p -= 2;
        put_two_digits(magnitude % 100, p);
    }
    if (magnitude >= 10) {
        put_two_digits(magnitude, p - 2);
    } else {
        p[-1] = static_cast<char>('0' + magnitude);
    }
    return length;
}

} // namespace console_io
