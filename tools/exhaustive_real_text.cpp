// SPDX-License-Identifier: MIT
// Checks the text of every finite single-precision value, both signs, on all
// cores, in one of two ways:
// - against the slow reference of slow_decimal.h (the default, or
//   --against reference): the text that format_real writes;
// - against the extended decoder (--against extended): what the fast
//   decoder makes of every value it does not leave to the extended one
//   must be what the extended decoder makes of it, so that the extended
//   operations decide every text, whichever decoder gives it.
// A progress line goes to standard error; the count of mismatches and the
// first few go to standard output. Exit status 0 only when nothing differs.
//
//   exhaustive_real_text [--against reference|extended] [--from BITS]
//                        [--to BITS] [--stride N] [--threads N]
//
// BITS are bit patterns, decimal or 0x-hexadecimal, both ends included;
// --stride N checks every Nth pattern from --from on.
#include "reals/real_text.h"
#include "slow_decimal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class against { reference, extended };

struct options {
    against what = against::reference;
    std::uint64_t from = 0;
    std::uint64_t to = 0xFFFFFFFFu;
    std::uint64_t stride = 1;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
};

bool parse_number(const char* s, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(s, &end, 0);
    return errno == 0 && end != s && *end == '\0';
}

bool parse_options(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc) {
            if (std::strcmp(argv[i + 1], "reference") == 0) {
                o.what = against::reference;
            } else if (std::strcmp(argv[i + 1], "extended") == 0) {
                o.what = against::extended;
            } else {
                return false;
            }
            ++i;
            continue;
        }
        std::uint64_t v = 0;
        if (i + 1 >= argc || !parse_number(argv[i + 1], v)) return false;
        if (std::strcmp(argv[i], "--from") == 0) {
            o.from = v;
        } else if (std::strcmp(argv[i], "--to") == 0) {
            o.to = v;
        } else if (std::strcmp(argv[i], "--stride") == 0) {
            o.stride = v;
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            o.threads = static_cast<unsigned>(v);
        } else {
            return false;
        }
        ++i;
    }
    return o.from <= o.to && o.to <= 0xFFFFFFFFu && o.stride >= 1 && o.threads >= 1;
}

struct mismatch {
    std::uint32_t bits;
    std::string expected;
    std::string got;
};

// What all workers share: the next chunk to take and the totals.
class sweep {
public:
    static constexpr std::uint64_t chunk = 1 << 16; // patterns per claim
    static constexpr std::size_t shown = 10;

    explicit sweep(const options& o) : o_(o), total_((o.to - o.from) / o.stride + 1) {}

    std::uint64_t total() const { return total_; }
    std::uint64_t done() const { return done_.load(); }
    std::uint64_t mismatches() const { return mismatches_.load(); }
    std::uint64_t finite() const { return finite_.load(); }
    std::uint64_t halves() const { return halves_.load(); }
    std::uint64_t unchecked() const { return unchecked_.load(); }
    std::vector<mismatch> first_mismatches() const { return first_; }

    void work() {
        for (;;) {
            std::uint64_t begin = next_.fetch_add(chunk);
            if (begin >= total_) return;
            std::uint64_t end = std::min(begin + chunk, total_);
            check_range(begin, end);
            done_.fetch_add(end - begin);
        }
    }

private:
    void check_range(std::uint64_t begin, std::uint64_t end) {
        std::uint64_t finite = 0, halves = 0, unchecked = 0;
        for (std::uint64_t k = begin; k < end; ++k) {
            auto bits = static_cast<std::uint32_t>(o_.from + k * o_.stride);
            float x = std::bit_cast<float>(bits);
            if (!std::isfinite(x)) continue;
            ++finite;
            verdict v = o_.what == against::reference ? check_text(x) : check_decoders(x);
            if (v == verdict::half) ++halves;
            if (v == verdict::unchecked) ++unchecked;
            if (v == verdict::mismatch) record(bits);
        }
        finite_.fetch_add(finite);
        halves_.fetch_add(halves);
        unchecked_.fetch_add(unchecked);
    }

    enum class verdict { same, half, unchecked, mismatch };

    // The text against the slow reference; an exact half is one the
    // reference carries out with the extended steps itself.
    static verdict check_text(float x) {
        slow_decimal::reference ref = slow_decimal::reference_text(x);
        if (ref.how == slow_decimal::verdict::unchecked) return verdict::unchecked;
        char text[console_io::real_text_size];
        std::size_t n = console_io::format_real(x, text);
        if (n != ref.expected.length || std::memcmp(text, ref.expected.chars, n) != 0) {
            return verdict::mismatch;
        }
        return ref.how == slow_decimal::verdict::extended_steps ? verdict::half : verdict::same;
    }

    // The fast decoder against the extended one; an exact half is one the
    // fast decoder leaves to the extended one. Zero is neither's.
    static verdict check_decoders(float x) {
        if (x == 0) return verdict::same;
        console_io::real_decimal fast;
        if (!console_io::decode_real_fast(x, fast)) return verdict::half;
        return fast == console_io::decode_real_extended(x) ? verdict::same : verdict::mismatch;
    }

    // What each side wrote for a value that differs.
    mismatch describe(std::uint32_t bits) const {
        float x = std::bit_cast<float>(bits);
        char text[console_io::real_text_size];
        if (o_.what == against::reference) {
            slow_decimal::reference ref = slow_decimal::reference_text(x);
            return {bits, std::string(ref.expected.chars, ref.expected.length),
                    std::string(text, console_io::format_real(x, text))};
        }
        console_io::real_decimal fast;
        console_io::decode_real_fast(x, fast);
        std::string extended(text, console_io::write_real_text(console_io::decode_real_extended(x), text));
        return {bits, extended, std::string(text, console_io::write_real_text(fast, text))};
    }

    // Keeps the lowest bit patterns that differ, so a rerun shows the same.
    void record(std::uint32_t bits) {
        mismatches_.fetch_add(1);
        mismatch m = describe(bits);
        std::lock_guard<std::mutex> lock(mutex_);
        first_.push_back(std::move(m));
        std::sort(first_.begin(), first_.end(),
                  [](const mismatch& a, const mismatch& b) { return a.bits < b.bits; });
        if (first_.size() > shown) first_.pop_back();
    }

    options o_;
    std::uint64_t total_;
    std::atomic<std::uint64_t> next_{0}, done_{0}, mismatches_{0};
    std::atomic<std::uint64_t> finite_{0}, halves_{0}, unchecked_{0};
    std::mutex mutex_;
    std::vector<mismatch> first_;
};

void show_progress(const sweep& s, double seconds) {
    std::fprintf(stderr, "\r%llu of %llu patterns (%.1f%%), %llu mismatches, %.0f s ",
                 static_cast<unsigned long long>(s.done()),
                 static_cast<unsigned long long>(s.total()),
                 100.0 * static_cast<double>(s.done()) / static_cast<double>(s.total()),
                 static_cast<unsigned long long>(s.mismatches()), seconds);
}

} // namespace

int main(int argc, char** argv) {
    options o;
    if (!parse_options(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s [--against reference|extended] [--from BITS] [--to BITS] "
                     "[--stride N] [--threads N]\n",
                     argv[0]);
        return 2;
    }

    sweep s(o);
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < o.threads; ++i) workers.emplace_back([&s] { s.work(); });
    // The line is redrawn twice a second; a short range ends without waiting.
    for (int tick = 0; s.done() < s.total(); ++tick) {
        if (tick % 10 == 0) show_progress(s, elapsed());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (auto& w : workers) w.join();
    show_progress(s, elapsed());
    std::fputc('\n', stderr);

    bool reference = o.what == against::reference;
    std::printf("checked %llu finite values against the %s, patterns 0x%08llx to 0x%08llx "
                "stride %llu, on %u threads in %.1f s\n",
                static_cast<unsigned long long>(s.finite()),
                reference ? "slow reference" : "extended decoder",
                static_cast<unsigned long long>(o.from), static_cast<unsigned long long>(o.to),
                static_cast<unsigned long long>(o.stride), o.threads, elapsed());
    std::printf(reference ? "exact halves against the 80-bit long double steps: %llu\n"
                          : "exact halves left to the extended decoder: %llu\n",
                static_cast<unsigned long long>(s.halves()));
    if (s.unchecked() != 0) {
        std::printf("exact halves unchecked (no 80-bit long double here): %llu\n",
                    static_cast<unsigned long long>(s.unchecked()));
    }
    std::printf("mismatches: %llu\n", static_cast<unsigned long long>(s.mismatches()));
    for (const auto& m : s.first_mismatches()) {
        std::printf(reference ? "  0x%08x (%.9g): expected \"%s\", got \"%s\"\n"
                              : "  0x%08x (%.9g): extended \"%s\", fast \"%s\"\n",
                    m.bits,
                    static_cast<double>(std::bit_cast<float>(m.bits)), m.expected.c_str(),
                    m.got.c_str());
    }
    return s.mismatches() == 0 ? 0 : 1;
}
