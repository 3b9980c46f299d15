// SPDX-License-Identifier: MIT
// Powers of ten, in the software extended type and in integers: 10^n by
// repeated squaring, the table of those that Real reading scales its digit
// strings by, and the powers of ten and five that 64 bits hold. Real
// reading scales by them (real_value.h), and Real printing takes the same
// powers of ten to find a value's mantissa.
#pragma once

#include "ext80/ext80.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace console_io {

// The powers of ten up to 10^27 are exact in the extended format.
inline constexpr int small_exponent_limit = 27;
// The largest power of ten in the table.
inline constexpr int tabled_power_limit = 64;

// 10^n by repeated squaring in extended precision, each product rounded to
// nearest, ties to even; any n. The values read and the text printed rest
// on these very roundings, so the order of the products is fixed. Raises
// what the products raise: inexact from 10^28 on, overflow (and an
// infinity) from 10^4933 on.
ext80 power_of_ten(std::uint64_t n, fp_status& status);

// power_of_ten(n) from a table, for 0 <= n <= 64: the exponents at which a
// digit string of 64 bits can still give a single-precision value other
// than zero or the clamped largest one.
ext80 tabled_power_of_ten(int n);

// 10^n for 0 <= n <= 19, every power of ten that 64 bits hold: for digit
// strings folded in integers, and the digits of a printed Real. Each file
// has its own copy (not an inline variable): mingw's linker warns of an
// inline variable's shared copy in a link-time optimised object that it
// finds no symbol for its section.
constexpr auto powers_of_ten_64 = []() {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t n = 1; n < p.size(); ++n) p[n] = p[n - 1] * 10;
    return p;
}();

// 5^k for 0 <= k <= 27, the powers of five below 2^63. 10^k = 5^k × 2^k, so
// these are the significands of the powers of ten that the extended format
// holds exactly: 10^27 needs the 63 bits of 5^27, 10^28 would need 65. Real
// reading multiplies and divides a 64-bit digit string by them.
inline constexpr auto powers_of_five = []() {
    std::array<std::uint64_t, small_exponent_limit + 1> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
    return p;
}();
static_assert(powers_of_five[small_exponent_limit] < (std::uint64_t{1} << 63));

} // namespace console_io
