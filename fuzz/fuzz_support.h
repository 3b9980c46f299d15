// SPDX-License-Identifier: MIT
// What the fuzz targets share: a failed check that the fuzzer keeps as a
// crash, the text that the input stream must see for a given input, and a
// source that hands the input over in chunks chosen by the fuzzer and
// watches how the stream reads it.
#pragma once

#include "console_io/in_stream.h"
#include "ext80/ext80.h"
#include "support/fakes.h"
#include "support/stream_rest.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// A property that does not hold ends the run with an abort, which libFuzzer
// reports as a crash and saves the input that caused it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace console_io::fuzzing {

// The text that reaches the scanners from the raw bytes, by the rules of
// the input stream's text translation, written out the plain way: nothing
// from the first Ctrl-Z on, and no carriage return anywhere.
inline std::string translated(std::string_view raw) {
    std::string text;
    for (char c : raw) {
        if (c == 26) break;
        if (c != '\r') text += c;
    }
    return text;
}

// The character at position pos of the translated text, as peek() gives
// it: 0 to 255, or in_stream::end past its end.
inline int char_at(std::string_view text, std::size_t pos) {
    return pos < text.size() ? static_cast<unsigned char>(text[pos]) : in_stream::end;
}

// The first two bytes of every stream input steer how it is delivered;
// the rest is the raw text. Byte 0: bits 0-3 pick the longest chunk, bits
// 4-5 the number of interrupted reads before the first delivery, bits 6-7
// are left to the target. Byte 1 seeds the chunk lengths.
struct stream_input {
    std::uint8_t control = 0;
    std::uint8_t seed = 0;
    std::string_view raw;

    // Requires size >= 2.
    static stream_input from(const std::uint8_t* data, std::size_t size) {
        return {data[0], data[1],
                std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2)};
    }
    unsigned target_bits() const { return control >> 6; }
};

// Chunk lengths around the 512-byte block of the input stream, and short
// ones, so that carriage returns, Ctrl-Z and numbers straddle block ends.
inline constexpr std::size_t longest_chunks[16] = {
    1, 2, 3, 4, 5, 7, 11, 16, 64, 255, 511, 512, 513, 700, 1024, 100000,
};

// A source that delivers the raw text in chunks of pseudo-random lengths,
// never an empty one (which the fake takes for the end of the input), and
// notices when it is read again after it has delivered a Ctrl-Z or the
// end of the input: the stream must not ask once its input has ended.
class chunked_source final : public byte_source {
public:
    explicit chunked_source(const stream_input& input) {
        std::size_t longest = longest_chunks[input.control & 15];
        std::uint32_t state = 0x9E3779B9u ^ (input.seed * 0x01000193u);
        for (std::size_t at = 0; at < input.raw.size();) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::size_t n = 1 + state % longest;
            if (n > input.raw.size() - at) n = input.raw.size() - at;
            fake_.chunks.emplace_back(input.raw.substr(at, n));
            at += n;
        }
        fake_.interrupt_first = (input.control >> 4) & 3;
    }

    io_result read(char* bytes, std::size_t n) override {
        FUZZ_CHECK(!ended_); // a read after the end or a Ctrl-Z
        FUZZ_CHECK(n > 0);
        io_result got = fake_.read(bytes, n);
        if (got.count == 0 && got.error == 0) ended_ = true;
        if (std::string_view(bytes, got.count).find('\x1a') != std::string_view::npos) {
            ended_ = true;
        }
        return got;
    }

private:
    testing::fake_source fake_;
    bool ended_ = false;
};

} // namespace console_io::fuzzing
