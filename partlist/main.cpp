// partlist: reads n and k from standard input and prints every partition of
// n into exactly k positive parts, one line each, every part followed by a
// blank. Each partition is non-decreasing, and they come in lexicographic
// order. All arithmetic on the parts is 16-bit and wraps, as the Integers it
// reads do.

#include "console_io/console.h"

#include <cstdint>
#include <cstdio>

using console_io::end_line;
using console_io::in;
using console_io::out;

namespace {

using integer = std::int16_t;

// Room for every k an Integer can hold, plus element 0, which is no part.
constexpr int capacity = 32768;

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
void viewvar(const integer* a, integer qty) {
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

int main() {
    integer n = 0;
    integer k = 0;
    if (!(in >> n).good()) return console_io::refuse_read("partlist", "n, the number to split");
    if (!(in >> k).good()) return console_io::refuse_read("partlist", "k, the number of parts");
    if (k < 0) {
        char what[64];
        std::snprintf(what, sizeof what, "the number of parts must not be negative, not %d", k);
        return console_io::refuse("partlist", what);
    }

    integer ar[capacity];
    // Element 1 is cleared even for k = 0, where the first genvar still
    // raises it before it stores n into element 0.
    int cleared = k > 1 ? k : 1;
    for (int i = 0; i <= cleared; ++i) ar[i] = 0;
    // Once standard output has failed, nothing more can reach it.
    for (integer changed = 1; changed > 0 && !out.failed(); changed = findchanged(ar, k)) {
        genvar(ar, k, changed, n);
        viewvar(ar, k);
    }
    return console_io::finish("partlist", 0);
}
