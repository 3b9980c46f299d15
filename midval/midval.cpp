// SPDX-License-Identifier: MIT
// midval's work: the middle element when the count is odd, the mean of the
// two middle elements when it is even. The list is not sorted. The key's
// code is the exit status.

#include "midval/midval.h"

#include "console_io/real_io.h"

#include <cmath>
#include <cstdint>

using console_io::message;

namespace {

using integer = std::int16_t;
using real = float;

// The most numbers this build has room for: every count an Integer can
// hold, or fewer where the program shares one 64 KiB segment with its data
// and stack (chosen by the build as MIDVAL_MOST_COUNT).
constexpr int most_count = MIDVAL_MOST_COUNT;
static_assert(most_count >= 1 && most_count <= 32767);

// Room for the numbers; element 0 is never used. Static, not on the stack:
// 128 KiB there would not survive a small stack limit.
real a[most_count + 1];

// The constant two, a Real, divisor of the parity test and of both
// halvings: the program's parity test is Real arithmetic, not n % 2.
constexpr real two = 2.0f;

} // namespace

int run_midval(console_io::console& io) {
    io.out << "Enter array elements count\n";
    integer n = 0;
    if (!(io.in >> n).good()) return refuse_read(io, "midval", "the count of numbers");
    if (n < 1) return refuse(io, "midval", message() << "the count must be at least 1, not " << n);
    if (n > most_count) {
        return refuse(io, "midval",
                      message() << "the count must be at most " << most_count << ", not " << n);
    }

    io.out << "Enter array\n";
    // The index is wider than an Integer: with n = 32767 an Integer index
    // would wrap to -32768 after the last element and go on reading below
    // the array.
    for (int i = 1; i <= n; ++i) {
        if (!(io.in >> a[i]).good()) {
            return refuse_read(io, "midval", message() << "number " << i << " of " << n);
        }
    }

    real result;
    // The parity test divides by the Real two, as the program's arithmetic
    // does. Double precision serves for it as well as the extended type
    // would: every Integer is exact in double, fmod is always exact, and so
    // is the halving of the even difference. The remainder is thus 0 or 1,
    // and p is n / 2 rounded down.
    double remainder = std::fmod(static_cast<double>(n), two);
    if (remainder != 0) {
        int p = static_cast<int>((n - remainder) / two);
        result = a[p + 1];
    } else {
        // The sum is formed in double precision, where two Reals never
        // overflow, and the mean is rounded once to single precision.
        int h = n / 2;
        result = static_cast<real>((static_cast<double>(a[h]) + a[h + 1]) / two);
    }
    io.out << "Result " << result << "\n";

    // The key wait flushes nothing: redirected, the result line leaves at
    // the end, after the key.
    return finish_with_key(io, "midval", io.wait_key());
}
