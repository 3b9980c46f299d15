// SPDX-License-Identifier: MIT
#include "console_io/utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace console_io {
namespace {

// The definition, worked out the long way: the lead's high bits give the
// length, every byte after it is 10xxxxxx, and the code it spells is the
// shortest form of its value, no surrogate, and at most U+10FFFF.
std::size_t defined_length(const unsigned char* s, std::size_t left) {
    std::size_t n = s[0] < 0x80         ? 1
                    : (s[0] >> 5) == 6  ? 2
                    : (s[0] >> 4) == 14 ? 3
                    : (s[0] >> 3) == 30 ? 4
                                        : 0;
    if (n == 0 || n > left) return 0;
    std::uint32_t code = n == 1 ? s[0] : s[0] & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((s[i] >> 6) != 2) return 0;
        code = code << 6 | (s[i] & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return n;
}

std::string shown(const unsigned char* s) {
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += {'\\', 'x', hex[s[i] >> 4], hex[s[i] & 15]};
    }
    return text;
}

// Every first and second byte, followed by bytes at the edges of the
// continuation range, with every count of bytes left.
TEST(Utf8, LengthFollowsTheDefinition) {
    const unsigned char rest[] = {0x7F, 0x80, 0xBF, 0xC0};
    int mismatches = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            for (unsigned char third : rest) {
                for (unsigned char fourth : rest) {
                    const unsigned char s[] = {static_cast<unsigned char>(first),
                                               static_cast<unsigned char>(second), third, fourth};
                    for (std::size_t left = 1; left <= 4; ++left) {
                        std::size_t got = utf8_length(reinterpret_cast<const char*>(s), left);
                        if (got == defined_length(s, left) || ++mismatches > 10) continue;
                        ADD_FAILURE() << shown(s) << " with " << left << " bytes left: " << got
                                      << ", defined " << defined_length(s, left);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// What a lead says of its character is what the whole characters that
// start with it show: their length, and the second bytes that they take.
TEST(Utf8, LeadGivesTheLengthAndTheRangeOfTheSecondByte) {
    for (int lead = 0; lead < 256; ++lead) {
        const utf8_lead bounds = utf8_lead_of(static_cast<unsigned char>(lead));
        SCOPED_TRACE("lead " + std::to_string(lead));
        for (int second = 0; second < 256; ++second) {
            const unsigned char s[] = {static_cast<unsigned char>(lead),
                                       static_cast<unsigned char>(second), 0x80, 0x80};
            const std::size_t defined = defined_length(s, 4);
            const bool in_range = second >= bounds.second_low && second <= bounds.second_high;
            if (defined > 1) {
                EXPECT_EQ(bounds.length, defined) << "second " << second;
                EXPECT_TRUE(in_range) << "second " << second;
            } else if (bounds.length > 1) {
                EXPECT_FALSE(in_range) << "second " << second;
            } else {
                EXPECT_EQ(bounds.length, defined) << "second " << second;
            }
        }
    }
}

} // namespace
} // namespace console_io
