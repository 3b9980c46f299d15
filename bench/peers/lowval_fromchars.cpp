// SPDX-License-Identifier: MIT
// lowval written by hand for speed, as the yardstick it is measured
// against: read(2) in blocks of 1 MiB, whitespace skipped by hand, and
// std::from_chars<float> for each number. Same series rule (a zero or the
// end of the input ends it), same starting value, same result line.

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::size_t block_size = 1 << 20;
// Room for one block and the unfinished number carried over from the last.
char buffer[block_size + 4096];

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Moves the unread tail to the front and reads one more block after it.
// Returns how many bytes the buffer holds now; no more than before means
// the input has ended (or failed, or a word outgrew the buffer).
std::size_t refill(const char* tail, std::size_t left) {
    std::memmove(buffer, tail, left);
    std::size_t room = sizeof buffer - left;
    ssize_t n;
    do {
        n = ::read(0, buffer + left, room < block_size ? room : block_size);
    } while (n < 0 && errno == EINTR);
    return left + (n > 0 ? static_cast<std::size_t>(n) : 0);
}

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
    std::printf("Minimum value is %s\n", text);
}

} // namespace

int main() {
    float min = std::bit_cast<float>(std::uint32_t{0x7F7D87D7});
    std::size_t size = refill(buffer, 0);
    const char* p = buffer;
    bool ended = size == 0;
    for (;;) {
        const char* end = buffer + size;
        while (p < end && is_space(*p)) ++p;
        // A number is parsed only once its end is in the buffer.
        const char* stop = p;
        while (stop < end && !is_space(*stop)) ++stop;
        if (stop == end && !ended) {
            std::size_t left = static_cast<std::size_t>(end - p);
            std::size_t now = refill(p, left);
            ended = now == left;
            size = now;
            p = buffer;
            continue;
        }
        if (p == end) break;
        if (*p == '+') ++p;
        float current;
        auto [next, error] = std::from_chars(p, stop, current);
        if (error != std::errc() || next != stop || current == 0) break;
        if (current < min) min = current;
        p = stop;
    }
    print_result(min);
    return 0;
}
