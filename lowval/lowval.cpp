// SPDX-License-Identifier: MIT
// lowval's work: the smallest of the numbers before the zero; the end of
// the input ends the series as a zero would. The key's code is the exit
// status.

#include "lowval/lowval.h"

#include "console_io/real_io.h"

#include <bit>
#include <cstdint>

namespace {

using integer = std::int16_t;
using real = float;

// The starting value, the Real nearest 3.37e38. It is the result whenever
// no number before the zero lies below it: for an empty series, and for one
// of numbers from 3.37e38 up, none of which replaces it.
constexpr std::uint32_t start_bits = 0x7F7D87D7;

} // namespace

int run_lowval(console_io::console& io) {
    real min = std::bit_cast<real>(start_bits);
    for (integer f = 1; f != 0;) {
        real current = 0;
        io.in >> current;
        if (!io.in.good()) {
            if (io.in.failure() == console_io::scan_outcome::end_of_input) break;
            return refuse_read(io, "lowval", "a real number");
        }
        if (current == 0) {
            f = 0; // The zero, of either sign, ends the series and is no candidate.
        } else if (current < min) {
            min = current;
        }
    }
    io.out << "Minimum value is " << min << "\n";

    // The key wait flushes nothing: redirected, the result line leaves at
    // the end, after the key.
    return finish_with_key(io, "lowval", io.wait_key());
}
