// SPDX-License-Identifier: MIT
#include "console_io/out_stream.h"

#include "support/fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace console_io {
namespace {

using testing::fake_sink;

// Three insertions and a flush all depend on the answer, yet the sink is asked for it once, so the
// stream must remember it.
TEST(OutStream, AsksOnceWhetherTheSinkIsACharacterDevice) {
    fake_sink sink;
    sink.char_device = true;
    out_stream out(sink, line_end::lf);
    out << "a" << 'b' << std::int16_t{1};
    out.flush();
    EXPECT_TRUE(out.unit_buffered());
    EXPECT_EQ(sink.device_queries, 1);
}

TEST(OutStream, BufferedTextWaitsForAFlushAndLeavesInOneWrite) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    out << "Result " << std::int16_t{-7} << '\n';
    EXPECT_TRUE(sink.writes.empty());
    out.flush();
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0], "Result -7\n");
    out.flush(); // an empty buffer costs no call
    EXPECT_EQ(sink.calls, 1);
}

// No flush is called here: each insertion, even a single character, reaches the sink as a write of
// its own.
TEST(OutStream, UnitBufferingFlushesAfterEveryInsertion) {
    fake_sink sink;
    sink.char_device = true;
    out_stream out(sink, line_end::lf);
    out << "Enter" << std::int16_t{42} << ' ';
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"Enter", "42", " "}));
}

TEST(OutStream, EndLineFlushesWithoutUnitBuffering) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    out << std::int16_t{1} << ' ' << std::int16_t{4} << ' ' << end_line;
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"1 4 \n"}));
}

// A buffer filled to exactly 512 characters is kept, and only the next character, the 'y', pushes
// it out. Leaving at once would give the same bytes but a different division into writes.
TEST(OutStream, HandsOverFullBlocksOnlyWhenMoreTextFollows) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    const std::string block(out_stream::buffer_size, 'x');
    out << block.c_str();
    EXPECT_TRUE(sink.writes.empty()) << "a full buffer waits for more text";
    out << 'y';
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0], block);

    // A long insertion leaves as whole blocks, the rest stays buffered.
    const std::string text(1300, 'z');
    // The 'y' is still buffered, so 1 + 1300 = 1301 characters leave as 512, 512 and, at the
    // flush, 277.
    out << text.c_str();
    out.flush();
    ASSERT_EQ(sink.writes.size(), 4u);
    EXPECT_EQ(sink.writes[1].size(), 512u);
    EXPECT_EQ(sink.writes[2].size(), 512u);
    EXPECT_EQ(sink.writes[3].size(), 1301u - 1024u);
    EXPECT_EQ(sink.all(), block + "y" + text);
}

TEST(OutStream, CrLfTranslatesEveryLineFeedAndCountsTheBlockBeforeIt) {
    fake_sink sink;
    out_stream out(sink, line_end::crlf);
    // 512 line feeds fill the buffer exactly; translated they leave as
    // 1024 bytes in a single write.
    const std::string feeds(out_stream::buffer_size, '\n');
    // The text after the feeds is what pushes the full block out. The limit of 512 counts
    // characters before translation, so the doubled size does not split the write.
    out << feeds.c_str() << "a\rb\n";
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0].size(), 1024u);
    out.flush();
    ASSERT_EQ(sink.writes.size(), 2u);
    EXPECT_EQ(sink.writes[1], "a\rb\r\n") << "only line feeds change";
}

TEST(OutStream, LineFeedFormWritesBytesUnchanged) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    // The carriage return near the end of the result is the one inserted here; end_line adds a
    // bare line feed behind it.
    out << "Result 2.5\n" << '\r' << end_line;
    EXPECT_EQ(sink.all(), "Result 2.5\n\r\n");
}

TEST(OutStream, RetriesShortWritesAndInterruptions) {
    fake_sink sink;
    sink.max_per_write = 3;
    sink.interrupt_first = 2;
    out_stream out(sink, line_end::lf);
    out << "partition" << end_line;
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(sink.all(), "partition\n");
    // Two interrupted calls, then the 10 bytes of "partition\n" in pieces of 3, 3, 3 and 1.
    EXPECT_EQ(sink.calls, 2 + 4);
}

// A block that its first write does not move whole, each case the sink's
// answers to the writes in turn (every write after them takes all it is
// given): the stream goes on until the whole block has left, and a write
// that moves nothing, other than an interrupted one, fails it with its
// error (EIO when it gave none).
TEST(OutStream, FinishesABlockWhateverItsFirstWriteDid) {
    struct scripted_sink final : byte_sink {
        std::vector<io_result> answers;
        std::string got;
        int calls = 0;
        io_result write(const char* bytes, std::size_t n) override {
            io_result r =
                static_cast<std::size_t>(calls) < answers.size() ? answers[calls] : io_result{n, 0};
            ++calls;
            if (r.count > n) r.count = n;
            got.append(bytes, r.count);
            return r;
        }
        bool is_char_device() override { return false; }
    };
    struct {
        const char* what;
        std::vector<io_result> answers;
        const char* out;
        int error;
        int calls;
    } const cases[] = {
        {"one write moves all", {}, "partition\n", 0, 1},
        {"interrupted, then all", {{0, EINTR}}, "partition\n", 0, 2},
        {"short, interrupted twice, then the rest",
         {{4, 0}, {0, EINTR}, {0, EINTR}},
         "partition\n",
         0,
         4},
        {"short, short, then the rest", {{1, 0}, {8, 0}}, "partition\n", 0, 3},
        {"interrupted, then refused", {{0, EINTR}, {0, ENOSPC}}, "", ENOSPC, 2},
        {"short, then refused", {{4, 0}, {0, EPIPE}}, "part", EPIPE, 2},
        {"short, then nothing and no error", {{4, 0}, {0, 0}}, "part", EIO, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scripted_sink sink;
        sink.answers = c.answers;
        out_stream out(sink, line_end::lf);
        out << "partition" << end_line;
        EXPECT_EQ(sink.got, c.out);
        EXPECT_EQ(out.error(), c.error);
        EXPECT_EQ(sink.calls, c.calls);
        out << "more" << end_line;
        EXPECT_EQ(sink.calls, c.calls + (c.error == 0 ? 1 : 0))
            << "a failed stream writes nothing more";
    }
}

// The sink takes the five bytes of "first" and then reports an error. The stream keeps that error
// and drops the rest of the line; later insertions, end_line and flush must not reach the sink
// again.
TEST(OutStream, AFailedWriteFailsTheStreamForGood) {
    fake_sink sink;
    sink.fail_after = 5;
    out_stream out(sink, line_end::lf);
    out << "first line" << end_line;
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(out.error(), ENOSPC);
    int calls = sink.calls;
    out << "more" << std::int16_t{1} << end_line;
    out.flush();
    EXPECT_EQ(sink.calls, calls) << "a failed stream writes nothing more";
    EXPECT_EQ(sink.all(), "first");
}

// A write that fails inside a long insertion leaves the rest of it in the
// buffer; the Integers and blanks after it must neither be written nor
// land beyond the buffer's end.
TEST(OutStream, AFailureInsideALongInsertionStopsEveryLaterInsertion) {
    fake_sink sink;
    sink.fail_after = 0;
    out_stream out(sink, line_end::lf);
    out << std::string(1300, 'z').c_str();
    ASSERT_TRUE(out.failed());
    for (int i = 0; i < 200; ++i) out << std::int16_t{-32768} << ' ';
    out << end_line;
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.all(), "");
}

TEST(OutStream, AWriteThatMovesNothingIsAFailure) {
    fake_sink sink;
    sink.fail_after = 0;
    // With no bytes taken and no error given, a loop that simply retries short writes would never
    // end. The stream has to treat this as a failure and supply a nonzero error itself.
    sink.fail_error = 0;
    out_stream out(sink, line_end::lf);
    out << 'x' << end_line;
    EXPECT_TRUE(out.failed());
    EXPECT_NE(out.error(), 0);
}

// A formatted text is one insertion wherever it is formatted: straight into
// the buffer while there is room for its longest form, through a local
// buffer near the buffer's end (where it must still fill the 512 bytes
// before they leave), at a terminal (one write each) and on a failed stream
// (nothing).
TEST(OutStream, FormattedTextIsWrittenAsAnInsertionOfIt) {
    // The callback writes its characters at the given place, without a terminator, and returns
    // their number. The template argument 4 is the longest form it may write, so every text passed
    // to put has at most four characters.
    auto put = [](out_stream& out, const char* text) -> out_stream& {
        return out.insert_formatted<4>([text](char* at) noexcept {
            std::size_t n = std::strlen(text);
            std::memcpy(at, text, n);
            return n;
        });
    };

    fake_sink sink;
    out_stream out(sink, line_end::lf);
    // The empty text adds nothing and must leave no gap between "ab" and the 'c'.
    put(put(out, "ab"), "");
    out << 'c';
    put(out, "defg");
    out.flush();
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"abcdefg"}));

    fake_sink blocks;
    out_stream near_end(blocks, line_end::lf);
    // This leaves room for two characters, fewer than the four a text may need, so "wxyz" cannot
    // be formatted in place. Its "wx" completes the block and "yz" waits for the flush.
    near_end << std::string(out_stream::buffer_size - 2, '.').c_str();
    put(near_end, "wxyz");
    near_end.flush();
    ASSERT_EQ(blocks.writes.size(), 2u);
    EXPECT_EQ(blocks.writes[0], std::string(out_stream::buffer_size - 2, '.') + "wx");
    EXPECT_EQ(blocks.writes[1], "yz");

    fake_sink terminal;
    terminal.char_device = true;
    out_stream at_terminal(terminal, line_end::lf);
    put(put(at_terminal, "ab"), "cd");
    EXPECT_EQ(terminal.writes, (std::vector<std::string>{"ab", "cd"}));

    fake_sink full;
    full.fail_after = 0;
    out_stream failed(full, line_end::lf);
    // This insertion uses up the one call the sink sees; the text put afterwards and the flush
    // must add none.
    failed << 'x' << end_line;
    ASSERT_TRUE(failed.failed());
    put(failed, "ab");
    failed.flush();
    EXPECT_EQ(full.calls, 1);
}

// The inner scope ends the stream while the sink is still alive, which is needed because the
// destructor writes the remaining text to it.
TEST(OutStream, DestructionFlushes) {
    fake_sink sink;
    {
        out_stream out(sink, line_end::lf);
        out << "Minimum value is ";
    }
    EXPECT_EQ(sink.all(), "Minimum value is ");
}

} // namespace
} // namespace console_io
