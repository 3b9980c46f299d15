// lowval: reads real numbers until a zero and prints the smallest of those
// before the zero, then waits for a key, whose code is the exit status. The
// end of the input ends the series as a zero would.

#include "console_io/console.h"
#include "console_io/key_wait.h"
#include "console_io/real_io.h"

#include <bit>
#include <cstdint>

using console_io::in;
using console_io::out;

namespace {

using integer = std::int16_t;
using real = float;

// The starting value, 3.37e38: below the largest Real, so that larger
// inputs never replace it.
constexpr std::uint32_t start_bits = 0x7F7D87D7;

} // namespace

int main() {
    real min = std::bit_cast<real>(start_bits);
    for (integer f = 1; f != 0;) {
        real current = 0;
        in >> current;
        if (!in.good()) {
            if (in.failure() == console_io::scan_outcome::end_of_input) break;
            return console_io::refuse_read("lowval", "a real number");
        }
        if (current == 0) {
            f = 0; // The zero, of either sign, ends the series and is no candidate.
        } else if (current < min) {
            min = current;
        }
    }
    out << "Minimum value is " << min << "\n";

    // The key wait flushes nothing: redirected, the result line leaves at
    // the end, after the key.
    int key = console_io::getch();
    return console_io::finish("lowval", key);
}
