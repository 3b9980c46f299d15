// SPDX-License-Identifier: MIT
// The two ends that the streams talk to: a byte_sink takes the output
// stream's bytes, a byte_source gives the input stream its bytes, each
// transfer reporting what it moved in an io_result; write_all hands a whole
// text to a sink, and line_end names the two ways a line feed can leave.
// Standard output, input and error are the platform's; tests and other
// callers put their own in their place.
#pragma once

#include <cstddef>

namespace console_io {

// How a line feed leaves for standard output: as itself, or as carriage
// return and line feed for consoles and files in the MS-DOS form.
enum class line_end { lf, crlf };

// What one transfer did: how many bytes it moved, and the system's error
// code when it moved none: an errno value, or, for a failure that has no
// errno name, a code of the platform's own above every errno value.
struct io_result {
    std::size_t count = 0;
    int error = 0;
};

class byte_sink {
public:
    virtual ~byte_sink() = default;
    // Hands over up to n bytes (n > 0). A short count is no failure; an
    // error of EINTR means "try again".
    virtual io_result write(const char* bytes, std::size_t n) = 0;
    // Whether the sink is a character device: a terminal, or a device such
    // as /dev/null. Files and pipes are not.
    virtual bool is_char_device() = 0;
};

class byte_source {
public:
    virtual ~byte_source() = default;
    // Reads up to n bytes (n > 0); a count of 0 with no error is the end of
    // the input. An error of EINTR means "try again".
    virtual io_result read(char* bytes, std::size_t n) = 0;
};

namespace detail {
// Not part of the API: the rest of write_all once the sink's first write
// has not moved all n bytes; retries the interrupted write and goes on
// after a short one.
int finish_write(byte_sink& sink, const char* bytes, std::size_t n, io_result first) noexcept;
} // namespace detail

// Hands all n bytes to the sink, retrying short and interrupted writes.
// Returns 0, or the error code of the write that moved nothing (EIO when
// the sink gave none). A line written through the output stream almost
// always leaves in one write, so that case costs one call and a comparison
// here, and the loop is kept out of line.
inline int write_all(byte_sink& sink, const char* bytes, std::size_t n) noexcept {
    if (n == 0) return 0;
    io_result first = sink.write(bytes, n);
    if (first.count == n) return 0;
    return detail::finish_write(sink, bytes, n, first);
}

} // namespace console_io
