// SPDX-License-Identifier: MIT
#include "console_io/in_stream.h"

#include "console_io/out_stream.h"
#include "console_io/real_io.h"
#include "streams/scan_cursor.h"
#include "support/fakes.h"
#include "support/stream_rest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace console_io {
namespace {

using testing::fake_sink;
using testing::fake_source;

using testing::next_of;
using testing::rest_of;

// One character is wanted, yet the request is for a whole block. Of the 1500 bytes 512 are taken
// and 988 stay, which shows that the stream does not read ahead into a second block.
TEST(InStream, ReadsBlocksOf512BytesAndNoFurther) {
    fake_source source(std::string(1500, '7'));
    in_stream in(source, nullptr);
    EXPECT_EQ(next_of(in), '7');
    EXPECT_EQ(source.largest_request, in_stream::block_size);
    EXPECT_EQ(source.untaken().size(), 1500u - 512u) << "the rest stays in the source";
}

TEST(InStream, CarriageReturnsAreDroppedWhereverTheyStand) {
    fake_source source;
    // The first chunk holds nothing but carriage returns, so a block that is empty once they are
    // dropped must not pass for the end of the input. The 1 and the 2 come from different chunks
    // with a carriage return on either side of the cut, and still make 12; the line feed is what
    // ends that number.
    source.chunks = {"\r\r\r", "1\r", "\r2", "\r\n3\r"};
    in_stream in(source, nullptr);
    std::int16_t a = 0;
    std::int16_t b = 0;
    in >> a >> b;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(a, 12) << "digits on both sides of a carriage return join";
    EXPECT_EQ(b, 3);
    EXPECT_EQ(rest_of(in), "");
}

TEST(InStream, CtrlZEndsTheInputForGood) {
    fake_source source;
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the 4 would become part of the escape.
    source.chunks = {"12 3\x1a"
                     "4 5",
                     "6 7"};
    in_stream in(source, nullptr);
    std::int16_t a = 0;
    std::int16_t b = 0;
    // 99 occurs nowhere in the input, so finding it afterwards proves that the third read stored
    // nothing.
    std::int16_t c = 99;
    in >> a >> b >> c;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 3) << "the Ctrl-Z ends the number like the end of the input";
    EXPECT_EQ(c, 99);
    EXPECT_EQ(in.failure(), scan_outcome::end_of_input);
    EXPECT_EQ(source.reads, 1) << "nothing after the Ctrl-Z is read";
    EXPECT_EQ(source.untaken(), "6 7");
}

TEST(InStream, EmptyLinesDoNotEndARead) {
    fake_source source;
    // Two blocks of pure whitespace come before the digit. The read has to skip them and ask
    // again, so the 7 arrives with the third request.
    source.chunks = {"\n", "\n", "   \t7\n"}; // a terminal delivers a line per read
    in_stream in(source, nullptr);
    std::int16_t v = 0;
    in >> v;
    EXPECT_EQ(v, 7);
    // Counted before rest_of runs, since finding out that nothing follows the line feed takes a
    // further request to the source.
    EXPECT_EQ(source.reads, 3);
    EXPECT_EQ(rest_of(in), "\n");
}

TEST(InStream, InterruptedReadsAreRetried) {
    fake_source source("5 ");
    source.interrupt_first = 3;
    in_stream in(source, nullptr);
    std::int16_t v = 0;
    in >> v;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(v, 5);
}

// The end of the input ends a number just as a blank would, so the first read succeeds and leaves
// the stream good. The failure belongs to the second read, which finds no character at all and
// leaves b at 8.
TEST(InStream, ANumberAtTheEndIsReadAndTheNextReadFails) {
    fake_source source("5");
    in_stream in(source, nullptr);
    std::int16_t a = 0;
    std::int16_t b = 8;
    in >> a;
    EXPECT_TRUE(in.good());
    in >> b;
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(in.failure(), scan_outcome::end_of_input);
    EXPECT_EQ(in.stop_char(), in_stream::end);
}

TEST(InStream, AReadErrorEndsTheInputButIsNoNormalEnd) {
    // The blank matters: it ends the 5 before the error is met, so the first read is complete.
    // Without it the error would cut the number, and a would not be stored either.
    fake_source source("5 ");
    source.error_at_end = EIO;
    in_stream in(source, nullptr);
    std::int16_t a = 0;
    std::int16_t b = 8;
    in >> a >> b;
    EXPECT_EQ(a, 5) << "what came before the error is read normally";
    EXPECT_EQ(b, 8);
    EXPECT_EQ(in.failure(), scan_outcome::read_error);
    EXPECT_EQ(in.read_error(), EIO);
    EXPECT_EQ(source.reads, 2) << "a failed source is not asked again";
}

// A number that a failing source cuts off did not end, it was cut: the
// read fails with the system's reason, whatever the number looked like so
// far, and the variable keeps its value. The same text followed by a
// normal end of the input reads as it always did.
TEST(InStream, ANumberCutByAReadErrorIsRefusedWithTheSystemsReason) {
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        bool real;
        bool ends_well; // whether a normal end after the text gives a number
    } cases[] = {
        {"Integer", {"  12"}, false, true},
        {"Integer across two reads", {"1", "2"}, false, true},
        {"lone zero", {"0"}, false, true},
        {"hexadecimal", {"0x1f"}, false, true},
        {"sign alone", {"-"}, false, false},
        {"0x alone", {"0x"}, false, false},
        {"Real", {"12.5"}, true, true},
        {"Real across two reads", {"12", ".5e", "1"}, true, true},
        {"Real point alone", {"."}, true, false},
        {"Real exponent without digits", {"1e+"}, true, false},
    };
    for (const auto& c : cases) {
        // Each text runs twice, once cut by EIO and once followed by a normal end. The second run
        // shows that a refusal in the first is due to the error and not to the text.
        for (int error : {EIO, 0}) {
            fake_source source;
            source.chunks = {c.chunks.begin(), c.chunks.end()};
            source.error_at_end = error;
            in_stream in(source, nullptr);
            // Neither starting value is one that the texts can give (12, 0 and 31, or 12.5 and
            // 125), so a changed variable means a number was stored.
            std::int16_t integer = 77;
            float real = 7.5f;
            if (c.real) {
                in >> real;
            } else {
                in >> integer;
            }
            // Each case reads into one of the two variables and the other keeps its starting
            // value, so the test for either change serves both kinds.
            bool read = integer != 77 || real != 7.5f;
            if (error == 0) {
                EXPECT_EQ(read, c.ends_well) << c.name << ", then the end";
                continue;
            }
            EXPECT_FALSE(read) << c.name << ": the variable changed";
            EXPECT_EQ(in.failure(), scan_outcome::read_error) << c.name;
            EXPECT_EQ(in.read_error(), EIO) << c.name;
            // The stop character is the same as after a normal end; failure() is what tells the
            // two apart.
            EXPECT_EQ(in.stop_char(), in_stream::end) << c.name;
            EXPECT_EQ(source.untaken(), "") << c.name;
        }
    }
}

TEST(InStream, AFailedReadMakesEveryLaterReadDoNothing) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    fake_source source("12abc 5");
    in_stream in(source, &out);
    std::int16_t a = 0;
    std::int16_t b = 77;
    std::int16_t c = 88;
    in >> a >> b;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 77);
    EXPECT_EQ(in.failure(), scan_outcome::expected_digit);
    EXPECT_EQ(in.stop_char(), 'a');

    // Text left in the buffer makes a flush visible: if the next read flushed the tied stream
    // before looking at its own state, the sink would hold a write.
    out << "pending";
    in >> c;
    EXPECT_EQ(c, 88);
    EXPECT_TRUE(sink.writes.empty()) << "a read on a failed stream flushes nothing";
    EXPECT_EQ(in.failure(), scan_outcome::expected_digit) << "the first failure is kept";
    EXPECT_EQ(rest_of(in), "abc 5") << "nothing more is consumed";
}

TEST(InStream, EveryReadFlushesTheTiedStreamFirst) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    fake_source source("3 4");
    in_stream in(source, &out);
    std::int16_t v = 0;
    in >> v;
    EXPECT_EQ(sink.calls, 0) << "an empty buffer costs no write";

    // The source's three characters fit in one block, so the 4 is already buffered when the second
    // read starts. The prompt must go out all the same: the flush belongs to the read, not to the
    // request for a new block.
    out << "Enter array\n";
    in >> v;
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"Enter array\n"}));
}

TEST(InStream, TheFlushComesBeforeTheSourceIsAsked) {
    // The prompt must be out before the program waits for its input.
    struct watching_source final : byte_source {
        fake_sink* sink = nullptr;
        std::size_t seen_at_read = 0;
        bool given = false;
        io_result read(char* bytes, std::size_t) override {
            // A count of 0 with error 0 is the normal end. It is needed because the scanner has to
            // look past the 9 to know that the number is over.
            if (given) return {0, 0};
            given = true;
            // Records how much output had reached the sink at the moment of the request. Had the
            // flush come later, this would be 0 instead of the prompt's 27 characters.
            seen_at_read = sink->all().size();
            bytes[0] = '9';
            return {1, 0};
        }
    };
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    watching_source source;
    source.sink = &sink;
    in_stream in(source, &out);
    out << "Enter array elements count\n";
    std::int16_t v = 0;
    in >> v;
    EXPECT_EQ(v, 9);
    EXPECT_EQ(source.seen_at_read, std::string("Enter array elements count\n").size());
}

TEST(ScanCursor, ReadsTheNextBlockOnlyWhenItLooksPastThisOne) {
    fake_source source;
    source.chunks = {"ab", "cd"};
    in_stream in(source, nullptr);
    scan_cursor cursor(in.block());
    EXPECT_EQ(source.reads, 0) << "making a cursor reads nothing";
    EXPECT_EQ(cursor.peek(), 'a');
    EXPECT_EQ(cursor.buffered(), 2u);
    // take() steps past the current character and returns the one after it, so with the cursor on
    // 'a' it gives 'b'.
    EXPECT_EQ(cursor.take(), 'b');
    cursor.advance();
    EXPECT_EQ(source.reads, 1) << "taking the last character of a block reads nothing yet";
    EXPECT_EQ(cursor.peek(), 'c');
    EXPECT_EQ(source.reads, 2);
    // Skips 'c' and 'd' in one step, which leaves the cursor at the end of the last block; the
    // peek after it then meets the end of the input.
    cursor.advance(cursor.buffered());
    EXPECT_EQ(cursor.peek(), in_stream::end);
    cursor.commit();
    EXPECT_EQ(next_of(in), in_stream::end);
}

TEST(ScanCursor, TheStreamMovesOnlyAtCommit) {
    fake_source source("12345678 9");
    in_stream in(source, nullptr);
    scan_cursor cursor(in.block());
    // The peek has to come first, as a new cursor has read nothing. Both checks are ASSERTs
    // because the next line reads eight characters straight from the block.
    ASSERT_EQ(cursor.peek(), '1');
    ASSERT_GE(cursor.buffered(), 8u);
    EXPECT_EQ(std::string(cursor.position(), 8), "12345678");
    cursor.advance(8);
    EXPECT_EQ(next_of(in), '1');
    cursor.commit();
    EXPECT_EQ(rest_of(in), " 9");
}

// What the scanners read, which now walk the block with a cursor and eight
// characters at a time, must not depend on where a block ends.
struct reads_of_text {
    // Kept as bit patterns so that the comparison is exact and tells 0 from -0.
    std::uint32_t reals[4] = {};
    std::int16_t integers[3] = {};
    scan_outcome failure = scan_outcome::ok;
    int stop = 0;
    std::string rest;
    bool operator==(const reads_of_text&) const = default;
};

reads_of_text read_all(fake_source& source) {
    in_stream in(source, nullptr);
    reads_of_text r;
    for (std::uint32_t& bits : r.reals) {
        // Set anew for each read, so a read that fails yields the bits of 0 and not the previous
        // number.
        float v = 0;
        in >> v;
        bits = std::bit_cast<std::uint32_t>(v);
    }
    for (std::int16_t& v : r.integers) in >> v;
    r.failure = in.failure();
    r.stop = in.stop_char();
    r.rest = rest_of(in);
    return r;
}

TEST(ScanCursor, ABlockEndAnywhereChangesNoRead) {
    const std::string text = " -12345678901.2345678901e-7\n+0.5 12345678 42.e+3 -0x1F 77.";
    fake_source whole(text);
    reads_of_text expected = read_all(whole);
    // The unsplit result is pinned down before it serves as the reference; otherwise a scanner
    // that failed the same way at every cut would pass.
    ASSERT_EQ(expected.integers[0], -31);
    ASSERT_EQ(expected.integers[1], 77);
    ASSERT_EQ(expected.failure, scan_outcome::expected_digit);
    ASSERT_EQ(expected.rest, ".") << "the failed read stops at the point";
    // Cuts run from 1 to size - 1, so neither piece is empty. They fall inside signs, exponents,
    // the 0x prefix and digit runs longer than eight.
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        fake_source split;
        split.chunks = {text.substr(0, cut), text.substr(cut)};
        EXPECT_TRUE(read_all(split) == expected) << "a block ending after " << cut << " bytes";
    }
}

} // namespace
} // namespace console_io
