/* SPDX-License-Identifier: MIT */
/* partlist written with C stdio, as a yardstick for the real one: scanf to
 * read, printf for each part, and fflush after each line so that every line
 * leaves at once, as partlist's do. The enumeration is the same, in 16-bit
 * arithmetic. */

#include <stdio.h>

static short ar[32768];

static void genvar(short *a, short qty, short c, short n) {
    int i;
    short sum = 0;
    a[c] = (short)(a[c] + 1);
    for (i = c + 1; i < qty; ++i) a[i] = a[c];
    for (i = 1; i < qty; ++i) sum = (short)(sum + a[i]);
    a[qty] = (short)(n - sum);
}

static void viewvar(const short *a, short qty) {
    int i;
    for (i = 1; i <= qty; ++i) printf("%d ", a[i]);
    putchar('\n');
    fflush(stdout);
}

static short findchanged(const short *a, short qty) {
    short i = qty;
    while (i > 0 && (short)(a[qty] - a[i]) <= 1) --i;
    return i;
}

int main(void) {
    short n = 0, k = 0, changed;
    if (scanf("%hd %hd", &n, &k) != 2 || k < 0) return 1;
    for (changed = 1; changed > 0; changed = findchanged(ar, k)) {
        genvar(ar, k, changed, n);
        viewvar(ar, k);
    }
    return 0;
}
