// SPDX-License-Identifier: MIT
// What an input stream has not yet delivered, for the checks of the
// library's tests and fuzz targets: the next character, the rest (through
// the scanners' cursor, which is the library's own), and the count a read
// took, from what it left.
#pragma once

#include "streams/scan_cursor.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace console_io::testing {

// The next character that the stream has not delivered (0 to 255, or
// in_stream::end), not taken.
inline int next_of(in_stream& in) { return in.block().peek(); }

// Takes every character that is left, to the end of the input, and returns
// them.
inline std::string rest_of(in_stream& in) {
    std::string rest;
    scan_cursor cursor(in.block());
    for (int c; (c = cursor.peek()) != in_stream::end; cursor.advance()) {
        rest += static_cast<char>(c);
    }
    cursor.commit();
    return rest;
}

// How many characters a read of `text` took after its leading whitespace,
// given what it left unread; for texts that hold no carriage return and no
// Ctrl-Z, which the stream drops or stops at.
inline std::size_t taken_after_space(std::string_view text, std::string_view rest) {
    std::size_t space = 0;
    while (space < text.size() && is_space(static_cast<unsigned char>(text[space]))) ++space;
    return text.size() - space - rest.size();
}

} // namespace console_io::testing
