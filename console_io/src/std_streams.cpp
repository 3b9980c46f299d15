#include "console_io/console.h"

#include "platform.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace console_io {

// One translation unit holds both, so `out` is built before `in` ties to it
// and is torn down after it, flushing at normal program end.
out_stream out(platform::standard_output(), build_line_end());
in_stream in(platform::standard_input(), &out);

namespace {

// Writes the pieces as one line on standard error, in a single write so
// that the line cannot be torn apart by other writers.
void report_line(std::initializer_list<const char*> pieces) {
    char line[512];
    std::size_t length = 0;
    for (const char* piece : pieces) {
        std::size_t n = std::strlen(piece);
        if (n > sizeof line - 1 - length) n = sizeof line - 1 - length;
        std::memcpy(line + length, piece, n);
        length += n;
    }
    line[length++] = '\n';
    platform::write_standard_error(line, length);
}

} // namespace

int finish(const char* program, int status) noexcept {
    out.flush();
    if (!out.failed()) return status;
    report_line({program, ": write error: ", platform::error_text(out.error())});
    return 1;
}

int refuse(const char* program, const char* what) noexcept {
    finish(program, 1);
    report_line({program, ": ", what});
    return 1;
}

int refuse_read(const char* program, const char* expected) noexcept {
    finish(program, 1);
    // Where the read stopped: the character itself when it can be shown,
    // its code otherwise, nothing at the end of the input; the system's
    // reason when reading failed.
    char where[96] = "";
    int c = in.stop_char();
    if (in.failure() == scan_outcome::read_error) {
        std::snprintf(where, sizeof where, " (%s)", platform::error_text(in.read_error()));
    } else if (c > ' ' && c < 127) {
        std::snprintf(where, sizeof where, " (at \"%c\")", c);
    } else if (c != in_stream::end) {
        std::snprintf(where, sizeof where, " (at byte 0x%02x)", static_cast<unsigned>(c));
    }
    report_line({program, ": expected ", expected, ": ", describe(in.failure()), where});
    return 1;
}

} // namespace console_io
