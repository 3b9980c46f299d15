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
#include "console_io/detail/in_block.h"
#include "console_io/out_stream.h"

#include <cstddef>
#include <cstdint>

namespace console_io {

// Why a read failed, one outcome per rule of the number forms.
enum class scan_outcome {
    ok,
    end_of_input,            // The input ended before a number began.
    read_error,              // Reading the input failed before a number began.
    expected_digit,          // An Integer starts with a digit, after an optional sign.
    expected_hex_digit,      // 0x must be followed by a hexadecimal digit.
    expected_real_digit,     // A Real needs a digit before or after its point.
    expected_exponent_digit, // An exponent needs a digit after e and its sign.
};

// A sentence that explains the outcome to a user.
const char* describe(scan_outcome outcome);

class in_stream {
public:
    static constexpr std::size_t block_size = detail::in_block::size;
    static constexpr int end = detail::in_block::end;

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
    int read_error() const noexcept { return block_.read_error(); }

    // The start of every read, for the library's number scanners: nothing
    // at all on a failed stream; otherwise the tied stream flushed, so that
    // a prompt shows before the read waits, and whitespace skipped. Gives
    // the block to scan from its first character after the whitespace, or
    // nullptr when the read is over: the stream was failed already, or it
    // has failed now at the end of the input.
    detail::in_block* begin_read() noexcept {
        if (!good()) return nullptr;
        if (tie_ != nullptr) tie_->flush();
        int c;
        while (detail::is_space(c = block_.peek())) block_.advance();
        if (c != end) return &block_;
        fail(scan_outcome::end_of_input);
        return nullptr;
    }
    // The block under the stream, as a standard stream gives its buffer:
    // what it has taken in from its source and not yet delivered.
    detail::in_block& block() noexcept { return block_; }

    // The end of a read that begin_read let go on: a number that was not
    // there fails the stream, which remembers why and the character at
    // which the read stopped.
    void end_read(scan_outcome outcome) noexcept {
        if (outcome != scan_outcome::ok) fail(outcome);
    }

private:
    void fail(scan_outcome why) noexcept;

    detail::in_block block_;
    out_stream* tie_;
    scan_outcome failure_ = scan_outcome::ok;
    int stop_char_ = end;
};

} // namespace console_io
