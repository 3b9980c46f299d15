/* SPDX-License-Identifier: MIT */
/* partlist written by hand for speed, as the yardstick that the real one is
 * held to: each line is formatted into one buffer and leaves in a single
 * write(2), with no library layer in between. The enumeration is the same,
 * in 16-bit arithmetic. */

#include <stdlib.h>
#include <unistd.h>

static short ar[32768];
/* The longest line: 32767 parts of "-32768 " and the line feed. */
static char line[32767 * 7 + 1];

static void genvar(short *a, short qty, short c, short n) {
    int i;
    short sum = 0;
    a[c] = (short)(a[c] + 1);
    for (i = c + 1; i < qty; ++i) a[i] = a[c];
    for (i = 1; i < qty; ++i) sum = (short)(sum + a[i]);
    a[qty] = (short)(n - sum);
}

/* Writes the decimal text of v at p and returns the end of it. */
static char *put_integer(char *p, int v) {
    char digits[8];
    int len = 0;
    unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
    if (v < 0) *p++ = '-';
    do {
        digits[len++] = (char)('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (len > 0) *p++ = digits[--len];
    return p;
}

static int write_all(const char *bytes, size_t n) {
    while (n > 0) {
        ssize_t done = write(1, bytes, n);
        if (done < 0) return -1;
        bytes += done;
        n -= (size_t)done;
    }
    return 0;
}

static int viewvar(const short *a, short qty) {
    char *p = line;
    int i;
    for (i = 1; i <= qty; ++i) {
        p = put_integer(p, a[i]);
        *p++ = ' ';
    }
    *p++ = '\n';
    return write_all(line, (size_t)(p - line));
}

static short findchanged(const short *a, short qty) {
    short i = qty;
    while (i > 0 && (short)(a[qty] - a[i]) <= 1) --i;
    return i;
}

int main(void) {
    char input[64];
    size_t got = 0;
    ssize_t n;
    char *rest;
    short total, k, changed;
    while (got < sizeof input - 1 && (n = read(0, input + got, sizeof input - 1 - got)) > 0) {
        got += (size_t)n;
    }
    input[got] = '\0';
    total = (short)strtol(input, &rest, 0);
    k = (short)strtol(rest, NULL, 0);
    if (k < 0) return 1;
    for (changed = 1; changed > 0; changed = findchanged(ar, k)) {
        genvar(ar, k, changed, total);
        if (viewvar(ar, k) != 0) return 1;
    }
    return 0;
}
