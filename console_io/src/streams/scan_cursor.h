// SPDX-License-Identifier: MIT
// The scanners' side of the input stream: a cursor over its block, and the
// character classes of the number forms.
#pragma once

#include "console_io/in_stream.h"

#include <cassert>
#include <cstddef>

namespace console_io {

using detail::is_space;
constexpr bool is_decimal_digit(int c) { return c >= '0' && c <= '9'; }

// A scanner's hold on the stream's block once the stream has begun a read
// (in_stream::begin_read). The position lives in the cursor, a local that
// the compiler keeps in registers, rather than in the block's members,
// which it has to store and load again around every character because a
// char access may alias them. The position goes back to the block only at
// its end, to read the next one, and at commit(). While a cursor is in
// use, the block is read through it alone.
class scan_cursor {
public:
    explicit scan_cursor(detail::in_block& block) noexcept
        : block_(&block), next_(block.data()), last_(block.data_end()) {}

    // What a scanner's outcome becomes: a number that ran into a failed
    // read of the source did not end, it was cut, and is refused as
    // read_error however it looked.
    scan_outcome with_read_error(scan_outcome outcome) const noexcept {
        return block_->read_error() != 0 ? scan_outcome::read_error : outcome;
    }

    // As in_block::peek() and advance(); advance() requires peek() != end.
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

    // Hands the position back to the block.
    void commit() noexcept { block_->consume_to(next_); }

private:
    // The block is used up: it reads the next one from the source (or finds
    // the end), and the cursor starts over on it.
    int next_block() noexcept {
        block_->consume_to(next_);
        int c = block_->peek();
        next_ = block_->data();
        last_ = block_->data_end();
        return c;
    }

    detail::in_block* block_;
    const char* next_;
    const char* last_;
};

} // namespace console_io
