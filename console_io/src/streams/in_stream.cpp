// SPDX-License-Identifier: MIT
#include "console_io/in_stream.h"

#include "console_io/out_stream.h"
#include "platform/retry.h"

#include <cstring>

namespace console_io {

namespace {
constexpr char ctrl_z = 26;
}

const char* describe(scan_outcome outcome) {
    switch (outcome) {
    case scan_outcome::ok: return "the read succeeded";
    case scan_outcome::end_of_input: return "the input ended";
    case scan_outcome::read_error: return "the input could not be read";
    case scan_outcome::expected_digit:
        return "an integer must start with a digit, after an optional sign";
    case scan_outcome::expected_hex_digit: return "0x must be followed by a hexadecimal digit";
    case scan_outcome::expected_real_digit:
        return "a real number needs a digit before or after its point";
    case scan_outcome::expected_exponent_digit:
        return "an exponent needs a digit after the e and its sign";
    }
    return "the read failed";
}

in_stream::in_stream(byte_source& source, out_stream* tie) noexcept : block_(source), tie_(tie) {}

void in_stream::fail(scan_outcome why) noexcept {
    // A failed read of the source leaves nothing unread, so whatever rule
    // the read broke, it broke it at that failure: the failure is the reason.
    failure_ = block_.read_error() != 0 ? scan_outcome::read_error : why;
    // The stopping character is already in the block or the input has
    // ended, since the scanner looked at it: this never waits for input.
    stop_char_ = block_.peek();
}

namespace detail {

// Refills the block. Returns the next character, or `end` for good once the
// source has ended, failed or delivered a Ctrl-Z.
int in_block::refill() noexcept {
    while (!ended_) {
        io_result got = platform::retry_interrupted([&] { return source_.read(block_, size); });
        if (got.count == 0) {
            // The end of the input, or an error: both end it, but an error
            // is remembered, so that it is not taken for a normal end.
            read_error_ = got.error;
            ended_ = true;
            break;
        }
        std::size_t n = got.count;
        if (const void* z = std::memchr(block_, ctrl_z, n)) {
            n = static_cast<std::size_t>(static_cast<const char*>(z) - block_);
            ended_ = true;
        }
        n = drop_carriage_returns(n);
        next_ = 0;
        last_ = n;
        if (n != 0) return static_cast<unsigned char>(block_[0]);
    }
    next_ = last_ = 0;
    return end;
}

// Removes every carriage return from the first n bytes of the block and
// returns how many bytes are left.
std::size_t in_block::drop_carriage_returns(std::size_t n) noexcept {
    char* cr = static_cast<char*>(std::memchr(block_, '\r', n));
    if (cr == nullptr) return n;
    char* out = cr;
    for (const char* p = cr + 1; p < block_ + n; ++p) {
        if (*p != '\r') *out++ = *p;
    }
    return static_cast<std::size_t>(out - block_);
}

} // namespace detail
} // namespace console_io
