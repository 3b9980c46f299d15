// SPDX-License-Identifier: MIT
// Checks the 128-bit type made of two 64-bit halves against the compiler's
// own 128-bit type, operation by operation, where the compiler has one,
// and the division by halves everywhere by its defining property.
#include "ext80/wide_int.h"

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace console_io {
namespace {

using pair = uint128_pair;
using native = native_uint128;

struct operand {
    std::uint64_t high;
    std::uint64_t low;
};

std::string hex(operand x) {
    char s[40];
    std::snprintf(s, sizeof s, "%016" PRIx64 "_%016" PRIx64, x.high, x.low);
    return s;
}

pair as_pair(operand x) { return pair::from_halves(x.high, x.low); }
native as_native(operand x) { return static_cast<native>(x.high) << 64 | x.low; }
template <wide_unsigned T>
operand halves(T x) {
    return {high_half(x), low_half(x)};
}

// The 32-bit digits where carries, borrows and the halves' borders go
// wrong first.
constexpr std::array<std::uint32_t, 5> edge_digits = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};

// Every number of four such digits.
std::vector<operand> edge_operands() {
    std::vector<operand> out;
    for (std::uint32_t d3 : edge_digits)
        for (std::uint32_t d2 : edge_digits)
            for (std::uint32_t d1 : edge_digits)
                for (std::uint32_t d0 : edge_digits)
                    out.push_back({std::uint64_t{d3} << 32 | d2, std::uint64_t{d1} << 32 | d0});
    return out;
}

// Random numbers of every width, so that short operands meet long ones.
std::vector<operand> random_operands(std::size_t count) {
    std::mt19937_64 random(20261221);
    std::vector<operand> out;
    for (std::size_t i = 0; i < count; ++i) {
        operand x{random(), random()};
        auto width = static_cast<int>(random() % 129);
        if (width <= 64) {
            x.high = 0;
            x.low = width == 0 ? 0 : x.low >> (64 - width);
        } else if (width < 128) {
            x.high >>= 128 - width;
        }
        out.push_back(x);
    }
    return out;
}

// Compares what both types make of one or two operands, and stops
// reporting after the first few differences.
class comparison {
public:
    void unary(operand a) {
        pair p = as_pair(a);
        native n = as_native(a);
        same("~", a, a, ~p, ~n);
        same("-", a, a, -p, -n);
        same("countl_zero", a, a, countl_zero128(p), countl_zero128(n));
        same("bool", a, a, static_cast<bool>(p), static_cast<bool>(n));
        same("to uint32", a, a, static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(n));
        for (int k = 0; k < 128; ++k) {
            operand count{0, static_cast<std::uint64_t>(k)};
            same("<<", a, count, p << k, n << k);
            same(">>", a, count, p >> k, n >> k);
        }
        for (std::uint32_t k = 0; k <= 130; ++k) {
            same("shift_right_jam", a, {0, k}, shift_right_jam(p, k), shift_right_jam(n, k));
        }
    }

    void binary(operand a, operand b) {
        pair p = as_pair(a), q = as_pair(b);
        native m = as_native(a), n = as_native(b);
        same("+", a, b, p + q, m + n);
        same("-", a, b, p - q, m - n);
        same("*", a, b, p * q, m * n);
        same("|", a, b, p | q, m | n);
        same("&", a, b, p & q, m & n);
        same("^", a, b, p ^ q, m ^ n);
        same("<", a, b, p < q, m < n);
        same("<=", a, b, p <= q, m <= n);
        same("==", a, b, p == q, m == n);
        // The 64 × 64-bit product, as the arithmetic forms it.
        same("wide *", a, b, static_cast<pair>(a.low) * b.high, static_cast<native>(a.low) * b.high);
    }

    int mismatches() const { return mismatches_; }

private:
    template <class T>
    static std::string text(T v) {
        if constexpr (wide_unsigned<T>) {
            return hex(halves(v));
        } else {
            return std::to_string(v);
        }
    }

    template <class P, class N>
    void same(const char* op, operand a, operand b, P from_pair, N from_native) {
        bool equal = false;
        if constexpr (wide_unsigned<P>) {
            equal = high_half(from_pair) == high_half(from_native) &&
                    low_half(from_pair) == low_half(from_native);
        } else {
            equal = from_pair == from_native;
        }
        if (!equal && ++mismatches_ <= 10) {
            ADD_FAILURE() << op << " of " << hex(a) << " and " << hex(b) << ": pair gives "
                          << text(from_pair) << ", native " << text(from_native);
        }
    }

    int mismatches_ = 0;
};

TEST(WideInt, PairAgreesWithTheNativeTypeOnEdgeOperands) {
    if (!has_native_uint128) GTEST_SKIP() << "no native 128-bit type to compare with";
    comparison c;
    std::vector<operand> edges = edge_operands();
    for (operand a : edges) {
        c.unary(a);
        for (operand b : edges) c.binary(a, b);
    }
    EXPECT_EQ(c.mismatches(), 0);
}

TEST(WideInt, PairAgreesWithTheNativeTypeOnARandomSample) {
    if (!has_native_uint128) GTEST_SKIP() << "no native 128-bit type to compare with";
    comparison c;
    std::vector<operand> sample = random_operands(20000);
    for (std::size_t i = 0; i + 1 < sample.size(); ++i) {
        if (i % 16 == 0) c.unary(sample[i]);
        c.binary(sample[i], sample[i + 1]);
    }
    EXPECT_EQ(c.mismatches(), 0);
}

TEST(WideInt, PairConvertsIntegersAsTheNativeTypeDoes) {
    struct row {
        pair from;
        operand expected;
    };
    const row rows[] = {
        {pair(-1), {~std::uint64_t{0}, ~std::uint64_t{0}}},                // modulo 2^128
        {pair(INT64_MIN), {~std::uint64_t{0}, std::uint64_t{1} << 63}},   // sign-extended
        {pair(std::uint64_t{1} << 63), {0, std::uint64_t{1} << 63}},     // not sign-extended
        {pair(static_cast<unsigned char>(200)), {0, 200}},
    };
    for (const row& r : rows) EXPECT_EQ(hex(halves(r.from)), hex(r.expected));
    if (has_native_uint128) {
        EXPECT_EQ(hex(halves(pair(-1))), hex(halves(static_cast<native>(-1))));
        EXPECT_EQ(hex(halves(pair(INT64_MIN))), hex(halves(static_cast<native>(INT64_MIN))));
    }
    // Constant expressions use it too: the powers of five that Real text
    // keeps in a table built at compile time.
    constexpr pair five_to_51 = [] {
        pair p = 1;
        for (int k = 0; k < 51; ++k) p *= 5;
        return p;
    }();
    static_assert(five_to_51.high() == 0x00558749DB77F700u && five_to_51.low() == 0x29C77506823D22BDu);
}

// The quotient and remainder are the only q, r with q * d + r = n and
// r < d; checked with the pair's own multiply and add, which the tests
// above hold to the native type's.
class division {
public:
    void check(std::uint64_t high, std::uint64_t low, std::uint64_t d) {
        if (high >= d) return;
        std::uint64_t r = 0;
        std::uint64_t q = divide_128_by_halves(high, low, d, r);
        pair rebuilt = static_cast<pair>(q) * d + r;
        bool right = r < d && rebuilt == pair::from_halves(high, low);
        std::uint64_t r_machine = 0;
        right = right && divide_128(high, low, d, r_machine) == q && r_machine == r;
        if (!right && ++mismatches_ <= 10) {
            ADD_FAILURE() << hex({high, low}) << " / " << hex({0, d}) << ": quotient " << q
                          << ", remainder " << r;
        }
    }
    int mismatches() const { return mismatches_; }

private:
    int mismatches_ = 0;
};

TEST(WideInt, DivisionByHalvesGivesTheQuotientAndRemainder) {
    division c;
    // Divisors of two edge digits, and dividends of four with the top half
    // below the divisor: among them the cases where an estimated digit is
    // two too high, and where the remainder needs the full 64 bits.
    std::vector<std::uint64_t> wides;
    for (std::uint32_t d1 : edge_digits)
        for (std::uint32_t d0 : edge_digits) wides.push_back(std::uint64_t{d1} << 32 | d0);
    for (std::uint64_t d : wides) {
        if (d == 0) continue;
        for (std::uint64_t high : wides) {
            for (std::uint64_t low : wides) {
                c.check(high, low, d);
                c.check(d - 1, low, d);
                c.check(high % d, low, d);
            }
        }
    }
    std::vector<operand> sample = random_operands(20000);
    for (std::size_t i = 0; i + 1 < sample.size(); ++i) {
        std::uint64_t d = sample[i + 1].low | 1; // never 0
        c.check(sample[i].high % d, sample[i].low, d);
        c.check(sample[i].low % d, sample[i].high, d);
    }
    EXPECT_EQ(c.mismatches(), 0);
}

} // namespace
} // namespace console_io
