// SPDX-License-Identifier: MIT
#include "console_io/out_stream.h"

#include <cassert>

namespace console_io {

out_stream::out_stream(byte_sink& sink, line_end ends) noexcept
    : sink_(sink), ends_(ends), unit_buffered_(sink.is_char_device()),
      fast_limit_(unit_buffered_ ? 0 : buffer_size) {}

void out_stream::insert_slowly(const char* bytes, std::size_t n) noexcept {
    if (failed()) return;
    if (n <= buffer_size - used_) {
        if (n != 0) std::memcpy(buffer_ + used_, bytes, n);
        used_ += n;
    } else {
        overflow(bytes, n);
    }
    if (unit_buffered_) flush();
}

void out_stream::insert_slowly(char c) noexcept { insert_slowly(&c, 1); }

// Text longer than the room left: fill the buffer to its 512 bytes, hand it
// over, and go on with the rest, so that the sink always receives whole
// blocks while more text follows.
void out_stream::overflow(const char* bytes, std::size_t n) noexcept {
    while (n > 0 && !failed()) {
        if (used_ == buffer_size) write_buffer();
        std::size_t room = buffer_size - used_;
        std::size_t take = n < room ? n : room;
        std::memcpy(buffer_ + used_, bytes, take);
        used_ += take;
        bytes += take;
        n -= take;
    }
}

void out_stream::write_buffer() noexcept {
    assert(used_ <= buffer_size);
    std::size_t n = used_;
    used_ = 0;
    if (failed()) return;
    if (ends_ == line_end::lf) {
        write_or_fail(buffer_, n);
    } else {
        write_translated(n);
    }
}

// The block is counted before translation, so its translated form can be up
// to twice as long; it still leaves in one write. Out of line, so that the
// room it takes on the stack is no cost to the plain line feeds.
[[gnu::noinline]] void out_stream::write_translated(std::size_t n) noexcept {
    char translated[2 * buffer_size];
    std::size_t length = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (buffer_[i] == '\n') translated[length++] = '\r';
        translated[length++] = buffer_[i];
    }
    write_or_fail(translated, length);
}

// A write that does not complete fails the stream for good. Only a stream
// that has not failed writes, so one that completes leaves error_ as it is.
void out_stream::write_or_fail(const char* bytes, std::size_t n) noexcept {
    int error = write_all(sink_, bytes, n);
    if (error != 0) {
        error_ = error;
        fast_limit_ = 0;
    }
}

out_stream& end_line(out_stream& out) noexcept {
    out << '\n';
    out.flush();
    return out;
}

} // namespace console_io
