// SPDX-License-Identifier: MIT
// A deterministic sample of the exhaustive sweeps (tools/exhaustive_real_text):
// the same comparisons, of the text against the slow reference and of the
// fast decoder against the extended one, on about a million values chosen
// where the text changes shape, so that it runs in seconds.
#include "reals/real_text.h"
#include "slow_decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace console_io {
namespace {

constexpr std::uint32_t sign_bit = 0x80000000u;
constexpr std::uint32_t largest_finite = 0x7F7FFFFFu;

// The magnitudes within 64 patterns of a given one, both signs.
void add_neighbourhood(std::vector<std::uint32_t>& out, std::uint32_t centre) {
    std::int64_t low = std::max<std::int64_t>(0, std::int64_t{centre} - 64);
    std::int64_t high = std::min<std::int64_t>(largest_finite, std::int64_t{centre} + 64);
    for (std::int64_t b = low; b <= high; ++b) {
        out.push_back(static_cast<std::uint32_t>(b));
        out.push_back(static_cast<std::uint32_t>(b) | sign_bit);
    }
}

// Every 4099th bit pattern, then the neighbourhoods of every power of two
// (2^24, the last place where floats are spaced 1, among them) and of every
// power of ten in float range (10^-4 and 10^7, the notation boundaries,
// among them). Non-finite patterns are dropped.
std::vector<std::uint32_t> sample_patterns() {
    std::vector<std::uint32_t> out;
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 4099) out.push_back(static_cast<std::uint32_t>(b));
    for (int e = -149; e <= 127; ++e) {
        add_neighbourhood(out, std::bit_cast<std::uint32_t>(std::ldexp(1.0f, e)));
    }
    for (int k = -45; k <= 38; ++k) {
        char power[8];
        std::snprintf(power, sizeof power, "1e%d", k);
        add_neighbourhood(out, std::bit_cast<std::uint32_t>(std::strtof(power, nullptr)));
    }
    std::erase_if(out, [](std::uint32_t b) { return !std::isfinite(std::bit_cast<float>(b)); });
    return out;
}

std::string hex(std::uint32_t bits) {
    char s[11];
    std::snprintf(s, sizeof s, "0x%08x", bits);
    return s;
}

std::string hex64(std::uint64_t v) {
    char s[19];
    std::snprintf(s, sizeof s, "0x%016llx", static_cast<unsigned long long>(v));
    return s;
}

constexpr std::uint64_t recorded_digest = 0x0921a61bb723c779u;

TEST(RealTextSample, AgreesWithTheSlowReference) {
    int mismatches = 0, unchecked = 0;
    for (std::uint32_t bits : sample_patterns()) {
        float x = std::bit_cast<float>(bits);
        slow_decimal::reference ref = slow_decimal::reference_text(x);
        if (ref.how == slow_decimal::verdict::unchecked) {
            ++unchecked;
            continue;
        }
        char text[real_text_size];
        std::string got(text, format_real(x, text));
        std::string expected(ref.expected.chars, ref.expected.length);
        if (got != expected && ++mismatches <= 10) {
            ADD_FAILURE() << hex(bits) << ": expected " << expected << ", got " << got;
        }
    }
    EXPECT_EQ(mismatches, 0);
    if (unchecked != 0) std::printf("%d exact halves unchecked: no 80-bit long double\n", unchecked);
}

// The fast decoder gives what the extended one gives wherever it answers,
// and leaves to it exactly the values the slow reference finds to be exact
// halves.
TEST(RealTextSample, FastDecoderAgreesWithTheExtendedOne) {
    int mismatches = 0, halves = 0;
    for (std::uint32_t bits : sample_patterns()) {
        float x = std::bit_cast<float>(bits);
        if (x == 0) continue;
        real_decimal fast;
        bool answered = decode_real_fast(x, fast);
        bool half = slow_decimal::reference_text(x).how != slow_decimal::verdict::exact;
        halves += half ? 1 : 0;
        if ((answered == half || (answered && fast != decode_real_extended(x))) && ++mismatches <= 10) {
            ADD_FAILURE() << hex(bits) << (answered ? ": the decoders differ" : ": left over");
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(halves, 0) << "the sample holds exact halves";
}

// The exact halves that fixed notation meets below 1024, as bit patterns:
// the odd multiples of 1/128, which go whichever way the extended steps take
// them and so are where another platform's arithmetic could show.
std::vector<std::uint32_t> exact_half_patterns() {
    std::vector<std::uint32_t> out;
    for (std::uint32_t k = 1; k < 1024 * 128; k += 2) {
        out.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(k) / 128.0f));
    }
    return out;
}

// A digest of every text the sample and the exact halves give, recorded on
// x86-64, where the reference checks each of them: any other platform must
// print the very same bytes, the exact halves included, which its own
// reference cannot check without an 80-bit long double.
TEST(RealTextSample, PrintsTheSameBytesOnEveryPlatform) {
    std::uint64_t digest = 0xcbf29ce484222325u; // FNV-1a, 64 bits
    auto add = [&digest](const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            digest = (digest ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3u;
        }
    };
    std::vector<std::uint32_t> patterns = sample_patterns();
    std::vector<std::uint32_t> halves = exact_half_patterns();
    patterns.insert(patterns.end(), halves.begin(), halves.end());
    for (std::uint32_t bits : patterns) {
        char text[real_text_size];
        add(text, format_real(std::bit_cast<float>(bits), text));
        add("\n", 1);
    }
    EXPECT_EQ(hex64(digest), hex64(recorded_digest));
}

// The reference's single rounding, checked against the C library's
// correctly rounded "%.6f" and "%.6e", trimmed the same way. Exact halves
// are the reference's other branch and are left out here.
TEST(SlowDecimal, SingleRoundingAgreesWithPrintf) {
    int mismatches = 0;
    for (std::uint32_t bits : sample_patterns()) {
        float x = std::bit_cast<float>(bits);
        slow_decimal::reference ref = slow_decimal::reference_text(x);
        if (ref.how != slow_decimal::verdict::exact || x == 0) continue;
        double magnitude = std::fabs(static_cast<double>(x));
        bool fixed = 1e-4 <= magnitude && magnitude < 1e7;
        char printed[64];
        std::snprintf(printed, sizeof printed, fixed ? "%.6f" : "%.6e", static_cast<double>(x));
        std::string s = printed, exponent;
        if (!fixed) {
            exponent = s.substr(s.find('e'));
            s.erase(s.find('e'));
        }
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        s += exponent;
        std::string expected(ref.expected.chars, ref.expected.length);
        if (s != expected && ++mismatches <= 10) {
            ADD_FAILURE() << hex(bits) << ": printf gives " << s << ", reference " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SlowDecimal, ExactHalvesFollowTheExtendedSteps) {
    const struct {
        std::uint32_t bits;
        const char* text;
    } rows[] = {
        {0x3F810000, "1.007812"},     // 1.0078125
        {0x3C000000, "0.007813"},     // 0.0078125
        {0x47C0E6B7, "98765.429687"}, // 98765.4296875
    };
    for (const auto& row : rows) {
        slow_decimal::reference ref = slow_decimal::reference_text(std::bit_cast<float>(row.bits));
        if (ref.how == slow_decimal::verdict::unchecked) GTEST_SKIP() << "no 80-bit long double";
        EXPECT_EQ(ref.how, slow_decimal::verdict::extended_steps) << hex(row.bits);
        EXPECT_EQ(std::string(ref.expected.chars, ref.expected.length), row.text) << hex(row.bits);
    }
}

} // namespace
} // namespace console_io
