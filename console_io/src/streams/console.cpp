// SPDX-License-Identifier: MIT
#include "console_io/console.h"

#include "console_io/int_text.h"
#include "console_io/key_wait.h"
#include "platform/lasting.h"
#include "platform/platform.h"

#include <cstring>

namespace console_io {

namespace {

// The standard console and its streams, standard output's first, since
// standard input is tied to it.
struct standard_parts {
    out_stream out{platform::standard_output(), platform::standard_line_end()};
    in_stream in{platform::standard_input(), &out};
    console io{out, in, platform::standard_error(), wait_for_key};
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

void append(char* text, std::size_t& size, const char* piece, std::size_t n) {
    if (n > message::capacity - size) n = message::capacity - size;
    std::memcpy(text + size, piece, n);
    size += n;
}

} // namespace

// The key wait is the platform's key read as it is: the code, or the reason
// it could not be read.
key_press wait_for_key() noexcept { return platform::read_key(); }

std::int16_t getch() noexcept { return wait_for_key().code; }

console& standard_console() noexcept { return parts.get().io; }

message& message::operator<<(const char* text) noexcept {
    append(text_, size_, text, std::strlen(text));
    return *this;
}

message& message::operator<<(const message& other) noexcept {
    append(text_, size_, other.text_, other.size_);
    return *this;
}

message& message::operator<<(int value) noexcept {
    char text[integer_text_size];
    std::size_t length = format_integer(value, text);
    append(text_, size_, text, length);
    return *this;
}

// Standard error ends its lines as standard output does, so that both read
// alike when they go to one file or console; a line feed inside the message
// (the fault report's two lines) ends its line the same way.
void write_line(byte_sink& sink, const message& line) noexcept {
    const bool crlf = platform::standard_line_end() == line_end::crlf;
    char text[2 * (message::capacity + 1)];
    std::size_t length = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        char c = i < line.size() ? line.data()[i] : '\n';
        if (c == '\n' && crlf) text[length++] = '\r';
        text[length++] = c;
    }
    write_all(sink, text, length);
}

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
