// SPDX-License-Identifier: MIT
// The scanners' side of the input stream: a cursor over its block, the
// common steps that come before every conversion, and the character
// classes of the number forms.
#pragma once

#include "console_io/in_stream.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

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
    // begin() on a cursor of its own, which hands its position back: for
    // the checks of tests and fuzz targets, which then scan on another.
    static bool begin_read(in_stream& in) noexcept {
        scan_cursor cursor(in);
        bool ready = cursor.begin();
        cursor.commit();
        return ready;
    }
    // Makes the stream failed, remembering why and where it stopped.
    static void fail(in_stream& in, scan_outcome why) noexcept { in.fail(why); }
    // The next character of the stream (0 to 255, or in_stream::end), not
    // taken; for the checks of tests and fuzz targets.
    static int peek(in_stream& in) noexcept { return in.peek(); }

    explicit scan_cursor(in_stream& in) noexcept
        : in_(&in), next_(in.data()), last_(in.data_end()), origin_(address(next_)) {}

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

    // The characters taken since the cursor was made.
    std::size_t taken() const noexcept { return address(next_) - origin_; }
    // Hands the position back to the stream.
    void commit() noexcept { in_->consume_to(next_); }

private:
    static std::uintptr_t address(const char* p) noexcept {
        return reinterpret_cast<std::uintptr_t>(p);
    }

    // The block is used up: the stream reads the next one (or finds the
    // end), and the cursor starts over on it.
    int next_block() noexcept {
        std::size_t before = taken();
        in_->consume_to(next_);
        int c = in_->peek();
        next_ = in_->data();
        last_ = in_->data_end();
        origin_ = address(next_) - before;
        return c;
    }

    in_stream* in_;
    const char* next_;
    const char* last_;
    // Where next_ would stand had every character taken come from this
    // block, as an address, so that taken() is one subtraction; it may lie
    // before the block, which is why it is no pointer.
    std::uintptr_t origin_;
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
