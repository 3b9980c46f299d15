// SPDX-License-Identifier: MIT
// The cost of the text of one Real, beside the standard library's shortest
// round-trip text and printf's "%g", on two sets of values:
// - a fixed list that covers both notations, denormals, exact halves and a
//   carry;
// - a large varied set, the same on every run: half of it random bit
//   patterns over the whole finite range, half short decimals of everyday
//   sizes, such as 0.5, 12.25 or 1999.99, as people type them.
// format_real writes into a char[real_text_size]; the stream benchmark
// inserts each value and a blank after it into the buffered output stream
// over a sink that discards, as a program prints a list. Each benchmark
// reports its time per value.
#include "console_io/out_stream.h"
#include "console_io/real_io.h"
#include "reals/real_text.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const std::vector<float> fixed_list = {
    0.1f,          2.5f,        -0.5f,        65.536f,      99.99999f,     100.0f,
    12345.678f,    123456.7f,   999999.5f,    0.9999999f,   1234567.8f,    9999999.0f,
    1e7f,          12345678.0f, 123456789.0f, 3e8f,         0.001f,        0.000123456f,
    0.0001f,       0.0000123f,  -1e-5f,       1e-40f,       1e-45f,        3.37e38f,
    3.4028235e38f, 1.0078125f,  0.0078125f,   98765.43f,    -7.0f,         3.14159265f,
    271.828183f,   -0.0625f,
};

constexpr std::size_t varied_count = 1 << 20;

std::vector<float> make_varied() {
    std::mt19937_64 rng(20261221);
    std::vector<float> values;
    values.reserve(varied_count);
    while (values.size() < varied_count) {
        if (values.size() % 2 == 0) {
            // Any finite bit pattern, both signs.
            float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
            if (std::isfinite(x)) values.push_back(x);
        } else {
            // Up to five digits with zero to four of them after the point,
            // a quarter of them negative.
            std::uint64_t r = rng();
            double digits = static_cast<double>(r % 100000);
            double scale = std::pow(10.0, static_cast<double>((r >> 20) % 5));
            double sign = (r >> 40) % 4 == 0 ? -1.0 : 1.0;
            values.push_back(static_cast<float>(sign * digits / scale));
        }
    }
    return values;
}

const std::vector<float>& varied() {
    static const std::vector<float> v = make_varied();
    return v;
}

const std::vector<float>& set_of(const benchmark::State& state) {
    return state.range(0) == 0 ? fixed_list : varied();
}

void label(benchmark::State& state, const std::vector<float>& values) {
    state.SetLabel(state.range(0) == 0 ? "fixed list" : "varied set");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_format_real(benchmark::State& state) {
    const std::vector<float>& values = set_of(state);
    char text[console_io::real_text_size];
    for (auto _ : state) {
        for (float v : values) {
            benchmark::DoNotOptimize(console_io::format_real(v, text));
            benchmark::ClobberMemory();
        }
    }
    label(state, values);
}
BENCHMARK(BM_format_real)->Arg(0)->Arg(1);

class discarding_sink final : public console_io::byte_sink {
public:
    console_io::io_result write(const char* bytes, std::size_t n) override {
        benchmark::DoNotOptimize(bytes);
        return {n, 0};
    }
    bool is_char_device() override { return false; }
};

void BM_out_stream(benchmark::State& state) {
    const std::vector<float>& values = set_of(state);
    discarding_sink sink;
    console_io::out_stream out(sink, console_io::line_end::lf);
    for (auto _ : state) {
        for (float v : values) out << v << ' ';
        benchmark::ClobberMemory();
    }
    label(state, values);
}
BENCHMARK(BM_out_stream)->Arg(0)->Arg(1);

void BM_to_chars_shortest(benchmark::State& state) {
    const std::vector<float>& values = set_of(state);
    char text[32];
    for (auto _ : state) {
        for (float v : values) {
            benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v).ptr);
            benchmark::ClobberMemory();
        }
    }
    label(state, values);
}
BENCHMARK(BM_to_chars_shortest)->Arg(0)->Arg(1);

void BM_snprintf_g(benchmark::State& state) {
    const std::vector<float>& values = set_of(state);
    char text[32];
    for (auto _ : state) {
        for (float v : values) {
            benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%g", static_cast<double>(v)));
            benchmark::ClobberMemory();
        }
    }
    label(state, values);
}
BENCHMARK(BM_snprintf_g)->Arg(0)->Arg(1);

} // namespace
