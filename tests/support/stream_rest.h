// SPDX-License-Identifier: MIT
// What an input stream has not yet delivered, for the checks of the
// library's tests; they reach the scanners' cursor through the library's
// internals.
#pragma once

#include "streams/scan_cursor.h"

#include <string>

namespace console_io::testing {

// Takes every character that is left, to the end of the input, and returns
// them.
inline std::string rest_of(in_stream& in) {
    std::string rest;
    scan_cursor cursor(in);
    for (int c; (c = cursor.peek()) != in_stream::end; cursor.advance()) rest += static_cast<char>(c);
    cursor.commit();
    return rest;
}

} // namespace console_io::testing
