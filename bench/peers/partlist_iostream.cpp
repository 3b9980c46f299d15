// SPDX-License-Identifier: MIT
// partlist written the obvious C++ way, as a yardstick for the real one:
// iostreams for reading and printing, std::endl to end and flush each line.
// The enumeration is the same, in 16-bit arithmetic.

#include <iostream>

namespace {

short ar[32768];

void genvar(short* a, short qty, short c, short n) {
    a[c] = static_cast<short>(a[c] + 1);
    for (int i = c + 1; i < qty; ++i) a[i] = a[c];
    short sum = 0;
    for (int i = 1; i < qty; ++i) sum = static_cast<short>(sum + a[i]);
    a[qty] = static_cast<short>(n - sum);
}

void viewvar(const short* a, short qty) {
    for (int i = 1; i <= qty; ++i) std::cout << a[i] << ' ';
    std::cout << std::endl;
}

short findchanged(const short* a, short qty) {
    short i = qty;
    while (i > 0 && static_cast<short>(a[qty] - a[i]) <= 1) --i;
    return i;
}

} // namespace

int main() {
    short n = 0;
    short k = 0;
    if (!(std::cin >> n >> k) || k < 0) return 1;
    for (short changed = 1; changed > 0; changed = findchanged(ar, k)) {
        genvar(ar, k, changed, n);
        viewvar(ar, k);
    }
    return 0;
}
