// SPDX-License-Identifier: MIT
// Stand-ins for standard output and standard input, so that the streams can
// be watched byte by byte without a terminal.
#pragma once

#include "console_io/byte_io.h"

#include <cerrno>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace console_io::testing {

// A sink that records every write it receives, one entry per call. It can
// pose as a terminal, accept only part of each write, be interrupted, or
// fail after a given number of bytes.
class fake_sink final : public byte_sink {
public:
    bool char_device = false;
    std::size_t max_per_write = static_cast<std::size_t>(-1);
    int interrupt_first = 0;          // this many calls return EINTR first
    std::size_t fail_after = static_cast<std::size_t>(-1); // bytes accepted before failing
    int fail_error = ENOSPC;

    std::vector<std::string> writes;  // what each accepted call took
    int calls = 0;                    // every call, interrupted and failed ones too
    int device_queries = 0;
    std::size_t accepted = 0;        // bytes of all the writes, kept as they come

    std::string all() const {
        std::string s;
        for (const auto& w : writes) s += w;
        return s;
    }

    io_result write(const char* bytes, std::size_t n) override {
        ++calls;
        if (interrupt_first > 0) {
            --interrupt_first;
            return {0, EINTR};
        }
        if (accepted >= fail_after) return {0, fail_error};
        std::size_t take = n < max_per_write ? n : max_per_write;
        if (take > fail_after - accepted) take = fail_after - accepted;
        writes.emplace_back(bytes, take);
        accepted += take;
        return {take, 0};
    }
    bool is_char_device() override {
        ++device_queries;
        return char_device;
    }
};

// A source that hands out prepared chunks, one per read (split further when
// a chunk is larger than the read asks for), then the end of the input.
class fake_source final : public byte_source {
public:
    fake_source() = default;
    explicit fake_source(std::string text) { chunks.push_back(std::move(text)); }

    std::deque<std::string> chunks;
    int interrupt_first = 0;
    int error_at_end = 0;   // an errno value in place of the end of the input
    int reads = 0;          // calls that delivered bytes or the end
    std::size_t largest_request = 0;

    io_result read(char* bytes, std::size_t n) override {
        if (interrupt_first > 0) {
            --interrupt_first;
            return {0, EINTR};
        }
        ++reads;
        if (n > largest_request) largest_request = n;
        if (chunks.empty()) return {0, error_at_end};
        const std::string& front = chunks.front();
        std::size_t left = front.size() - offset;
        std::size_t take = left < n ? left : n;
        front.copy(bytes, take, offset);
        advance(take);
        return {take, 0};
    }

    // The next byte that no read has taken, which it takes, or -1 when
    // none is left.
    int take_byte() {
        while (!chunks.empty() && chunks.front().empty()) chunks.pop_front();
        if (chunks.empty()) return -1;
        auto byte = static_cast<unsigned char>(chunks.front()[offset]);
        advance(1);
        return byte;
    }

    // What the stream has not taken from the source yet.
    std::string untaken() const {
        std::string s;
        for (const auto& c : chunks) s += c;
        return s.substr(chunks.empty() ? 0 : offset);
    }

private:
    // How much of the front chunk is taken: kept as an offset, so that a
    // chunk of megabytes is not moved at every read.
    std::size_t offset = 0;

    void advance(std::size_t taken) {
        offset += taken;
        if (offset == chunks.front().size()) {
            chunks.pop_front();
            offset = 0;
        }
    }
};

} // namespace console_io::testing
