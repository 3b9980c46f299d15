// SPDX-License-Identifier: MIT
// lowval written the obvious C++ way, as a yardstick for the real one:
// std::cin >> for each number, std::cout for the result. Same series rule
// (a zero or the end of the input ends it), same starting value, same
// result line.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// The text of the Real rule for these values: six places, fixed from
// 0.0001 up to 10^7 and scientific otherwise, trailing zeros dropped.
void print_result(float min) {
    double x = min;
    double magnitude = x < 0 ? -x : x;
    bool fixed = magnitude >= 0.0001 && magnitude < 1e7;
    char text[64];
    std::snprintf(text, sizeof text, fixed ? "%.6f" : "%.6e", x);
    char* point = std::strchr(text, '.');
    char* tail = fixed ? text + std::strlen(text) : std::strchr(text, 'e');
    char* keep = tail;
    while (keep > point + 1 && keep[-1] == '0') --keep;
    if (keep == point + 1) --keep;
    std::memmove(keep, tail, std::strlen(tail) + 1);
    std::cout << "Minimum value is " << text << '\n';
}

} // namespace

int main() {
    float min = std::bit_cast<float>(std::uint32_t{0x7F7D87D7});
    float current;
    while (std::cin >> current && current != 0) {
        if (current < min) min = current;
    }
    print_result(min);
    return 0;
}
