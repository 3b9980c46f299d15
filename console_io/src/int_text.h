// The text of an Integer: decimal digits without leading zeros, a minus sign
// in front of a negative value, nothing in front of zero or a positive one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console_io {

// Room for "-2147483648", the longest 32-bit text.
inline constexpr std::size_t integer_text_size = 11;

// Writes the text of value into text and returns its length. The 16-bit
// Integers of the programs are widened to 32 bits by sign extension first.
std::size_t format_integer(std::int32_t value, char (&text)[integer_text_size]);

} // namespace console_io
