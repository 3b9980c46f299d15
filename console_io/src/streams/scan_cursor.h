// SPDX-License-Identifier: MIT
// The scanners' side of the input stream: a cursor over its block, the
// common steps that come before every conversion, and the character
// classes of the number forms.
#pragma once

#include "console_io/in_stream.h"

#include <cassert>
#include <cstddef>

namespace console_io {

// Whitespace of the number forms: tab, line feed, vertical tab, form feed,
// carriage return and space. Nothing above code 127 is whitespace.
constexpr bool is_space(int c) { return (c >= 9 && c <= 13) || c == ' '; }
constexpr bool is_decimal_digit(int c) { return c >= '0' && c <= '9'; }

// A scanner's hold on the stream's characters. The position lives in the
// cursor, a local that the compiler keeps in registers, rather than in the
// stream's members, which it has to store and load again around every
// character because a char access may alias them. The position goes back
// to the stream only at the end of a block, to read the next one, and at
// commit(). While a cursor is in use, the stream is read through it alone.
class scan_cursor {
public:
    explicit scan_cursor(in_stream& in) noexcept
        : in_(&in), next_(in.data()), last_(in.data_end()) {}

    // The common steps of every read: nothing at all on a failed stream,
    // then the flush of the tied stream, then whitespace skipped. Returns
    // whether a scanner may go on with this cursor; when it may not, the
    // stream has failed at the end of the input (or was failed already),
    // and the cursor has handed its position back.
    bool begin() noexcept;

    // What a scanner's outcome becomes: a number that ran into a failed
    // read of the source did not end, it was cut, and is refused as
    // read_error however it looked.
    scan_outcome with_read_error(scan_outcome outcome) const noexcept {
        return in_->read_error() != 0 ? scan_outcome::read_error : outcome;
    }

    // As in_stream::peek() and advance(); advance() requires peek() != end.
    int peek() noexcept {
        return next_ != last_ ? static_cast<unsigned char>(*next_) : next_block();
    }
    void advance() noexcept { ++next_; }
    // Takes the character peek() returned and returns the one after it.
    int take() noexcept {
        advance();
        return peek();
    }

    // For scanners that look at several characters in one step: how many
    // are left in the block, where they start, and taking n of them, which
    // requires n <= buffered().
    std::size_t buffered() const noexcept { return static_cast<std::size_t>(last_ - next_); }
    const char* position() const noexcept { return next_; }
    void advance(std::size_t n) noexcept {
        assert(n <= buffered());
        next_ += n;
    }

    // Hands the position back to the stream.
    void commit() noexcept { in_->consume_to(next_); }
    // Makes the stream failed after the number was refused, remembering why
    // and where the read stopped; requires commit() first.
    void fail(scan_outcome why) noexcept { in_->fail(why); }

private:
    // The block is used up: the stream reads the next one (or finds the
    // end), and the cursor starts over on it.
    int next_block() noexcept {
        in_->consume_to(next_);
        int c = in_->peek();
        next_ = in_->data();
        last_ = in_->data_end();
        return c;
    }

    in_stream* in_;
    const char* next_;
    const char* last_;
};

inline bool scan_cursor::begin() noexcept {
    if (!in_->good()) return false;
    // A read flushes first, so the prompt shows before we wait.
    if (in_->tie_ != nullptr) in_->tie_->flush();
    int c;
    while (is_space(c = peek())) advance();
    if (c != in_stream::end) return true;
    commit();
    in_->fail_at_end();
    return false;
}

} // namespace console_io
