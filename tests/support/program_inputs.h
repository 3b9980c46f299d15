// SPDX-License-Identifier: MIT
// Inputs that a program's in-process suite and its process suite both run:
// long inputs made on the spot, and the cases of the key after the input
// stream's blocks, which the work gives through the console's key wait and
// the built program through its own read of standard input.
#pragma once

#include "support/program_lines.h"
#include "support/program_text.h"

#include <sstream>
#include <string>
#include <vector>

namespace console_io::testing {

// partlist's lines for -32768 in 2 parts, taken as 32768: both halves of
// it, every n - i wrapping back into range.
inline std::string halves_of_32768() {
    std::ostringstream lines;
    for (int i = 1; i <= 16384; ++i) lines << i << ' ' << 32768 - i << " \n";
    return lines.str();
}

// midval's input: a count and then the numbers 1 to count, one per line.
inline std::string one_to(int count) {
    std::string text = std::to_string(count) + "\n";
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
    return text;
}

// lowval's input: 20000 values around 1000, all above the smallest but
// one in the middle, -0.125, and the zero.
inline std::string long_series() {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += i == 12345
                    ? "-0.125"
                    : std::to_string(1000 + (i * 7919) % 9973) + "." + std::to_string(i % 100);
        text += i % 10 == 9 ? "\n" : " ";
    }
    return text + "0\n";
}

// With standard input redirected, the key is the byte after the blocks that
// the stream took in: 512 at a time, and one more block only when a number
// ran up to the end of the one before.
inline std::vector<run_case> midval_keys_after_blocks() {
    std::string long_list = "400\n"; // 804 bytes, elements 200 and 201 in the middle
    for (int i = 1; i <= 400; ++i) long_list += i == 200 ? "2 " : i == 201 ? "4 " : "1 ";
    return {
        {"byte 513", padded("3 5 1 3", 512, "m and more"), midval_result("1", 'm')},
        {"high byte 513", padded("1 7", 512, "\xe9"), midval_result("7", 0xe9)},
        {"block ends the input", padded("1 7", 512, ""), midval_result("7", 0)},
        {"byte 1025", padded(long_list, 1024, "K"), midval_result("3", 'K')},
        // The 9 is byte 512: the read of it looks one byte further.
        {"last number ends the block", padded("1", 511, "9") + padded("", 512, "K"),
         midval_result("9", 'K')},
        // Blanks up to the end of the block: the number after them is read.
        {"number after the block", padded("3 1 2", 512, padded("3", 512, "Z")),
         midval_result("2", 'Z')},
    };
}

inline std::vector<run_case> lowval_keys_after_blocks() {
    std::string long_series = "5 ";
    while (long_series.size() < 600) long_series += "7 ";
    long_series += "-3 0"; // past the first block
    return {
        {"byte 513", padded("5 -2 7 0", 512, "A and more"), lowval_result("-2", 'A')},
        {"values after the zero", padded("5 0 -9 0", 512, "B"), lowval_result("5", 'B')},
        {"high byte 513", padded("0", 512, "\xff"), lowval_result(start_value, 0xff)},
        {"block ends the input", padded("0", 512, ""), lowval_result(start_value, 0)},
        {"byte 1025", padded(long_series, 1024, "C"), lowval_result("-3", 'C')},
        // The zero is byte 512: the read of it looks one byte further.
        {"zero ends the block", padded("5", 511, "0") + padded("", 512, "D"),
         lowval_result("5", 'D')},
        {"Ctrl-Z in the block", padded("5 -2\x1a 0", 512, "E"), lowval_result("-2", 'E')},
    };
}

} // namespace console_io::testing
