// The terminal side of the key wait: single bytes from standard input, and
// the single-key mode of a terminal, with the signal handling that keeps a
// killed program from leaving the terminal without echo or line editing.
#include "platform/terminal_posix.h"

#include <cassert>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console_io::platform {

int read_input_byte() noexcept {
    for (;;) {
        unsigned char byte = 0;
        ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        return no_byte; // The end of the input, or an error such as EBADF.
    }
}

int read_input_byte_within(int milliseconds) noexcept {
    assert(milliseconds >= 0);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&input, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    // A hang-up or an error shows as readiness too; the read then reports it.
    return ready > 0 ? read_input_byte() : no_byte;
}

namespace {

// The signals that would end the process by default while the terminal is
// in single-key mode. With the signal keys off, none of them can come from
// the keyboard, but any of them can be sent from outside. The faults of the
// program itself (SIGSEGV and the like) are left alone: the key wait's code
// raises none of them.
constexpr int taken_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGPIPE,   SIGPROF, SIGVTALRM,
                                 SIGXCPU, SIGXFSZ, SIGPOLL};
constexpr int taken_count = sizeof taken_signals / sizeof taken_signals[0];

// Written before any handler is installed and only read while one is, so a
// handler always sees the whole of it. The key wait is never re-entered: a
// program has one thread, and no handler of ours waits for a key.
termios saved_settings;
struct sigaction previous_actions[taken_count];
bool taken[taken_count];

// Puts the terminal back, then lets the signal do what it would have done
// without us: it is still blocked here, so the raise takes effect with the
// default action as soon as the handler returns, and the parent sees the
// process end by that signal.
void restore_and_resend(int signal_number) {
    int saved_errno = errno;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
    ::raise(signal_number);
    errno = saved_errno;
}

// Only signals left at their default action are taken over: one that the
// process ignores (a program started with hang-ups ignored, say) must stay
// harmless, and one with a handler of its own keeps it.
void take_signals() {
    struct sigaction ours {};
    ours.sa_handler = restore_and_resend;
    sigemptyset(&ours.sa_mask);
    for (int s : taken_signals) sigaddset(&ours.sa_mask, s);
    for (int i = 0; i < taken_count; ++i) {
        taken[i] = ::sigaction(taken_signals[i], nullptr, &previous_actions[i]) == 0 &&
                   (previous_actions[i].sa_flags & SA_SIGINFO) == 0 &&
                   previous_actions[i].sa_handler == SIG_DFL;
        if (taken[i]) ::sigaction(taken_signals[i], &ours, nullptr);
    }
}

void give_back_signals() {
    for (int i = 0; i < taken_count; ++i) {
        if (taken[i]) ::sigaction(taken_signals[i], &previous_actions[i], nullptr);
        taken[i] = false;
    }
}

// One key per read, as soon as it is typed, every byte as the key sent it.
void make_single_key(termios& t) {
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

} // namespace

single_key_mode::single_key_mode() noexcept {
    termios settings{};
    if (::tcgetattr(STDIN_FILENO, &settings) != 0) return; // Not a terminal.
    saved_settings = settings;
    // The handlers come first, so that no moment passes in single-key mode
    // without them; one that runs before the change restores what is there.
    take_signals();
    make_single_key(settings);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
        give_back_signals();
        return;
    }
    active_ = true;
}

single_key_mode::~single_key_mode() {
    if (!active_) return;
    // The terminal first: a signal between the two steps only restores the
    // same settings once more.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    give_back_signals();
}

} // namespace console_io::platform
