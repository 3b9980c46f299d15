// SPDX-License-Identifier: MIT
// The one shape of every formatted read, whatever the number: the common
// steps on a cursor, the number's scanner on the same cursor, its outcome
// settled against a failed read of the source, the position handed back to
// the stream, and then the value stored or the stream failed. Both number
// types call it, so that they consume, fail and report alike.
#pragma once

#include "console_io/in_stream.h"
#include "streams/scan_cursor.h"

namespace console_io {

// A scanner reads one number from the cursor into its variable, writing it
// only on success, and returns its outcome; the driver below does the rest.
template <class T>
using number_scanner = scan_outcome (*)(scan_cursor&, T&);

// The scanner on a cursor whose read has begun: its outcome settled, the
// position handed back, the value stored only on success. Always inlined,
// so that the cursor stays in registers through the scanner.
template <class T, number_scanner<T> scan>
[[gnu::always_inline]] inline scan_outcome scan_number(scan_cursor& cursor, T& value) {
    T read{};
    scan_outcome outcome = cursor.with_read_error(scan(cursor, read));
    cursor.commit();
    if (outcome == scan_outcome::ok) value = read;
    return outcome;
}

// The whole read of a number, on one cursor from the whitespace on:
// nothing at all on a failed stream; otherwise the flush of the tied
// stream, the whitespace, the scanner, and the stream failed when the
// number was not there.
template <class T, number_scanner<T> scan>
[[gnu::always_inline]] inline in_stream& read_number(in_stream& in, T& value) {
    scan_cursor cursor(in);
    if (cursor.begin()) {
        scan_outcome outcome = scan_number<T, scan>(cursor, value);
        if (outcome != scan_outcome::ok) cursor.fail(outcome);
    }
    return in;
}

} // namespace console_io
