// SPDX-License-Identifier: MIT
#include "console_io/console.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace console_io {
namespace {

// Text whose every byte tells where it stands, so that a cut one byte early
// or late shows.
std::string letters(std::size_t n, char first = 'a') {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(first + i % 26);
    return text;
}

struct built_case {
    const char* name;
    std::function<message()> build;
    std::string pieces; // everything the message was given, in order
};

// A message keeps the first 256 bytes of what it is given, however the
// pieces fall about the end, and drops the rest.
TEST(Message, KeepsTheFirst256BytesOfWhatItIsGiven) {
    const std::string long_text = letters(300);
    const std::string head = letters(250);
    const std::string first = letters(200);
    const std::string second = letters(100, 'A');
    const std::string full = letters(256);
    const built_case cases[] = {
        {"one text of 300 bytes", [&] { return message(long_text.c_str()); }, long_text},
        {"an integer across the end",
         [&] { return message() << head.c_str() << -1234567 << " and more"; },
         head + "-1234567 and more"},
        {"a message across the end",
         [&] {
             message more(second.c_str());
             return message() << first.c_str() << more;
         },
         first + second},
        {"pieces after it is full",
         [&] { return message() << full.c_str() << "x" << 5 << message("y"); }, full + "x5y"},
    };
    for (const built_case& c : cases) {
        SCOPED_TRACE(c.name);
        const message m = c.build();
        EXPECT_EQ(std::string(m.data(), m.size()), c.pieces.substr(0, 256));
    }
}

// A full message leaves whole, with its line end, in one write.
TEST(Message, LeavesFullInOneWriteWithItsLineEnd) {
    const std::string text = letters(300);
    for (line_end ends : {line_end::lf, line_end::crlf}) {
        testing::fake_sink sink;
        write_line({sink, ends}, message(text.c_str()));
        ASSERT_EQ(sink.writes.size(), 1U);
        EXPECT_EQ(sink.writes[0], text.substr(0, 256) + (ends == line_end::crlf ? "\r\n" : "\n"));
    }
}

} // namespace
} // namespace console_io
