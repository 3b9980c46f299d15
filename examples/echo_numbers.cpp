// SPDX-License-Identifier: MIT
// echo_numbers: reads an Integer and a Real from standard input and prints
// them back on one line, by the same rules as partlist, midval and lowval.
#include <console_io/console.h>
#include <console_io/real_io.h>

#include <cstdint>

int main() {
    console_io::console& io = console_io::standard_console();
    std::int16_t count = 0;
    float value = 0;
    if (!(io.in >> count >> value).good()) {
        return console_io::refuse_read(io, "echo_numbers", "an integer and a real number");
    }
    io.out << count << ' ' << value << console_io::end_line;
    return console_io::finish(io, "echo_numbers", 0);
}
