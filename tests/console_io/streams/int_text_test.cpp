// SPDX-License-Identifier: MIT
#include "console_io/int_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace console_io {
namespace {

// The string is built from the returned length, so the text needs no terminator.
std::string text_of(std::int32_t v) {
    char text[integer_text_size];
    return std::string(text, format_integer(v, text));
}

// INT32_MIN is the row to watch: its magnitude does not fit in an int32_t, so plain negation would
// overflow, and its text of 11 characters is the longest.
TEST(IntegerText, DecimalWithoutPaddingOrPlusSign) {
    const struct {
        std::int32_t value;
        const char* text;
    } rows[] = {
        {0, "0"},       {-7, "-7"},         {7, "7"},          {10, "10"},
        {32767, "32767"}, {-32768, "-32768"}, {100000, "100000"},
        {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const auto& row : rows) EXPECT_EQ(text_of(row.value), row.text) << row.value;
}

} // namespace
} // namespace console_io
