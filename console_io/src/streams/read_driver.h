// SPDX-License-Identifier: MIT
// The one shape of every formatted read, whatever the number: the stream's
// common steps, the number's scanner on a cursor over the stream's block,
// its outcome settled against a failed read of the source, the position
// handed back, and then the value stored or the stream failed. Both number
// types call it, so that they consume, fail and report alike.
#pragma once

#include "console_io/in_stream.h"
#include "streams/scan_cursor.h"

namespace console_io {

// A scanner reads one number from the cursor into its variable, writing it
// only on success, and returns its outcome; the driver below does the rest.
template <class T>
using number_scanner = scan_outcome (*)(scan_cursor&, T&);

// The whole read of a number: the stream begins it (nothing at all on a
// failed stream; otherwise the flush of the tied stream and the
// whitespace) and hands out its block; the scanner runs on a cursor over
// it, its outcome settled against a failed read of the source, the
// position handed back, the value stored only on success, and the stream
// failed when the number was not there. Always inlined, so that the cursor
// stays in registers through the scanner.
template <class T, number_scanner<T> scan>
[[gnu::always_inline]] inline in_stream& read_number(in_stream& in, T& value) {
    if (detail::in_block* block = in.begin_read()) {
        scan_cursor cursor(*block);
        T read{};
        scan_outcome outcome = cursor.with_read_error(scan(cursor, read));
        cursor.commit();
        if (outcome == scan_outcome::ok) value = read;
        in.end_read(outcome);
    }
    return in;
}

} // namespace console_io
