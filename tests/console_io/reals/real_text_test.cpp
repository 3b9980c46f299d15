// SPDX-License-Identifier: MIT
#include "reals/real_text.h"

#include "console_io/real_io.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

// Every allocation of the test program is counted, so that a test can show
// that printing a Real makes none.
namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    allocations.fetch_add(1);
    if (void* p = std::malloc(n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
// GCC takes the replacement pair for a mismatch of new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace console_io {
namespace {

using testing::fake_sink;

std::string text_of(float x) {
    char text[real_text_size];
    return std::string(text, format_real(x, text));
}

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(RealText, WorkedExamplesAndEdgeCases) {
    const struct {
        std::uint32_t bits;
        const char* text;
    } rows[] = {
        // Zero of either sign has no sign; negative values have no blank.
        {0x00000000, "0"},            // 0
        {0x80000000, "0"},            // -0
        {0x40E00000, "7"},            // 7
        {0x40200000, "2.5"},          // 2.5
        {0xBF000000, "-0.5"},         // -0.5
        {0x3EC00000, "0.375"},        // 0.375
        {0x3DCCCCCD, "0.1"},          // 0.1, held as 0.100000001490116119...
        {0x3E19999A, "0.15"},         // 0.15, held as 0.150000005960464477...
        {0x4283126F, "65.536003"},    // 65.536, held as 65.53600311279296875
        {0x42C7FFFF, "99.999992"},    // 99.99999, held as 99.99999237060546875
        {0x42C80000, "100"},          // 100: the integer part's zeros stay
        {0x4640E6B6, "12345.677734"}, // 12345.678, held as 12345.677734375
        {0x47F1205A, "123456.703125"},   // 123456.7, held as 123456.703125
        {0xC7F1205A, "-123456.703125"},  // -123456.7, the longest text
        {0x497423F8, "999999.5"},     // 999999.5
        {0x4996B43E, "1234567.75"},   // 1234567.8, held as 1234567.75
        {0x4B18967F, "9999999"},      // 9999999, the last fixed integer
        {0x4B189680, "1e+07"},        // 10000000
        {0x4B3C614E, "1.234568e+07"}, // 12345678: the estimate falls one short
        {0x4CEB79A3, "1.234568e+08"}, // 123456789, held as 123456792: one short
        {0x41400000, "12"},           // 12: one short, between 10 and 16
        {0x41200000, "10"},           // 10: one short, an exact power of ten
        {0x4B800000, "1.677722e+07"}, // 16777216 = 2^24
        {0x4CBEBC20, "1e+08"},        // 1e8
        {0x4CBEBC1F, "9.999999e+07"}, // 99999992, just below 1e8
        {0x4D8F0D18, "3e+08"},        // 3e8
        {0x3A83126F, "0.001"},        // 0.001, held as 0.001000000047497451...
        {0x390173F8, "0.000123"},     // 0.000123456, held as 0.000123456004075706...
        // The notation is chosen before rounding: 0.0001 typed in is held
        // just below 10^-4 and rounds up to it, but stays scientific.
        {0x38D1B717, "1e-04"},        // 0.0001, held as 0.0000999999974737875...
        {0x38D1B718, "0.0001"},       // the next value above it
        // Rounding that carries into a new leading digit.
        {0x3F7FFFFE, "1"},            // 0.9999999, held as 0.99999988079071044921875
        {0x3FFFFFFF, "2"},            // 1.9999999, held as 1.99999988079071044921875
        {0x3727C5AC, "1e-05"},        // 1e-5, held as 0.00000999999974737875...
        {0x374E5C19, "1.23e-05"},     // 0.0000123
        {0xB74E5C19, "-1.23e-05"},    // -0.0000123
        // Denormals, the smallest normal and the largest finite values.
        {0x000116C2, "9.999946e-41"}, // 1e-40, a denormal
        {0x00000001, "1.401298e-45"}, // 1e-45, the smallest denormal
        {0x007FFFFF, "1.175494e-38"}, // the largest denormal
        {0x00800000, "1.175494e-38"}, // the smallest normal value
        {0x7F7D87D7, "3.37e+38"},     // 3.37e38, lowval's starting value
        {0x7F7FFFFF, "3.402823e+38"}, // 3.4028235e38, the largest finite value
        {0xFF7FFFFF, "-3.402823e+38"}, // -3.4028235e38
        // Exact halves go wherever the extended-precision steps take them.
        {0x3F810000, "1.007812"},     // 1.0078125
        {0x3C000000, "0.007813"},     // 0.0078125
        {0x47C0E6B7, "98765.429687"}, // 98765.43, held as 98765.4296875
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text_of(from_bits(row.bits)), row.text) << std::hex << "bits 0x" << row.bits;
    }
}

TEST(RealText, AllocatesNothing) {
    const float values[] = {0.1f, -123456.7f, 1e-45f, 3.4028235e38f, 1.0078125f, 0.0f};
    char text[real_text_size];
    long before = allocations.load();
    for (float v : values) format_real(v, text);
    EXPECT_EQ(allocations.load(), before);
}

// The text is written with whole words past its end, never past
// real_text_size bytes: the longest texts of each shape, and the carries.
TEST(RealText, WritesWithinItsRoom) {
    const std::uint32_t rows[] = {
        0xC7F1205A, // -123456.703125, the longest text
        0xCB18967F, // -9999999, the longest integer part
        0xB74E5C19, // -1.23e-05
        0xBF7FFFFE, // -0.9999999, which rounds to -1
        0x80000001, // the smallest denormal, negative
        0xFF7FFFFF, // the largest finite value, negative
        0xC3000200, // -128.0078125, an exact half
    };
    for (std::uint32_t bits : rows) {
        char text[real_text_size + 8];
        std::memset(text, '#', sizeof text);
        std::size_t n = format_real(from_bits(bits), text);
        EXPECT_EQ(std::string(text + real_text_size, 8), "########") << std::hex << bits;
        EXPECT_LE(n, std::size_t{14}) << std::hex << bits;
    }
}

// The struct between the decoders and the text shows what the text alone
// cannot: the exponent after rounding and that the notation was fixed
// before it. Both decoders give the same struct.
TEST(RealDecimal, RoundingCarriesIntoTheExponentButNotTheNotation) {
    const struct {
        std::uint32_t bits;
        real_decimal decoded;
    } rows[] = {
        {0x3F7FFFFE, {false, false, 0, 1000000}},   // 0.9999999, rounds to 1
        {0x38D1B717, {false, true, -4, 1000000}},   // 0.0001, below 10^-4
        {0x390173F8, {false, false, -4, 123}},      // 0.000123456
        {0xB74E5C19, {true, true, -5, 1230000}},    // -0.0000123
        {0x4B7FFFFE, {false, true, 7, 1677721}},    // 16777214
        {0x4E6E6B28, {false, true, 9, 1000000}},    // 999999968, rounds to 1e+09
        {0x7F7FFFFF, {false, true, 38, 3402823}},   // the largest finite value
        {0x00000001, {false, true, -45, 1401298}},  // the smallest denormal
        {0x4B189680, {false, true, 7, 1000000}},    // 10^7
        {0x4B18967F, {false, false, 6, 9999999000000}}, // 9999999
    };
    for (const auto& row : rows) {
        float x = from_bits(row.bits);
        EXPECT_EQ(decode_real_extended(x), row.decoded) << std::hex << "bits 0x" << row.bits;
        real_decimal fast;
        ASSERT_TRUE(decode_real_fast(x, fast)) << std::hex << "bits 0x" << row.bits;
        EXPECT_EQ(fast, row.decoded) << std::hex << "bits 0x" << row.bits;
    }
}

// At an exact half the fast decoder gives up and leaves its struct alone;
// the text comes from the extended decoder, which rounds each of these its
// own way.
TEST(RealDecimal, ExactHalvesAreLeftToTheExtendedDecoder) {
    const struct {
        std::uint32_t bits;
        const char* text;
    } rows[] = {
        {0x3F810000, "1.007812"},      // 1.0078125, fixed, down
        {0x3C000000, "0.007813"},      // 0.0078125, fixed, up
        {0x47C0E6B7, "98765.429687"},  // 98765.4296875
        {0xC3000200, "-128.007813"},   // -128.0078125, up
        {0x4B189685, "1e+07"},         // 10000005, scientific, down
        {0x4B7FFFFF, "1.677721e+07"},  // 16777215, down to an odd digit
    };
    for (const auto& row : rows) {
        float x = from_bits(row.bits);
        real_decimal untouched{true, true, 99, 42};
        EXPECT_FALSE(decode_real_fast(x, untouched)) << std::hex << "bits 0x" << row.bits;
        EXPECT_EQ(untouched, (real_decimal{true, true, 99, 42}));
        EXPECT_EQ(text_of(x), row.text) << std::hex << "bits 0x" << row.bits;
    }
}

// The double nearest to 1 / (2 * 10^i) = 2^-(i + 1) / 5^i, recomputed
// with integers: 2^m / 5^i by long division, one bit at a time, until the
// quotient q has 53 bits, then rounded by the remainder r, with
// 2^m = q * 5^i + r. For i <= 20, 5^i is below 2^47, so 2r fits.
double nearest_double_to_half_power(int i) {
    std::uint64_t five = 1;
    for (int j = 0; j < i; ++j) five *= 5;
    std::uint64_t q = five == 1 ? 1 : 0;
    std::uint64_t r = five == 1 ? 0 : 1;
    int m = 0;
    while (q < (std::uint64_t{1} << 52)) {
        r *= 2;
        q = 2 * q + (r >= five ? 1 : 0);
        if (r >= five) r -= five;
        ++m;
    }
    if (2 * r > five || (2 * r == five && q % 2 != 0)) ++q;
    return std::ldexp(static_cast<double>(q), -(m + i + 1)); // q <= 2^53, so exact
}

TEST(RoundingTable, EachEntryIsTheDoubleNearestToHalfAPowerOfTen) {
    for (int i = 0; i < rounding_half_count; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(rounding_halves[i]),
                  std::bit_cast<std::uint64_t>(nearest_double_to_half_power(i)))
            << "H[" << i << "]";
    }
    EXPECT_EQ(rounding_halves[0], 0.5);
    // H[6] lies just below 5e-7, which is why 1.0078125 does not round up.
    // The fused multiply-add forms H[6] * 2000000 - 1 exactly before its one
    // rounding, so its sign holds wherever long double is no wider than double.
    EXPECT_LT(std::fma(rounding_halves[6], 2000000.0, -1.0), 0.0);
}

TEST(RealInsertion, IsOneInsertionInTheBufferedStream) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    out << "Result " << 2.5f << '\n' << -1.23e-05f << "\n";
    EXPECT_TRUE(sink.writes.empty());
    out.flush();
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"Result 2.5\n-1.23e-05\n"}));
}

// With less room left in the buffer than the writer needs, the text goes
// through a local buffer and still lands whole, after the bytes before it.
TEST(RealInsertion, NearTheBufferEndIsTheSameText) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    std::string filler(500, 'x');
    out << filler.c_str() << from_bits(0xC7F1205A) << ' ' << 2.5f;
    out.flush();
    std::string all;
    for (const std::string& w : sink.writes) all += w;
    EXPECT_EQ(all, filler + "-123456.703125 2.5");
}

TEST(RealInsertion, UnitBufferingWritesEachRealAtOnceInOnePiece) {
    fake_sink sink;
    sink.char_device = true;
    out_stream out(sink, line_end::lf);
    out << 3.37e38f << ' ' << from_bits(0x47F1205A);
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"3.37e+38", " ", "123456.703125"}));
}

TEST(RealInsertionDeathTest, InfinityOrNanEndsWithTheDomainReport) {
    const float values[] = {
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        from_bits(0x7F800001), // a signalling NaN
    };
    for (float v : values) {
        EXPECT_EXIT(
            {
                fake_sink sink;
                out_stream out(sink, line_end::lf);
                out << v;
            },
            ::testing::ExitedWithCode(3),
            "^Floating point error: Domain\\.\nAbnormal program termination\n$")
            << std::hex << std::bit_cast<std::uint32_t>(v);
    }
}

} // namespace
} // namespace console_io
