// SPDX-License-Identifier: MIT
#include "support/fake_console.h"

#include "support/fakes.h"
#include "support/program_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

namespace console_io::testing {
namespace {

// What a key wait on redirected input gives: the next byte of the input
// that the stream has not taken in, 0 when there is none; or the error the
// run asks for in place of every read.
class fake_keys final : public key_source {
public:
    fake_keys(fake_source& input, int error) : input_(input), error_(error) {}

    key_press wait() noexcept override {
        // Counted before the error check, so a wait that fails shows up in `keys` too.
        ++count;
        if (error_ != 0) return {0, error_};
        int byte = input_.take_byte();
        // take_byte() gives 0 to 255, or -1 with nothing left. The -1 becomes 0, so a zero byte in
        // the input and the end of it look the same here.
        return {static_cast<std::int16_t>(byte < 0 ? 0 : byte), 0};
    }

    int count = 0;

private:
    fake_source& input_;
    int error_;
};

} // namespace

std::ostream& operator<<(std::ostream& os, const console_result& r) {
    return os << "status " << r.status << ", out \"" << printable(r.out, 400) << "\", err \""
              << printable(r.err) << "\"";
}

console_result run_in_process(program_work work, const std::string& input,
                              const console_options& options) {
    fake_source source;
    if (options.piece_size == 0) {
        // An empty chunk would make the first read return zero bytes without an error, hiding
        // `read_error` until a second read.
        if (!input.empty()) source.chunks.push_back(input);
    } else {
        // Ten bytes in pieces of 4 become chunks of 4, 4 and 2; empty input adds none.
        for (std::size_t at = 0; at < input.size(); at += options.piece_size) {
            source.chunks.push_back(input.substr(at, options.piece_size));
        }
    }
    source.error_at_end = options.read_error;
    fake_sink sink;
    sink.char_device = options.terminal;
    sink.fail_after = options.fail_after;
    sink.fail_error = options.write_error;
    fake_sink messages;

    // Keys and stream draw on one source: with input "abc" in pieces of 1, a stream read takes a,
    // a key wait then takes b, and `unread` is c.
    fake_keys keys(source, options.key_error);

    console_result r;
    {
        // The streams live only in this block, so whatever they do to the sinks while being
        // destroyed comes before the results are gathered.
        out_stream out(sink, options.ends);
        in_stream in(source, &out);
        console io{out, in, {messages, options.ends}, keys};
        r.status = work(io);
    }
    r.out = sink.all();
    r.writes = sink.writes;
    r.err = messages.all();
    r.keys = keys.count;
    r.reads = source.reads;
    r.unread = source.untaken();
    return r;
}

void expect_outcome(const console_result& r, const outcome& expected) {
    EXPECT_EQ(r.out, in_build_form(expected.out)) << r;
    EXPECT_EQ(r.err, in_build_form(expected.err)) << r;
    EXPECT_EQ(r.status, expected.status) << r;
}

void expect_runs(program_work work, const std::vector<run_case>& cases) {
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_outcome(run_in_process(work, c.input), c.expected);
    }
}

void expect_write_errors(program_work work, const std::string& program,
                         const std::vector<std::string>& inputs) {
    for (int error : {ENOSPC, EBADF}) {
        for (const std::string& input : inputs) {
            SCOPED_TRACE(printable(input, 8) + ", error " + std::to_string(error));
            console_options options;
            // The sink compares `accepted >= fail_after`, here 0 >= 0, so even the first write is
            // refused and `out` stays empty.
            options.fail_after = 0;
            options.write_error = error;
            expect_outcome(run_in_process(work, input, options),
                           {"", write_error(program, error), 1});
        }
    }
}

} // namespace console_io::testing
