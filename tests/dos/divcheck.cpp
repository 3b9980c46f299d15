// SPDX-License-Identifier: MIT
// DIVCHECK.COM: checks the 64-bit division and bit counts of the DOS
// run-time routines against answers worked out elsewhere. Standard input
// holds records of eight little-endian 64-bit words: n, d, n / d, n % d,
// the same two with n and d signed, and the trailing and leading zero
// counts of n (n is never 0). The exit status is the number of records
// with a wrong answer, at most 255; 0 when all are right.
#include "platform/dos_call.h"

#include <cstdint>

using console_io::dos::call;
using console_io::dos::offset_of;

namespace {

struct record {
    std::uint64_t n, d, quotient, remainder;
    std::int64_t signed_quotient, signed_remainder;
    std::uint64_t trailing, leading;
};

// The operands come through memory the compiler cannot see into, so that
// every operation is the run-time routine's, not a constant it folded.
bool right(const volatile record& r) {
    std::uint64_t n = r.n;
    std::uint64_t d = r.d;
    auto sn = static_cast<std::int64_t>(n);
    auto sd = static_cast<std::int64_t>(d);
    return n / d == r.quotient && n % d == r.remainder && sn / sd == r.signed_quotient &&
           sn % sd == r.signed_remainder &&
           static_cast<std::uint64_t>(__builtin_ctzll(n)) == r.trailing &&
           static_cast<std::uint64_t>(__builtin_clzll(n)) == r.leading;
}

} // namespace

int main(int, char**) {
    int wrong = 0;
    for (;;) {
        record r{};
        auto got = call({.ax = 0x3F00, .bx = 0, .cx = sizeof r, .dx = offset_of(&r)});
        if (got.carry || got.ax != sizeof r) break;
        if (!right(r) && wrong < 255) ++wrong;
    }
    return wrong;
}
