// SPDX-License-Identifier: MIT
#include "console_io/in_stream.h"
#include "support/fakes.h"
#include "support/stream_rest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace console_io {
namespace {

using testing::fake_source;

using testing::rest_of;
using testing::taken_after_space;

// No row that succeeds yields 1234, so a failed read that stored something would show.
constexpr std::int16_t untouched = 1234;

struct integer_case {
    const char* text;
    scan_outcome outcome;
    std::int16_t value;   // what the variable holds afterwards
    std::size_t consumed; // after the whitespace
    const char* rest;
};

TEST(ScanInteger, ValueConsumedAndRest) {
    using enum scan_outcome;
    // A leading zero selects octal, so 010 is 8, while 09 is a complete 0 that stops before the 9.
    // Wrapping works modulo 65536: 70000 - 65536 = 4464, and 40000 - 65536 = -25536. The twenty
    // nines are 10^20 - 1, and 10^20 is a multiple of 65536, which leaves -1. A sign or 0x prefix
    // stays consumed when the digit after it is missing. In the last row the literal is split so
    // that the 5 does not join the hex escape.
    const integer_case rows[] = {
        {"42", ok, 42, 2, ""},
        {"  \t\n\v\f12 34", ok, 12, 2, " 34"},
        {"+7x", ok, 7, 2, "x"},
        {"-1", ok, -1, 2, ""},
        {"010", ok, 8, 3, ""},
        {"007", ok, 7, 3, ""},
        {"0x1A", ok, 26, 4, ""},
        {"0X1a", ok, 26, 4, ""},
        {"-0x10", ok, -16, 5, ""},
        {"0xfFg", ok, 255, 4, "g"},
        {"09", ok, 0, 1, "9"},
        {"08", ok, 0, 1, "8"},
        {"078", ok, 7, 2, "8"},
        {"0\n", ok, 0, 1, "\n"},
        {"0", ok, 0, 1, ""},
        {"-0", ok, 0, 2, ""},
        {"12abc", ok, 12, 2, "abc"},
        // Values wrap into the 16-bit range: first 32 bits, then 16.
        {"32767", ok, 32767, 5, ""},
        {"32768", ok, -32768, 5, ""},
        {"40000", ok, -25536, 5, ""},
        {"65535", ok, -1, 5, ""},
        {"65536", ok, 0, 5, ""},
        {"70000", ok, 4464, 5, ""},
        {"-32769", ok, 32767, 6, ""},
        {"4294967297", ok, 1, 10, ""},
        {"0x10006", ok, 6, 7, ""},
        {"99999999999999999999", ok, -1, 20, ""},
        // The characters around the digits and the letters a to f (/ : ; <
        // = > ? @ G ` g) are digits of no base: each ends a number, and
        // none may follow 0x.
        {"1:", ok, 1, 1, ":"},
        {"7;", ok, 7, 1, ";"},
        {"01<", ok, 1, 2, "<"},
        {"0x9=", ok, 9, 3, "="},
        {"0xF>", ok, 15, 3, ">"},
        {"0xf?", ok, 15, 3, "?"},
        {"0xA@", ok, 10, 3, "@"},
        {"0x1G", ok, 1, 3, "G"},
        {"0x1`", ok, 1, 3, "`"},
        {"0x1/", ok, 1, 3, "/"},
        // Failures leave the variable alone and consume as the rules say.
        {"", end_of_input, untouched, 0, ""},
        {" \n\n ", end_of_input, untouched, 0, ""},
        {"abc", expected_digit, untouched, 0, "abc"},
        {"- 5", expected_digit, untouched, 1, " 5"},
        {"+", expected_digit, untouched, 1, ""},
        {"0x", expected_hex_digit, untouched, 2, ""},
        {"0xg", expected_hex_digit, untouched, 2, "g"},
        {"0x:", expected_hex_digit, untouched, 2, ":"},
        {"0x@", expected_hex_digit, untouched, 2, "@"},
        {"0x`", expected_hex_digit, untouched, 2, "`"},
        {":", expected_digit, untouched, 0, ":"},
        {"-0X ", expected_hex_digit, untouched, 3, " "},
        {".5", expected_digit, untouched, 0, ".5"},
        {"\xb2"
         "5",
         expected_digit, untouched, 0,
         "\xb2"
         "5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "input \"" << row.text << "\"");
        fake_source source(row.text);
        in_stream in(source, nullptr);
        // Set afresh for each row, so that no value carries over from the row before.
        std::int16_t value = untouched;
        in >> value;
        EXPECT_EQ(in.failure(), row.outcome);
        EXPECT_EQ(value, row.value);
        // Read after the outcome and the value are checked, because it draws the remaining
        // characters out of the stream.
        const std::string rest = rest_of(in);
        EXPECT_EQ(rest, row.rest);
        // The count follows from the text and what is left of it. In the second row 11 characters
        // less 3 left over makes 8, and less 6 of whitespace makes 2, the digits of 12.
        EXPECT_EQ(taken_after_space(row.text, rest), row.consumed);
    }
}

} // namespace
} // namespace console_io
