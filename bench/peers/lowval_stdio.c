/* SPDX-License-Identifier: MIT */
/* lowval written with C stdio, as a yardstick for the real one: getc for
 * every character, strtof for each number. Same series rule (a zero or the
 * end of the input ends it), same starting value, same result line. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/* Reads the next blank-separated word into word; 0 at the end of input. */
static int read_word(char *word, size_t size) {
    size_t n = 0;
    int c;
    while ((c = getc(stdin)) != EOF && is_space(c)) {
    }
    while (c != EOF && !is_space(c)) {
        if (n + 1 < size) word[n++] = (char)c;
        c = getc(stdin);
    }
    word[n] = '\0';
    return n > 0;
}

/* The text of the Real rule for these values: six places, fixed from
 * 0.0001 up to 10^7 and scientific otherwise, trailing zeros dropped. */
static void print_result(float min) {
    double x = min, magnitude = x < 0 ? -x : x;
    int fixed = magnitude >= 0.0001 && magnitude < 1e7;
    char text[64], *point, *tail, *keep;
    snprintf(text, sizeof text, fixed ? "%.6f" : "%.6e", x);
    point = strchr(text, '.');
    tail = fixed ? text + strlen(text) : strchr(text, 'e');
    keep = tail;
    while (keep > point + 1 && keep[-1] == '0') --keep;
    if (keep == point + 1) --keep;
    memmove(keep, tail, strlen(tail) + 1);
    printf("Minimum value is %s\n", text);
}

int main(void) {
    union { unsigned bits; float value; } start = {0x7F7D87D7u};
    float min = start.value;
    char word[128];
    while (read_word(word, sizeof word)) {
        char *end;
        float current = strtof(word, &end);
        if (end == word || *end != '\0' || current == 0) break;
        if (current < min) min = current;
    }
    print_result(min);
    return 0;
}
