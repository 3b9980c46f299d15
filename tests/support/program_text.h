// SPDX-License-Identifier: MIT
// Text that the whole-program tests build and compare: the programs' output
// in this build's line-end form and as a terminal shows it, bytes made
// readable for traces, input padded out to the input stream's blocks, and
// the words of the refusals and reports that the programs share.
#pragma once

#include "console_io/byte_io.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace console_io::testing {

// The output as a stream with the given line end writes it: each line feed
// that the program writes becomes that line end.
std::string in_form(const std::string& lf_text, line_end ends);

// The output as this build writes it: each line feed that the program
// writes becomes the build's line end.
std::string in_build_form(const std::string& lf_text);

// What a terminal shows of text that the program wrote with LF line ends:
// the build's line end, then the terminal's output processing turns each
// line feed into carriage return and line feed.
std::string as_shown(const std::string& lf_text);

// Control characters and bytes above 127 shown as escapes, for traces. An
// input of megabytes shows its first `most` bytes and then its length.
std::string printable(std::string_view bytes, std::size_t most = std::string_view::npos);

// `text` padded with blanks to exactly `size` bytes, then `tail`; a text
// already longer than `size` fails the test.
std::string padded(std::string text, std::size_t size, const std::string& tail);

// `count` copies of "1 ", the start of a line of many ones.
std::string ones(int count);

// What `program` writes to standard error at its end when its output
// failed with `error`.
std::string write_error(const std::string& program, int error);

// The reason a refusal gives when standard input failed with `error`.
std::string read_failure(int error);

// The reasons that the scanners give for a refused read.
inline const std::string ended = "the input ended";
inline const std::string no_digit = "an integer must start with a digit, after an optional sign";
inline const std::string no_hex_digit = "0x must be followed by a hexadecimal digit";
inline const std::string no_real_digit = "a real number needs a digit before or after its point";
inline const std::string no_exponent_digit = "an exponent needs a digit after the e and its sign";

// What a Real too long for any extended value ends the program with.
inline const std::string fault_report =
    "Floating point error: Overflow.\nAbnormal program termination\n";

} // namespace console_io::testing
