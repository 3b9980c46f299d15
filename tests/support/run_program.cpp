// SPDX-License-Identifier: MIT
#include "support/run_program.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace console_io::testing {
namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Owns one descriptor of the harness; closing is idempotent.
class owned_fd {
public:
    owned_fd() = default;
    explicit owned_fd(int fd) : fd_(fd) {}
    owned_fd(owned_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    owned_fd& operator=(owned_fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~owned_fd() { reset(); }

    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Moves a new descriptor to 3 or above, close-on-exec. When the test itself
// runs with descriptor 0, 1 or 2 closed, pipe() and open() hand out those
// numbers, and the dup2 calls in the child would then clobber one another.
owned_fd lifted(int fd, const char* what) {
    if (fd < 0) throw_errno(what);
    if (fd > 2) return owned_fd(fd);
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    ::close(fd);
    errno = saved;
    if (high < 0) throw_errno(what);
    return owned_fd(high);
}

// An unnamed regular file: created, then unlinked at once, so that nothing
// is left behind however the test ends.
owned_fd temporary_file() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                       "/run_program.XXXXXX";
    owned_fd fd = lifted(::mkostemp(path.data(), O_CLOEXEC), "mkostemp");
    ::unlink(path.c_str());
    return fd;
}

struct pipe_pair {
    owned_fd read_end;
    owned_fd write_end;
};

pipe_pair make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw_errno("pipe2");
    pipe_pair p;
    p.read_end = lifted(ends[0], "pipe2");
    p.write_end = lifted(ends[1], "pipe2");
    return p;
}

void write_whole(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw_errno("write");
        done += static_cast<std::size_t>(n);
    }
}

std::string read_file_from_start(int fd) {
    std::string text;
    char block[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(fd, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw_errno("pread");
        if (n == 0) return text;
        text.append(block, static_cast<std::size_t>(n));
        at += n;
    }
}

// What descriptors 0, 1 and 2 of the child become: a descriptor of the
// harness to copy there, or -1 to leave that number closed.
struct child_fds {
    int in = -1;
    int out = -1;
    int err = -1;
    rlim_t stack_limit = 0; // 0: as the harness has it
};

// Runs in the child between fork and exec: only async-signal-safe calls.
// An exec that fails sends its errno back through `report`.
[[noreturn]] void become_program(char* const* argv, const child_fds& fds, int report) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    if (fds.stack_limit != 0) {
        rlimit stack{fds.stack_limit, fds.stack_limit};
        ::setrlimit(RLIMIT_STACK, &stack);
    }
    const int sources[3] = {fds.in, fds.out, fds.err};
    for (int target = 0; target < 3; ++target) {
        if (sources[target] >= 0) {
            if (::dup2(sources[target], target) < 0) break;
        } else {
            ::close(target);
        }
    }
    // Descriptors that the test process inherited without close-on-exec
    // stay out of the program, so that it sees only the three set up here.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execv(argv[0], argv);
    int error = errno;
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// The harness writes to pipes whose reader may be gone; that must come back
// as EPIPE, not end the test process.
void ignore_broken_pipes() {
    static const bool done = [] {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ign, nullptr);
        return true;
    }();
    (void)done;
}

void set_nonblocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) throw_errno("fcntl");
}

// Fills a pipe to the brim through its write end, the smallest a pipe can
// be, so that the next write there finds no room; returns the bytes written.
std::size_t fill_pipe(int fd) {
    ::fcntl(fd, F_SETPIPE_SZ, 4096);
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, '#');
    std::size_t written = 0;
    for (;;) {
        ssize_t n = ::write(fd, filler.data(), filler.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::fcntl(fd, F_SETFL, flags);
    return written;
}

// Feeds standard input through a pipe, in pieces with pauses if asked.
class input_feeder {
public:
    input_feeder(owned_fd fd, const run_options& options, clock_type::time_point start)
        : fd_(std::move(fd)), data_(options.input), piece_(options.piece_size),
          pause_(options.pause), left_in_piece_(piece_ == 0 ? data_.size() : piece_),
          next_(start) {
        if (data_.empty()) fd_.reset();
        if (fd_.open()) ::fcntl(fd_.get(), F_SETFL, O_NONBLOCK);
    }

    bool active() const { return fd_.open(); }
    int fd() const { return fd_.get(); }
    bool waiting(clock_type::time_point now) const { return now < next_; }
    clock_type::time_point next() const { return next_; }
    void stop() { fd_.reset(); }

    // Called when the pipe can take more.
    void feed() {
        std::size_t n = std::min(left_in_piece_, data_.size() - sent_);
        ssize_t done = ::write(fd_.get(), data_.data() + sent_, n);
        if (done < 0) {
            if (errno == EAGAIN || errno == EINTR) return;
            fd_.reset(); // EPIPE: the program stopped reading.
            return;
        }
        sent_ += static_cast<std::size_t>(done);
        left_in_piece_ -= static_cast<std::size_t>(done);
        if (sent_ == data_.size()) {
            fd_.reset(); // The end of the input.
        } else if (left_in_piece_ == 0) {
            left_in_piece_ = piece_;
            next_ = clock_type::now() + pause_;
        }
    }

private:
    owned_fd fd_;
    const std::string& data_;
    std::size_t piece_;
    std::chrono::milliseconds pause_;
    std::size_t sent_ = 0;
    std::size_t left_in_piece_;
    clock_type::time_point next_{};
};

// Reads one pipe of the child to its end.
struct drain {
    owned_fd fd;
    std::string* into = nullptr;

    void take() {
        char block[65536];
        ssize_t n = ::read(fd.get(), block, sizeof block);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            fd.reset();
            return;
        }
        into->append(block, static_cast<std::size_t>(n));
    }
};

struct child_process {
    pid_t pid = -1;
    owned_fd exit_notice; // a pidfd: readable once the child has ended
    bool ended = false;
};

child_process start(const std::vector<std::string>& argv, const child_fds& fds) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pipe_pair report = make_pipe();

    child_process child;
    child.pid = ::fork();
    if (child.pid < 0) throw_errno("fork");
    if (child.pid == 0) become_program(args.data(), fds, report.write_end.get());

    report.write_end.reset();
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report.read_end.get(), &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof error)) {
        ::waitpid(child.pid, nullptr, 0);
        errno = error;
        throw_errno(argv[0].c_str());
    }
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0));
    if (pidfd >= 0) child.exit_notice = lifted(pidfd, "pidfd_open");
    return child;
}

// Whether the child has ended, without reaping it; without a pidfd the
// child is polled with waitid, which also leaves it unreaped.
bool has_ended(child_process& child) {
    if (child.ended) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child.pid) {
        child.ended = true;
    }
    return child.ended;
}

int milliseconds_until(clock_type::time_point t, clock_type::time_point now) {
    if (t <= now) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
    return static_cast<int>(std::min<long long>(ms, 1000));
}

// Feeds the input, drains the pipes and watches the child until it has
// ended and its pipes are closed, or the time limit has passed.
// The harness's copies of the program's ends of its pipes, kept to read
// their flags once it has ended and closed then, so that the drains see
// the end of the output.
struct kept_ends {
    owned_fd in;
    owned_fd out;

    void close_after_end(run_result& result) {
        if (in.open()) result.in_flags_after = ::fcntl(in.get(), F_GETFL);
        if (out.open()) result.out_flags_after = ::fcntl(out.get(), F_GETFL);
        in.reset();
        out.reset();
    }
};

void supervise(child_process& child, input_feeder* feeder, drain* drains, int drain_count,
               kept_ends& kept, clock_type::time_point drain_from, const run_options& options,
               run_result& result) {
    const auto deadline = clock_type::now() + options.time_limit;
    auto give_up = deadline + std::chrono::seconds(2);
    for (;;) {
        auto now = clock_type::now();
        if (!child.ended && now >= deadline) {
            ::kill(child.pid, SIGKILL);
            result.timed_out = true;
        }
        if (now >= give_up) break;
        if (has_ended(child)) {
            if (feeder != nullptr) feeder->stop();
            kept.close_after_end(result);
        }
        bool pipes_open = std::any_of(drains, drains + drain_count,
                                      [](const drain& d) { return d.fd.open(); });
        if (child.ended && !pipes_open) break;

        pollfd fds[4];
        int count = 0;
        int wait_ms = milliseconds_until(child.ended ? give_up : deadline, now);
        int feeder_slot = -1;
        if (feeder != nullptr && feeder->active()) {
            if (feeder->waiting(now)) {
                wait_ms = std::min(wait_ms, milliseconds_until(feeder->next(), now));
            } else {
                feeder_slot = count;
                fds[count++] = {feeder->fd(), POLLOUT, 0};
            }
        }
        const int first_drain = count;
        // A late reader leaves the pipes alone until its time has come.
        bool draining = now >= drain_from;
        if (!draining) wait_ms = std::min(wait_ms, milliseconds_until(drain_from, now));
        for (int i = 0; i < drain_count; ++i) {
            fds[count++] = {draining ? drains[i].fd.get() : -1, POLLIN, 0};
        }
        if (!child.ended) {
            if (child.exit_notice.open()) {
                fds[count++] = {child.exit_notice.get(), POLLIN, 0};
            } else {
                wait_ms = std::min(wait_ms, 1);
            }
        }
        if (::poll(fds, static_cast<nfds_t>(count), wait_ms) < 0 && errno != EINTR) {
            throw_errno("poll");
        }
        if (feeder_slot >= 0 && fds[feeder_slot].revents != 0) feeder->feed();
        for (int i = 0; i < drain_count; ++i) {
            // A closed drain has fd -1, which poll ignores.
            if (fds[first_drain + i].revents != 0) drains[i].take();
        }
    }
}

} // namespace

std::vector<std::string> test_wrapper() {
    std::vector<std::string> words;
    const char* text = std::getenv("CONSOLE_IO_TEST_WRAPPER");
    if (text == nullptr) return words;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            if (*p == '\0') return words;
        } else {
            word += *p;
        }
    }
}

std::vector<std::string> wrapped(std::vector<std::string> argv) {
    std::vector<std::string> full = test_wrapper();
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

bool run_result::exited() const { return !timed_out && WIFEXITED(wait_status); }

int run_result::exit_code() const { return exited() ? WEXITSTATUS(wait_status) : -1; }

run_result run_program(const std::vector<std::string>& argv, const run_options& options) {
    ignore_broken_pipes();
    run_result result;
    child_fds fds;

    owned_fd in_source;
    owned_fd in_feed;
    switch (options.in) {
    case input_kind::file:
        in_source = temporary_file();
        write_whole(in_source.get(), options.input);
        if (::lseek(in_source.get(), 0, SEEK_SET) != 0) throw_errno("lseek");
        break;
    case input_kind::pipe: {
        pipe_pair p = make_pipe();
        in_source = std::move(p.read_end);
        in_feed = std::move(p.write_end);
        break;
    }
    case input_kind::dev_null:
        in_source = lifted(::open("/dev/null", O_RDONLY | O_CLOEXEC), "/dev/null");
        break;
    case input_kind::closed: break;
    }
    fds.in = in_source.get();

    owned_fd out_sink;
    std::size_t out_filler = 0;
    drain drains[2];
    int drain_count = 0;
    switch (options.out) {
    case output_kind::file: out_sink = temporary_file(); break;
    case output_kind::pipe: {
        pipe_pair p = make_pipe();
        if (options.pipes_full) out_filler = fill_pipe(p.write_end.get());
        out_sink = std::move(p.write_end);
        drains[drain_count++] = {std::move(p.read_end), &result.out};
        break;
    }
    case output_kind::dev_full:
        out_sink = lifted(::open("/dev/full", O_WRONLY | O_CLOEXEC), "/dev/full");
        break;
    case output_kind::closed: break;
    }
    fds.out = out_sink.get();

    pipe_pair err = make_pipe();
    fds.err = err.write_end.get();
    std::size_t err_filler = options.pipes_full ? fill_pipe(err.write_end.get()) : 0;
    drains[drain_count++] = {std::move(err.read_end), &result.err};

    // The flag goes on the program's ends only: the harness's own ends are
    // other open files of the same pipes.
    kept_ends kept;
    if (options.nonblocking) {
        if (options.in == input_kind::pipe) set_nonblocking(in_source.get());
        if (options.out == output_kind::pipe) set_nonblocking(out_sink.get());
        set_nonblocking(err.write_end.get());
    }
    fds.stack_limit = static_cast<rlim_t>(options.stack_limit);

    child_process child = start(options.wrap ? wrapped(argv) : argv, fds);
    const auto started = clock_type::now();
    // Only the child may hold the write ends now, so that the drains see
    // the end of the output when the program has ended; the kept copies
    // close as soon as it has.
    err.write_end.reset();
    if (options.in == input_kind::pipe) kept.in = std::move(in_source);
    in_source.reset();
    if (options.out == output_kind::pipe) kept.out = std::move(out_sink);

    input_feeder feeder(std::move(in_feed), options, started + options.late);
    supervise(child, options.in == input_kind::pipe ? &feeder : nullptr, drains, drain_count,
              kept, started + options.late, options, result);
    kept.close_after_end(result);

    while (::waitpid(child.pid, &result.wait_status, 0) < 0 && errno == EINTR) {
    }
    result.out.erase(0, std::min(out_filler, result.out.size()));
    result.err.erase(0, std::min(err_filler, result.err.size()));
    if (options.out == output_kind::file) result.out = read_file_from_start(out_sink.get());
    return result;
}

std::ostream& operator<<(std::ostream& os, const run_result& result) {
    if (result.timed_out) {
        os << "timed out";
    } else if (WIFEXITED(result.wait_status)) {
        os << "exit status " << WEXITSTATUS(result.wait_status);
    } else if (WIFSIGNALED(result.wait_status)) {
        os << "killed by signal " << WTERMSIG(result.wait_status);
    } else {
        os << "wait status " << result.wait_status;
    }
    auto quoted = [&os](const std::string& s) {
        const std::size_t shown = 400;
        os << std::quoted(s.size() <= shown ? s : s.substr(0, shown) + "...");
        if (s.size() > shown) os << " (" << s.size() << " bytes)";
    };
    os << ", stdout ";
    quoted(result.out);
    os << ", stderr ";
    quoted(result.err);
    return os;
}

} // namespace console_io::testing
