// SPDX-License-Identifier: MIT
// The input stream: every formatted read of a program goes through one. It
// reads Integers (16-bit, decimal, octal after a 0 or hexadecimal after 0x,
// wrapping to 16 bits), and Reals through real_io.h, and says why a read
// failed (scan_outcome, describe) and where.
//
// Bytes arrive from the source in blocks of up to 512. Carriage returns are
// dropped wherever they stand, and a Ctrl-Z ends the input: nothing at or
// after it is ever delivered, and the source is not read again. Every read
// first flushes the output stream tied to this one, so that a prompt shows
// before the program waits. The first read that fails makes the stream
// failed for the rest of the run, and every later read does nothing.
#pragma once

#include "console_io/byte_io.h"
#include "console_io/out_stream.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace console_io {

// Why a read failed, one outcome per rule of the number forms.
enum class scan_outcome {
    ok,
    end_of_input,          // The input ended before a number began.
    read_error,            // Reading the input failed before a number began.
    expected_digit,        // An Integer starts with a digit, after an optional sign.
    expected_hex_digit,    // 0x must be followed by a hexadecimal digit.
    expected_real_digit,   // A Real needs a digit before or after its point.
    expected_exponent_digit, // An exponent needs a digit after e and its sign.
};

// A sentence that explains the outcome to a user.
const char* describe(scan_outcome outcome);

class in_stream {
public:
    static constexpr std::size_t block_size = 512;
    static constexpr int end = -1;

    in_stream(byte_source& source, out_stream* tie) noexcept;
    ~in_stream() = default;
    in_stream(const in_stream&) = delete;
    in_stream& operator=(const in_stream&) = delete;

    // Reads an Integer; the variable changes only when the read succeeds.
    in_stream& operator>>(std::int16_t& value) noexcept;

    bool good() const noexcept { return failure_ == scan_outcome::ok; }
    // The outcome of the read that failed, or ok.
    scan_outcome failure() const noexcept { return failure_; }
    // The character at which the failed read stopped, or `end`.
    int stop_char() const noexcept { return stop_char_; }
    // The system's error code when reading the input failed, or 0: such a
    // failure ends the input too, but it is no normal end.
    int read_error() const noexcept { return read_error_; }

private:
    // The scanners work on the stream through a scan_cursor, which is the
    // library's own (streams/scan_cursor.h).
    friend class scan_cursor;

    // What the scanners work with: the next character (0 to 255, or `end`)
    // without taking it, and taking it. advance() requires peek() != end.
    int peek() noexcept {
        return next_ < last_ ? static_cast<unsigned char>(block_[next_]) : refill();
    }
    void advance() noexcept { ++next_; }

    // The characters of the block not yet taken, for scanners that walk
    // them with pointers of their own (see scan_cursor): data() up to
    // data_end(), carriage returns already dropped and nothing from a
    // Ctrl-Z on. Both are empty once the input has ended.
    const char* data() const noexcept { return block_ + next_; }
    const char* data_end() const noexcept { return block_ + last_; }
    // Takes every character before p; requires data() <= p <= data_end().
    void consume_to(const char* p) noexcept {
        assert(p >= data() && p <= data_end());
        next_ = static_cast<std::size_t>(p - block_);
    }

    // Makes the stream failed, remembering why and where.
    void fail(scan_outcome why) noexcept;

    void fail_at_end() noexcept;
    int refill() noexcept;
    std::size_t drop_carriage_returns(std::size_t n) noexcept;

    byte_source& source_;
    out_stream* tie_;
    scan_outcome failure_ = scan_outcome::ok;
    int stop_char_ = end;
    bool ended_ = false; // the source reached its end, an error or a Ctrl-Z
    int read_error_ = 0;
    std::size_t next_ = 0;
    std::size_t last_ = 0;
    char block_[block_size];
};

} // namespace console_io
