// SPDX-License-Identifier: MIT
#include "console_io/console.h"

#include "platform/lasting.h"
#include "platform/platform.h"
#include "streams/standard_keys.h"

namespace console_io {

namespace {

// The standard console and its streams, standard output's first, since
// standard input is tied to it.
struct standard_parts {
    out_stream out{platform::standard_output(), platform::standard_line_end()};
    in_stream in{platform::standard_input(), &out};
    console io{
        out, in, {platform::standard_error(), platform::standard_line_end()}, standard_keys()};
};

// Built on first use, which is a static initialiser of the program that asks
// for the console or else this file's own below, and never torn down, so
// that every static initialiser and destructor of the program finds them
// whole, whatever the order in which the compiler and the linker run them.
constinit platform::lasting<standard_parts> parts;

// Normal program end flushes standard output, in this file's turn among the
// static destructors. A static destructor that runs after it still gets
// its output written: from then on the stream is flushed after every
// insertion.
struct program_end {
    program_end() noexcept { standard_console(); }
    ~program_end() { standard_console().out.write_through(); }
    program_end(const program_end&) = delete;
    program_end& operator=(const program_end&) = delete;
};
const program_end at_program_end;

} // namespace

console& standard_console() noexcept { return parts.get().io; }

int finish(console& io, const char* program, int status) noexcept {
    io.out.flush();
    if (!io.out.failed()) return status;
    write_line(io.messages,
               message() << program << ": write error: " << platform::error_text(io.out.error()));
    return 1;
}

int finish_with_key(console& io, const char* program, key_press key) noexcept {
    if (key.error == 0) return finish(io, program, key.code);
    return refuse(io, program,
                  message() << "the key could not be read (" << platform::error_text(key.error)
                            << ")");
}

int refuse(console& io, const char* program, const message& what) noexcept {
    finish(io, program, 1);
    write_line(io.messages, message() << program << ": " << what);
    return 1;
}

int refuse_read(console& io, const char* program, const message& expected) noexcept {
    finish(io, program, 1);
    message line;
    line << program << ": expected " << expected << ": " << describe(io.in.failure());
    // Where the read stopped: the character itself when it can be shown,
    // its code otherwise, nothing at the end of the input; the system's
    // reason when reading failed.
    int c = io.in.stop_char();
    if (io.in.failure() == scan_outcome::read_error) {
        line << " (" << platform::error_text(io.in.read_error()) << ")";
    } else if (c > ' ' && c < 127) {
        const char shown[] = {static_cast<char>(c), '\0'};
        line << " (at \"" << shown << "\")";
    } else if (c != in_stream::end) {
        constexpr char hex[] = "0123456789abcdef";
        const char code[] = {hex[(c >> 4) & 15], hex[c & 15], '\0'};
        line << " (at byte 0x" << code << ")";
    }
    write_line(io.messages, line);
    return 1;
}

} // namespace console_io
