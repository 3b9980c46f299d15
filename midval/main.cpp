// midval: asks for a count and then for that many real numbers, and prints
// the middle value of the list in the order entered: the middle element
// when the count is odd, the mean of the two middle elements when it is
// even. The list is not sorted. It then waits for a key, whose code is the
// exit status.

#include "console_io/console.h"
#include "console_io/key_wait.h"
#include "console_io/real_io.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

using console_io::in;
using console_io::out;

namespace {

using integer = std::int16_t;
using real = float;

// Room for every count an Integer can hold; element 0 is never used.
constexpr int capacity = 32768;

// The constant two, divisor of the parity test and of both halvings.
constexpr real two = 2.0f;

} // namespace

int main() {
    out << "Enter array elements count\n";
    integer n = 0;
    if (!(in >> n).good()) return console_io::refuse_read("midval", "the count of numbers");
    if (n < 1) {
        char what[64];
        std::snprintf(what, sizeof what, "the count must be at least 1, not %d", n);
        return console_io::refuse("midval", what);
    }

    out << "Enter array\n";
    real a[capacity];
    // The index is wider than an Integer: with n = 32767 an Integer index
    // would wrap to -32768 after the last element and go on reading below
    // the array.
    for (int i = 1; i <= n; ++i) {
        if (!(in >> a[i]).good()) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "number %d of %d", i, n);
            return console_io::refuse_read("midval", expected);
        }
    }

    real result;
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
    out << "Result " << result << "\n";

    // The key wait flushes nothing: redirected, the result line leaves at
    // the end, after the key.
    int key = console_io::getch();
    return console_io::finish("midval", key);
}
