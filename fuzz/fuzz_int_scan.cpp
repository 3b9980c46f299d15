// SPDX-License-Identifier: MIT
// Reads Integers from fuzzer input until the stream fails, and holds every
// read against the rules written out plainly: the outcome, the value, how
// much each read consumes, where it stops, that the tied output stream is
// flushed before a read, and that a failed stream does nothing more. The
// input arrives in chunks chosen by the fuzzer, so that numbers, carriage
// returns and Ctrl-Z straddle the stream's block ends.
#include "fuzz_support.h"

#include "console_io/in_stream.h"
#include "console_io/out_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace console_io;
using fuzzing::char_at;

// What one read must do.
struct expected_read {
    scan_outcome outcome = scan_outcome::ok;
    std::size_t skipped = 0;  // whitespace before the number
    std::size_t consumed = 0; // after the whitespace
    std::int16_t value = 0;   // when the read succeeds
};

bool is_white(int c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The digit's value in the base, or -1.
int digit_of(int c, unsigned base) {
    static const char digits[] = "0123456789abcdef";
    if (c >= 'A' && c <= 'F') c += 'a' - 'A';
    if (c <= 0 || c > 127) return -1;
    const char* p = std::strchr(digits, c);
    if (p == nullptr) return -1;
    int d = static_cast<int>(p - digits);
    return d < static_cast<int>(base) ? d : -1;
}

// Wrapping in 32 bits and keeping the low 16 is arithmetic modulo 65536,
// so the reference reduces each step modulo 65536 and never wraps.
std::int16_t to_integer(std::uint32_t residue) {
    int v = static_cast<int>(residue);
    return static_cast<std::int16_t>(v >= 32768 ? v - 65536 : v);
}

expected_read reference_integer(std::string_view text, std::size_t pos) {
    expected_read r;
    while (is_white(char_at(text, pos + r.skipped))) ++r.skipped;
    std::size_t at = pos + r.skipped;
    auto c = [&](std::size_t i) { return char_at(text, at + i); };
    if (c(0) == in_stream::end) return {scan_outcome::end_of_input, r.skipped, 0, 0};

    std::size_t i = 0;
    bool minus = c(0) == '-';
    if (c(0) == '-' || c(0) == '+') i = 1;
    unsigned base = 10;
    if (c(i) == '0' && (c(i + 1) == 'x' || c(i + 1) == 'X')) {
        base = 16;
        i += 2;
        if (digit_of(c(i), 16) < 0) return {scan_outcome::expected_hex_digit, r.skipped, i, 0};
    } else if (c(i) == '0' && digit_of(c(i + 1), 8) >= 0) {
        base = 8;
        i += 1;
    } else if (c(i) == '0') {
        return {scan_outcome::ok, r.skipped, i + 1, 0};
    } else if (digit_of(c(i), 10) < 0) {
        return {scan_outcome::expected_digit, r.skipped, i, 0};
    }

    std::uint32_t residue = 0;
    for (int d; (d = digit_of(c(i), base)) >= 0; ++i)
        residue = (residue * base + static_cast<unsigned>(d)) % 65536;
    if (minus) residue = (65536 - residue) % 65536;
    return {scan_outcome::ok, r.skipped, i, to_integer(residue)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    fuzzing::stream_input input = fuzzing::stream_input::from(data, size);
    std::string text = fuzzing::translated(input.raw);
    fuzzing::chunked_source source(input);
    testing::fake_sink sink;
    out_stream out(sink, line_end::lf);
    in_stream in(source, &out);

    std::size_t pos = 0;
    int prompts = 0; // each one leaves in a write of its own
    std::int16_t value = 0x5A5A;
    // Every read that succeeds consumes a digit at least, so this ends.
    for (;;) {
        // A prompt before every read; the read on a good stream flushes it.
        out << '?';
        ++prompts;
        expected_read want = reference_integer(text, pos);
        std::int16_t before = value;
        in >> value;
        FUZZ_CHECK(sink.calls == prompts);
        FUZZ_CHECK(in.failure() == want.outcome);
        pos += want.skipped + want.consumed;
        FUZZ_CHECK(testing::next_of(in) == char_at(text, pos));
        if (want.outcome == scan_outcome::ok) {
            FUZZ_CHECK(value == want.value);
            continue;
        }

        // A failed read leaves the variable and the stopping character.
        FUZZ_CHECK(value == before);
        FUZZ_CHECK(in.stop_char() == char_at(text, pos));
        // Every later read does nothing at all: no flush, nothing consumed.
        out << '?';
        in >> value;
        FUZZ_CHECK(value == before);
        FUZZ_CHECK(sink.calls == prompts);
        FUZZ_CHECK(in.failure() == want.outcome);
        FUZZ_CHECK(testing::next_of(in) == char_at(text, pos));
        break;
    }
    return 0;
}
