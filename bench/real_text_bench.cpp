// The cost of the text of one Real: format_real into a char[16], beside the
// standard library's shortest round-trip text and printf's "%g", on the same
// fixed set of values (both notations, denormals, exact halves, a carry).
#include "reals/real_text.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdint>

namespace {

const float values[] = {
    0.1f,          2.5f,        -0.5f,        65.536f,      99.99999f,     100.0f,
    12345.678f,    123456.7f,   999999.5f,    0.9999999f,   1234567.8f,    9999999.0f,
    1e7f,          12345678.0f, 123456789.0f, 3e8f,         0.001f,        0.000123456f,
    0.0001f,       0.0000123f,  -1e-5f,       1e-40f,       1e-45f,        3.37e38f,
    3.4028235e38f, 1.0078125f,  0.0078125f,   98765.43f,    -7.0f,         3.14159265f,
    271.828183f,   -0.0625f,
};
constexpr std::int64_t value_count = sizeof values / sizeof values[0];

void BM_format_real(benchmark::State& state) {
    char text[console_io::real_text_size];
    for (auto _ : state) {
        for (float v : values) {
            benchmark::DoNotOptimize(console_io::format_real(v, text));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * value_count);
}
BENCHMARK(BM_format_real);

void BM_to_chars_shortest(benchmark::State& state) {
    char text[32];
    for (auto _ : state) {
        for (float v : values) {
            benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v).ptr);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * value_count);
}
BENCHMARK(BM_to_chars_shortest);

void BM_snprintf_g(benchmark::State& state) {
    char text[32];
    for (auto _ : state) {
        for (float v : values) {
            benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%g", static_cast<double>(v)));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * value_count);
}
BENCHMARK(BM_snprintf_g);

} // namespace
