// SPDX-License-Identifier: MIT
// What a program works with, and the header a program starts from: the
// console (standard output and input as streams, standard error for its
// messages, the key wait) as standard_console() gives it, a message line
// for standard error, and the ways a program ends: normally with finish(),
// which reports a failed write, or by refusing its input with refuse() and
// refuse_read(). Reals come with real_io.h, the key wait itself with
// key_wait.h.
#pragma once

#include "console_io/byte_io.h"
#include "console_io/in_stream.h"
#include "console_io/key_wait.h"
#include "console_io/out_stream.h"

#include <cstddef>
#include <cstdint>

namespace console_io {

// Where a program's messages go: a sink and the line end of their lines,
// which the standard console takes from standard output's, so that both
// read alike in one file or console.
struct message_sink {
    byte_sink& sink;
    line_end ends;
};

// The surroundings of a program's work: its streams, where its messages go
// and its key wait. A program runs on standard_console(); a test or a fuzz
// target makes one of streams over fakes.
struct console {
    out_stream& out;
    in_stream& in;
    message_sink messages;
    key_source& keys;

    // Waits for one key (key_wait.h): its code, or why it could not be read.
    key_press wait_key() noexcept { return keys.wait(); }
};

// The program's own console: standard output and input as streams,
// standard error with standard output's line end, and the platform's key
// wait. It is set up before main starts, or earlier when a static
// initialiser of the program asks for it first (the output stream decides
// its buffering from what standard output is at that moment, and the input
// stream is tied to it), and it is never torn down, so that every static
// initialiser and destructor can use it. Normal program end flushes the
// output stream; what a static destructor writes after that flush is
// written at once.
console& standard_console() noexcept;

// A line of text for standard error, built from pieces in a fixed buffer,
// so that it leaves in one write and no other writer can tear it. What does
// not fit is cut off.
class message {
public:
    static constexpr std::size_t capacity = 256;

    message() = default;
    // A message of one piece, so that a plain text serves wherever a message
    // is asked for.
    message(const char* text) noexcept { *this << text; } // NOLINT(google-explicit-constructor)

    message& operator<<(const char* text) noexcept;
    message& operator<<(const message& other) noexcept;
    // An Integer, or any int, in the programs' own decimal text.
    message& operator<<(int value) noexcept;

    const char* data() const noexcept { return text_; }
    std::size_t size() const noexcept { return size_; }

private:
    char text_[capacity];
    std::size_t size_ = 0;
};

// Writes the message and a line end to the sink in one write, each line
// feed in it and the one at its end in the sink's line end; errors are
// ignored, since there is nowhere left to report them.
void write_line(const message_sink& to, const message& line) noexcept;

// The normal end of a program: flushes its output and returns the exit
// status for main to return. When a write to the output failed during the
// run, that is reported once ("program: write error: " and the system's
// reason) and the status is 1 instead.
int finish(console& io, const char* program, int status) noexcept;

// The end of a program whose last step is the key wait: finish() with the
// key's code as the status, or, when the key could not be read, refuse()
// with "the key could not be read" and the system's reason, so that a
// failed read never passes for a key.
int finish_with_key(console& io, const char* program, key_press key) noexcept;

// Ends a program that cannot go on with its input: flushes what was already
// printed, writes "program: what" as a line of its messages, and returns
// the exit status 1 for main to return.
int refuse(console& io, const char* program, const message& what) noexcept;

// Refuses after a failed read, saying what was expected and why the read
// failed: "program: expected WHAT: REASON", with the character at which the
// read stopped when there was one, or the system's reason when the input
// could not be read.
int refuse_read(console& io, const char* program, const message& expected) noexcept;

} // namespace console_io
