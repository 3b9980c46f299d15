// SPDX-License-Identifier: MIT
// Reading Reals: the library's in_stream over a memory source, against
// std::from_chars<float> and strtof over the same text. Each benchmark
// reports ns/number.
#include "console_io/out_stream.h"
#include "console_io/real_io.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// The read loops below run exactly this many times and do not test for the end of the text, so
// make_text must write as many numbers as they read.
constexpr int numbers = 100000;

// Deterministic mixed Reals, one per line or blank: integers, 1 to 9
// fraction digits, exponents, signs, as people type them.
std::string make_text() {
    // The fixed seed and plain remainders, rather than a standard distribution whose results vary
    // between libraries, give the same text everywhere.
    std::mt19937_64 rng(12345);
    std::string text;
    for (int i = 0; i < numbers; ++i) {
        if (rng() % 4 == 0) text += '-';
        text += std::to_string(rng() % 100000);
        // 0 leaves an integer, 1 and 2 add a fraction, and 3 adds both a fraction and an exponent.
        int form = static_cast<int>(rng() % 4);
        if (form >= 1) { // a fraction of 1 to 9 digits
            text += '.';
            for (std::uint64_t n = 1 + rng() % 9; n > 0; --n)
                text += static_cast<char>('0' + rng() % 10);
        }
        if (form == 3) { // an exponent
            text += 'e';
            // The cast comes before the subtraction so that it is signed: remainders 0 to 60
            // become -30 to 30. The largest values stay near 1e35, within float's range.
            text += std::to_string(static_cast<int>(rng() % 61) - 30);
        }
        text += rng() % 8 == 0 ? '\n' : ' ';
    }
    return text;
}

const std::string& text() {
    static const std::string t = make_text();
    return t;
}

class memory_source final : public console_io::byte_source {
public:
    // Keeps only pointers into s, so the string must outlive the source; the static one from
    // text() does.
    explicit memory_source(const std::string& s) : next_(s.data()), end_(s.data() + s.size()) {}
    console_io::io_result read(char* bytes, std::size_t n) override {
        // Hands out the smaller of n and what is left; once all is read, that is 0 bytes with a
        // second field of 0.
        std::size_t take = static_cast<std::size_t>(end_ - next_);
        if (take > n) take = n;
        std::memcpy(bytes, next_, take);
        next_ += take;
        return {take, 0};
    }

private:
    const char* next_;
    const char* end_;
};

class null_sink final : public console_io::byte_sink {
public:
    console_io::io_result write(const char*, std::size_t n) override { return {n, 0}; }
    bool is_char_device() override { return false; }
};

void per_number(benchmark::State& state) {
    // The rate is numbers times iterations over the time, and kInvert turns it into time per
    // number: a pass of 2 ms over 100000 numbers shows as 20 ns.
    state.counters["ns/number"] = benchmark::Counter(static_cast<double>(numbers),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// As a program reads: tied to an output stream, whose empty buffer each
// read's flush finds.
void BM_in_stream(benchmark::State& state) {
    null_sink sink;
    console_io::out_stream out(sink, console_io::line_end::lf);
    for (auto _ : state) {
        // A fresh source and stream start each pass at the first number again.
        memory_source source(text());
        console_io::in_stream in(source, &out);
        float value;
        for (int i = 0; i < numbers; ++i) {
            in >> value;
            benchmark::DoNotOptimize(value);
        }
        if (!in.good()) state.SkipWithError("a read failed");
    }
    per_number(state);
}
BENCHMARK(BM_in_stream);

void BM_from_chars(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        const char* p = t.data();
        const char* end = p + t.size();
        float value;
        for (int i = 0; i < numbers; ++i) {
            while (*p == ' ' || *p == '\n') ++p;
            // from_chars skips no leading blanks, hence the loop before it.
            p = std::from_chars(p, end, value).ptr;
            benchmark::DoNotOptimize(value);
        }
    }
    per_number(state);
}
BENCHMARK(BM_from_chars);

void BM_strtof(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        const char* p = t.c_str();
        for (int i = 0; i < numbers; ++i) {
            char* end;
            // strtof skips the blanks itself and takes no end pointer, so it relies on the null
            // that c_str() guarantees.
            float value = std::strtof(p, &end);
            p = end;
            benchmark::DoNotOptimize(value);
        }
    }
    per_number(state);
}
BENCHMARK(BM_strtof);

} // namespace
