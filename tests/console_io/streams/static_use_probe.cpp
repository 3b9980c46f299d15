// SPDX-License-Identifier: MIT
// static_use_probe: main reads an Integer from the standard console and
// writes it, and a local static writes when it is torn down, so that the
// static objects of static_use_unit.cpp, used before and after main, have
// main's own work between them.

#include "console_io/console.h"

#include <cstdint>

namespace {

struct local_user {
    ~local_user() { console_io::standard_console().out << "local static torn down\n"; }
};

} // namespace

int main() {
    static const local_user user;
    console_io::console& io = console_io::standard_console();
    std::int16_t value = 0;
    io.in >> value;
    io.out << "main read " << value << "\n";
    return console_io::finish(io, "static_use_probe", 0);
}
