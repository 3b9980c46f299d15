// SPDX-License-Identifier: MIT
// The output stream: everything a program prints goes through one of these:
// texts, characters and Integers in plain decimal here, Reals through
// real_io.h, and end_line to end a line.
//
// Text collects in a 512-byte buffer and is handed to the sink when more text
// follows a full buffer, when a line is ended, before every read of the input
// stream tied to it, and at normal program end. When the sink is a character
// device at start (a terminal), the stream is also flushed after every
// insertion. A write that does not complete makes the stream failed for the
// rest of the run: it writes nothing more, and the program can ask why.
#pragma once

#include "console_io/byte_io.h"
#include "console_io/int_text.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console_io {

class out_stream {
public:
    static constexpr std::size_t buffer_size = 512;

    // Asks the sink once whether it is a character device; that decides unit
    // buffering for the stream's whole life.
    out_stream(byte_sink& sink, line_end ends) noexcept;
    ~out_stream() { flush(); }
    out_stream(const out_stream&) = delete;
    out_stream& operator=(const out_stream&) = delete;

    out_stream& operator<<(const char* text) noexcept { return insert(text, std::strlen(text)); }
    // A character, such as the blank after each part of a line, is an
    // insertion of its own, as insert would make it; its rare path takes it
    // by value, so that the common path never puts it in memory.
    out_stream& operator<<(char c) noexcept {
        std::size_t at = used_;
        if (fits_fast(at, 1)) {
            buffer_[at] = c;
            used_ = at + 1;
        } else {
            insert_slowly(c);
        }
        return *this;
    }
    out_stream& operator<<(std::int16_t value) noexcept {
        return insert_formatted<integer_text_size>(
            [value](char* text) noexcept { return format_integer(value, text); });
    }
    out_stream& operator<<(out_stream& (*manipulator)(out_stream&)) noexcept {
        return manipulator(*this);
    }

    // One insertion of n bytes: buffered, then flushed if unit buffering is on.
    //
    // The common case, text that fits a buffered stream in good state,
    // costs one comparison. There, as in insert_formatted, the place in the
    // buffer is read once before the text is stored and written once
    // after: the text's bytes may alias any member, so a member read after
    // them would come back from memory, and a run of insertions, such as
    // a line of Integers each followed by a blank, would wait on each such
    // load in turn. Read once, the place stays in a register across the run;
    // the rare paths return nothing, so that the compiler knows that the
    // stream after them is this one.
    out_stream& insert(const char* bytes, std::size_t n) noexcept {
        std::size_t at = used_;
        if (fits_fast(at, n)) {
            std::memcpy(buffer_ + at, bytes, n);
            used_ = at + n;
        } else {
            insert_slowly(bytes, n);
        }
        return *this;
    }

    // One insertion of a text of at most `most` bytes that `format` writes
    // at the place it is given, returning its length. The text is formatted
    // straight into the buffer when the buffer has room for `most` bytes
    // that insertions may fill without a flush, and into a local buffer,
    // then inserted, otherwise: at a terminal, on a failed stream, or near
    // the buffer's end. Either way it is written as an insertion of it
    // would be.
    template <std::size_t most, class Format>
    out_stream& insert_formatted(Format format) noexcept {
        std::size_t at = used_;
        if (fits_fast(at, most)) {
            std::size_t n = format(buffer_ + at);
            assert(n <= most);
            used_ = at + n;
        } else {
            insert_through_local<most>(format);
        }
        return *this;
    }

    // Hands everything buffered to the sink; an empty buffer costs nothing.
    void flush() noexcept {
        if (used_ != 0) write_buffer();
    }

    // Flushes, and from then on flushes after every insertion, as at a
    // terminal: for a stream that must still write once its owner has
    // passed its last flush (standard output after normal program end).
    void write_through() noexcept {
        flush();
        unit_buffered_ = true;
        fast_limit_ = 0;
    }

    bool unit_buffered() const noexcept { return unit_buffered_; }
    bool failed() const noexcept { return error_ != 0; }
    // The system's error code of the write that failed, or 0.
    int error() const noexcept { return error_; }

private:
    // Whether n more bytes, with `at` bytes buffered, fit the room that
    // insertions may fill without further checks: none while unit
    // buffering is on or once the stream has failed. `at` is at most
    // buffer_size and n the size of a text in memory, so the sum cannot
    // wrap.
    bool fits_fast(std::size_t at, std::size_t n) const noexcept { return at + n <= fast_limit_; }

    // The rare path of insert_formatted, kept out of line, so that every
    // insertion of a number costs one comparison and its formatting inline.
    template <std::size_t most, class Format>
    [[gnu::noinline]] void insert_through_local(Format format) noexcept {
        char text[most];
        std::size_t n = format(text);
        assert(n <= most);
        insert(text, n);
    }

    // The rest of insert: at a terminal, on a failed stream, or where the
    // text does not fit the room left.
    void insert_slowly(const char* bytes, std::size_t n) noexcept;
    void insert_slowly(char c) noexcept;
    void overflow(const char* bytes, std::size_t n) noexcept;
    // Empties the buffer into the sink, its line feeds in the stream's
    // line-end form; on a failed stream it only empties it.
    void write_buffer() noexcept;
    // write_buffer's path for the carriage-return form: writes the n
    // buffered bytes with each line feed translated.
    void write_translated(std::size_t n) noexcept;
    // Hands the bytes to the sink; a write that does not complete fails the
    // stream for good.
    void write_or_fail(const char* bytes, std::size_t n) noexcept;

    byte_sink& sink_;
    line_end ends_;
    bool unit_buffered_;
    int error_ = 0;
    std::size_t fast_limit_; // buffer_size, or 0 (see fits_fast)
    std::size_t used_ = 0;
    char buffer_[buffer_size];
};

// Ends a line: a line feed, then a flush whatever the buffering.
out_stream& end_line(out_stream& out) noexcept;

} // namespace console_io
