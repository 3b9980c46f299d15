// SPDX-License-Identifier: MIT
#include "reals/digit_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace console_io {
namespace {

// Eight characters as the digit loop loads them: the first in the lowest
// byte.
constexpr std::uint64_t word_of(const char (&text)[9]) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(text[i]);
    return word;
}

static_assert(digit_run_length(word_of("12345678")) == 8);
static_assert(digit_run_length(word_of("123.5678")) == 3);
static_assert(digit_run_value(word_of("12345678"), 8) == 12345678);
static_assert(digit_run_value(word_of("0042e+07"), 4) == 42);

bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }

// Every byte that is no digit, at every place, ends the run there, whatever
// stands before it (digits) and after it: the bytes next to the digits
// ('/' and ':'), those whose flag comes from a carry or a borrow (0xB0,
// 0xB9, 0xBA, 0xFF, 0x00) and those between.
TEST(DigitRun, LengthStopsAtTheFirstByteThatIsNoDigit) {
    const unsigned char after[] = {'0', '9', '/', ':', 0x00, 0xFF, 0xB0, 0xBA};
    for (int at = 0; at < 8; ++at) {
        for (unsigned stop = 0; stop < 256; ++stop) {
            if (is_digit(stop)) continue;
            for (unsigned char rest : after) {
                char text[9] = "99999999";
                for (int i = 0; i < at; ++i) text[i] = static_cast<char>('0' + (i * 7 + 3) % 10);
                text[at] = static_cast<char>(stop);
                for (int i = at + 1; i < 8; ++i) text[i] = static_cast<char>(rest);
                ASSERT_EQ(digit_run_length(word_of(text)), at)
                    << "byte 0x" << std::hex << stop << " at " << std::dec << at << ", then 0x"
                    << std::hex << static_cast<unsigned>(rest);
            }
        }
    }
    EXPECT_EQ(digit_run_length(word_of("00000000")), 8);
    EXPECT_EQ(digit_run_length(word_of("99999999")), 8);
}

// The value of the first n digits, whatever follows them, against the
// digits folded one at a time.
TEST(DigitRun, ValueIsTheFirstDigitsFoldedInOrder) {
    std::uint64_t state = 12345;
    for (int round = 0; round < 2000; ++round) {
        char text[9] = {};
        for (char& c : text) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            c = static_cast<char>('0' + (state >> 33) % 10);
        }
        text[8] = '\0';
        if (round == 0) std::copy_n("99999999", 8, text);
        if (round == 1) std::copy_n("00000001", 8, text);
        for (int n = 1; n <= 8; ++n) {
            char shown[9];
            std::copy_n(text, 9, shown);
            std::uint64_t folded = 0;
            for (int i = 0; i < n; ++i) folded = folded * 10 + static_cast<unsigned>(text[i] - '0');
            // What follows the run is no digit in the loop's use, and must
            // not count.
            for (int i = n; i < 8; ++i) shown[i] = 'e';
            EXPECT_EQ(digit_run_value(word_of(shown), n), folded)
                << std::string(text, 8) << " n " << n;
        }
    }
}

} // namespace
} // namespace console_io
