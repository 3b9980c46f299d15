/*
 * Runs number extraction against a scripted source and checks three things after each read: the
 * values stored, the recorded failure and how much of the source was used. The source hands out
 * its text in chunks, so a test decides where one read ends and the next begins. Targets that a
 * failing read must leave alone start with a distinctive value such as 99 or 77. Where an output
 * stream is tied, a fake sink shows whether its buffer was flushed.
 */
#include "console_io/in_stream.h"

#include "console_io/out_stream.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace console_io {
namespace {

using testing::fake_sink;
using testing::fake_source;

// Drains the stream by peek and advance, without extraction, so it works even after a failed read.
// The character is held in an int so that the end marker stays distinct from the characters.
std::string rest_of(in_stream& in) {
    std::string rest;
    for (int c; (c = in.peek()) != in_stream::end; in.advance()) rest += static_cast<char>(c);
    return rest;
}

TEST(InStream, ReadsBlocksOf512BytesAndNoFurther) {
    fake_source source(std::string(1500, '7'));
    in_stream in(source, nullptr);
    EXPECT_EQ(in.peek(), '7');
    EXPECT_EQ(source.largest_request, in_stream::block_size);
    // One peek takes a whole block, so 988 of the 1500 characters remain.
    EXPECT_EQ(source.untaken().size(), 1500u - 512u) << "the rest stays in the source";
}

TEST(InStream, CarriageReturnsAreDroppedWhereverTheyStand) {
    fake_source source;
    // The first chunk holds nothing but carriage returns, so a block left empty by dropping them
    // must not pass for the end. The newline in the last chunk is what separates 12 from 3.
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
    // The literal is split because a hex escape takes every hex digit that follows, and would
    // swallow the 4.
    source.chunks = {"12 3\x1a" "4 5", "6 7"};
    in_stream in(source, nullptr);
    std::int16_t a = 0;
    std::int16_t b = 0;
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
    source.chunks = {"\n", "\n", "   \t7\n"}; // a terminal delivers a line per read
    in_stream in(source, nullptr);
    std::int16_t v = 0;
    in >> v;
    EXPECT_EQ(v, 7);
    // Checked before rest_of, which asks the source again.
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
    fake_source source("5 ");
    // The space ends the 5, so the first extraction succeeds and the error surfaces in the second.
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

TEST(InStream, AFailedReadMakesEveryLaterReadDoNothing) {
    fake_sink sink;
    out_stream out(sink, line_end::lf);
    // The 12 stops at the letter without consuming it, so the second extraction meets 'a' where a
    // digit must stand.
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

    out << "Enter array\n";
    in >> v;
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"Enter array\n"}));
}

TEST(InStream, TheFlushComesBeforeTheSourceIsAsked) {
    // The prompt must be out before the program waits for its input.
    struct watching_source final : byte_source {
        fake_sink* sink = nullptr;
        // Bytes already in the sink when the first read arrives; it stays 0 if the flush comes too
        // late.
        std::size_t seen_at_read = 0;
        bool given = false;
        io_result read(char* bytes, std::size_t) override {
            // Zero bytes end the input and with it the number; repeating the digit would make it
            // 99 and more.
            if (given) return {0, 0};
            given = true;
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

} // namespace
} // namespace console_io
