// SPDX-License-Identifier: MIT
// Not part of the API: the input stream's block and the source it is read
// from, which the library's number scanners walk once the stream has begun
// a read for them (in_stream::begin_read). A program reads through
// in_stream's operator>> alone.
#pragma once

#include "console_io/byte_io.h"

#include <cassert>
#include <cstddef>

namespace console_io::detail {

// Whitespace of the number forms: tab, line feed, vertical tab, form feed,
// carriage return and space. Nothing above code 127 is whitespace.
constexpr bool is_space(int c) { return (c >= 9 && c <= 13) || c == ' '; }

// Bytes arrive from the source in blocks of up to 512. Carriage returns
// are dropped wherever they stand, and a Ctrl-Z ends the input: nothing at
// or after it is ever delivered, and the source is not read again.
class in_block {
public:
    static constexpr std::size_t size = 512;
    static constexpr int end = -1;

    explicit in_block(byte_source& source) noexcept : source_(source) {}
    in_block(const in_block&) = delete;
    in_block& operator=(const in_block&) = delete;
    ~in_block() = default;

    // The next character (0 to 255, or `end`) without taking it, reading
    // the next block when this one is used up; and taking it, which
    // requires peek() != end.
    int peek() noexcept {
        return next_ < last_ ? static_cast<unsigned char>(block_[next_]) : refill();
    }
    void advance() noexcept { ++next_; }

    // The characters of the block not yet taken, for scanners that walk
    // them with pointers of their own: data() up to data_end(), carriage
    // returns already dropped and nothing from a Ctrl-Z on. Both are empty
    // once the input has ended.
    const char* data() const noexcept { return block_ + next_; }
    const char* data_end() const noexcept { return block_ + last_; }
    // Takes every character before p; requires data() <= p <= data_end().
    void consume_to(const char* p) noexcept {
        assert(p >= data() && p <= data_end());
        next_ = static_cast<std::size_t>(p - block_);
    }

    // The system's error code when reading the source failed, or 0.
    int read_error() const noexcept { return read_error_; }

private:
    int refill() noexcept;
    std::size_t drop_carriage_returns(std::size_t n) noexcept;

    byte_source& source_;
    bool ended_ = false; // the source reached its end, an error or a Ctrl-Z
    int read_error_ = 0;
    std::size_t next_ = 0;
    std::size_t last_ = 0;
    char block_[size];
};

} // namespace console_io::detail
