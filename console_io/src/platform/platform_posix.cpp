// SPDX-License-Identifier: MIT
#include "platform/lasting.h"
#include "platform/platform.h"
#include "platform/ready_posix.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace console_io::platform {
namespace {

io_result result_of(ssize_t n) {
    if (n < 0) return {0, errno};
    return {static_cast<std::size_t>(n), 0};
}

// After a first write of fd that failed, with errno saying why: an
// interrupted write is made again, and one that found the descriptor not
// ready waits for it and is made again, as when_ready does; any other
// failure stands.
[[gnu::noinline]] ssize_t write_again(int fd, const char* bytes, std::size_t n) noexcept {
    if (errno != EINTR && (!not_ready(errno) || !await_ready(fd, false))) return -1;
    return when_ready(fd, false, [&] { return ::write(fd, bytes, n); });
}

class fd_sink final : public byte_sink {
public:
    explicit fd_sink(int fd) : fd_(fd) {}
    // The write that the descriptor takes at once is the common case and is
    // all that stays inline; the waits and retries of the others are kept
    // out of line.
    io_result write(const char* bytes, std::size_t n) override {
        ssize_t done = ::write(fd_, bytes, n);
        if (done < 0) done = write_again(fd_, bytes, n);
        return result_of(done);
    }
    bool is_char_device() override {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode);
    }

private:
    int fd_;
};

class fd_source final : public byte_source {
public:
    explicit fd_source(int fd) : fd_(fd) {}
    io_result read(char* bytes, std::size_t n) override {
        io_result got = result_of(when_ready(fd_, true, [&] { return ::read(fd_, bytes, n); }));
        // A hang-up is no end of the input: what was being read was cut off.
        if (got.count == 0 && got.error == 0 && terminal_hung_up(fd_)) got.error = EIO;
        return got;
    }

private:
    int fd_;
};

// Standard output, input and error outlive every static destructor of the
// program, so that the standard streams can still reach them there.
constinit lasting<fd_sink> output_sink;
constinit lasting<fd_source> input_source;
constinit lasting<fd_sink> error_sink;

} // namespace

byte_sink& standard_output() { return output_sink.get(STDOUT_FILENO); }

byte_source& standard_input() { return input_source.get(STDIN_FILENO); }

byte_sink& standard_error() { return error_sink.get(STDERR_FILENO); }

void terminate_now(int status) { ::_exit(status); }

const char* error_text(int error) { return std::strerror(error); }

} // namespace console_io::platform
