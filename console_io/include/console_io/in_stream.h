// The input stream: every formatted read of a program goes through one.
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

    // The common steps of every read: nothing at all on a failed stream,
    // then the flush of the tied stream, then whitespace skipped. Returns
    // whether a conversion may begin; the stream has failed when the input
    // ended first. Inline (below), as every read of a number starts here.
    bool begin_read() noexcept;

    // What the scanners work with: the next character (0 to 255, or `end`)
    // without taking it, and taking it. advance() requires peek() != end.
    int peek() noexcept {
        return next_ < last_ ? static_cast<unsigned char>(block_[next_]) : underflow();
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

private:
    void fail_at_end() noexcept;
    int underflow() noexcept;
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

// A scanner's hold on the stream's characters. The position lives in the
// cursor, a local that the compiler keeps in registers, rather than in the
// stream's members, which it has to store and load again around every
// character because a char access may alias them. The position goes back
// to the stream only at the end of a block, to read the next one, and at
// commit(). While a cursor is in use, the stream is read through it alone.
class scan_cursor {
public:
    explicit scan_cursor(in_stream& in) noexcept
        : in_(&in), next_(in.data()), last_(in.data_end()), origin_(address(next_)) {}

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

// Whitespace of the number forms: tab, line feed, vertical tab, form feed,
// carriage return and space. Nothing above code 127 is whitespace.
constexpr bool is_space(int c) { return (c >= 9 && c <= 13) || c == ' '; }
constexpr bool is_decimal_digit(int c) { return c >= '0' && c <= '9'; }

inline bool in_stream::begin_read() noexcept {
    if (!good()) return false;
    // A read flushes first, so the prompt shows before we wait.
    if (tie_ != nullptr) tie_->flush();
    scan_cursor cursor(*this);
    int c;
    while (is_space(c = cursor.peek())) cursor.advance();
    cursor.commit();
    if (c != end) return true;
    fail_at_end();
    return false;
}

} // namespace console_io
