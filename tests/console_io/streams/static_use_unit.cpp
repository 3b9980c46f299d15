// SPDX-License-Identifier: MIT
// A unit of static_use_probe other than main's, whose static objects use the
// standard console from their initialisers and destructors: one holds a
// reference to the output stream taken before main, one writes before main
// and, when it is torn down after main, reads an Integer and writes it.

#include "console_io/console.h"

#include <cstdint>

namespace {

console_io::out_stream& early = console_io::standard_console().out;

struct static_user {
    static_user() { early << "before main\n"; }
    ~static_user() {
        std::int16_t value = 0;
        console_io::standard_console().in >> value;
        early << "after main read " << value << "\n";
    }
    static_user(const static_user&) = delete;
    static_user& operator=(const static_user&) = delete;
};

const static_user user;

} // namespace
