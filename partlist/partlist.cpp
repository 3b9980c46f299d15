// SPDX-License-Identifier: MIT
// partlist's work. All arithmetic on the parts is 16-bit and wraps, as the
// Integers it reads do.

#include "partlist/partlist.h"

#include <cstdint>

using console_io::end_line;
using console_io::out_stream;

namespace {

using integer = std::int16_t;

// The most parts this build has room for: every k an Integer can hold, or
// fewer where the program shares one 64 KiB segment with its data and
// stack (chosen by the build as PARTLIST_MOST_PARTS).
constexpr int most_parts = PARTLIST_MOST_PARTS;
static_assert(most_parts >= 1 && most_parts <= 32767);

// Room for the parts, plus element 0, which is no part. Static, not on the
// stack: 64 KiB there would not survive a small stack limit.
integer ar[most_parts + 1];

integer wrap(int v) { return static_cast<integer>(static_cast<std::uint16_t>(v)); }

// Turns a into the next partition: the part at c goes up by one, the parts
// after it up to qty - 1 level up to it, and the last part takes the rest.
void genvar(integer* a, integer qty, integer c, integer n) {
    a[c] = wrap(a[c] + 1);
    for (int i = c + 1; i < qty; ++i) a[i] = a[c];
    integer sum = 0;
    for (int i = 1; i < qty; ++i) sum = wrap(sum + a[i]);
    a[qty] = wrap(n - sum);
}

// Prints parts 1 to qty on one line, each followed by a blank.
void viewvar(out_stream& out, const integer* a, integer qty) {
    for (int i = 1; i <= qty; ++i) out << a[i] << ' ';
    out << end_line;
}

// The last position whose part is at least 2 below the last part, or 0 when
// none is: then the current partition is the last.
integer findchanged(const integer* a, integer qty) {
    integer i = qty;
    while (i > 0 && wrap(a[qty] - a[i]) <= 1) --i;
    return i;
}

} // namespace

int run_partlist(console_io::console& io) {
    integer n = 0;
    integer k = 0;
    if (!(io.in >> n).good()) return refuse_read(io, "partlist", "n, the number to split");
    if (!(io.in >> k).good()) return refuse_read(io, "partlist", "k, the number of parts");
    if (k < 0) {
        return refuse(io, "partlist",
                      console_io::message()
                          << "the number of parts must not be negative, not " << k);
    }
    if (k > most_parts) {
        return refuse(io, "partlist",
                      console_io::message()
                          << "the number of parts must be at most " << most_parts << ", not " << k);
    }

    // Element 1 is cleared even for k = 0, where the first genvar still
    // raises it before it stores n into element 0.
    int cleared = k > 1 ? k : 1;
    for (int i = 0; i <= cleared; ++i) ar[i] = 0;
    // Once the output has failed, nothing more can reach it.
    for (integer changed = 1; changed > 0 && !io.out.failed(); changed = findchanged(ar, k)) {
        genvar(ar, k, changed, n);
        viewvar(io.out, ar, k);
    }
    return finish(io, "partlist", 0);
}
