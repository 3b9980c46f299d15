#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the input of lowval's benchmark: a series of Reals ended by a zero.

The series mixes the forms a person or a program would type: integers, one
to nine fraction digits, exponents, and signs (mostly none, some minus, a
few plus). No value is zero or rounds to zero, and none lies outside the
single-precision range, so every reader stops at the final 0 and nothing
is clamped. The same seed gives the same bytes on every machine: the
numbers come from a 64-bit xorshift generator of this file's own, not from
the random module.

Usage: lowval_input.py OUTPUT [--count N] [--seed S]
"""

import argparse

MASK = (1 << 64) - 1


class Xorshift:
    """xorshift64*: small, fast enough, and the same everywhere."""

    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15) & MASK or 1

    def next(self):
        x = self.state
        x ^= x >> 12
        x ^= (x << 25) & MASK
        x ^= x >> 27
        self.state = x
        return (x * 0x2545F4914F6CDD1D) & MASK


def one_value(bits):
    """The text of one non-zero Real, chosen by the 64 random bits."""
    kind = bits & 15
    sign = "-" if (bits >> 4) & 3 == 0 else "+" if (bits >> 6) & 15 == 0 else ""
    digits = str(1 + (bits >> 12) % 99999)
    if kind < 5:  # an integer of one to five digits
        return sign + digits[: 1 + (bits >> 8) % 5]
    fraction = str((bits >> 32) % 1000000000).rjust(9, "0")[: 1 + (bits >> 10) % 9]
    if kind < 14:  # one to nine fraction digits
        return sign + digits[: 1 + (bits >> 8) % 2] + "." + fraction
    exponent = (bits >> 40) % 61 - 30  # e-30 to e+30: never zero, never clamped
    return sign + digits[:1] + "." + fraction + "e" + str(exponent)


def write_series(out, count, seed):
    """Writes count values, ten to a line, then a line holding 0."""
    rng = Xorshift(seed)
    line = []
    for i in range(count):
        line.append(one_value(rng.next()))
        if len(line) == 10 or i == count - 1:
            out.write(" ".join(line) + "\n")
            line.clear()
    out.write("0\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--count", type=int, default=8_000_000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    with open(args.output, "w", buffering=1 << 20) as out:
        write_series(out, args.count, args.seed)


if __name__ == "__main__":
    main()
