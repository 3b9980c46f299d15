// SPDX-License-Identifier: MIT
#include "console_io/console.h"
#include "console_io/int_text.h"

#include <cstring>

namespace console_io {
namespace {

void append(char* text, std::size_t& size, const char* piece, std::size_t n) {
    if (n > message::capacity - size) n = message::capacity - size;
    std::memcpy(text + size, piece, n);
    size += n;
}

} // namespace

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

// A line feed inside the message (the fault report's two lines) ends its
// line as the one at its end does.
void write_line(const message_sink& to, const message& line) noexcept {
    const bool crlf = to.ends == line_end::crlf;
    char text[2 * (message::capacity + 1)];
    std::size_t length = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        char c = i < line.size() ? line.data()[i] : '\n';
        if (c == '\n' && crlf) text[length++] = '\r';
        text[length++] = c;
    }
    write_all(to.sink, text, length);
}

} // namespace console_io
