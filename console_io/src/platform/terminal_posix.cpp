// SPDX-License-Identifier: MIT
// The terminal side of the key wait: single bytes from standard input, and
// the single-key mode of a terminal, with the signal handling that keeps a
// killed or stopped program from leaving the terminal without echo or line
// editing.
#include "platform/terminal_posix.h"
#include "platform/ready_posix.h"

#include <cassert>
#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace console_io::platform {

int read_input_byte() noexcept {
    for (;;) {
        unsigned char byte = 0;
        ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n == 0) return no_byte;
        if (errno == EINTR) continue;
        // A non-blocking descriptor has no byte yet: wait for one, as a
        // blocking descriptor would.
        if (not_ready(errno) && await_ready(STDIN_FILENO, true, -1)) continue;
        return read_failed;
    }
}

int read_input_byte_within(int milliseconds) noexcept {
    assert(milliseconds >= 0);
    for (;;) {
        // A hang-up or an error shows as readiness too; the read then
        // reports it.
        if (!await_ready(STDIN_FILENO, true, milliseconds))
            return not_ready(errno) ? no_byte : read_failed;
        unsigned char byte = 0;
        ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n == 0) return no_byte;
        // Ready, yet no byte on a non-blocking descriptor: someone else
        // took it. Waiting once more for the whole gap is harmless, since a
        // gap only tells a sequence from separate keys.
        if (errno != EINTR && !not_ready(errno)) return read_failed;
    }
}

namespace {

// The signals that would end the process by default while the terminal is
// in single-key mode. With the signal keys off, none of them can come from
// the keyboard, but any of them can be sent from outside. The faults of the
// program itself (SIGSEGV and the like) are left alone: the key wait's code
// raises none of them.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1, SIGUSR2,
                                  SIGPIPE, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPOLL};
// The signals of job control: the three that stop the process by default,
// from a shell's suspend, or at a terminal it may not use, and the one that
// lets it go on.
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int ending_count = sizeof ending_signals / sizeof ending_signals[0];
constexpr int stopping_count = sizeof stopping_signals / sizeof stopping_signals[0];
constexpr int taken_count = ending_count + stopping_count + 1;

int taken_signal(int i) {
    if (i < ending_count) return ending_signals[i];
    if (i < ending_count + stopping_count) return stopping_signals[i - ending_count];
    return SIGCONT;
}

// Written before any handler is installed and only read while one is, so a
// handler always sees the whole of it. The key wait is never re-entered: a
// program has one thread, and no handler of ours waits for a key.
termios saved_settings;
termios single_key_settings;
struct sigaction previous_actions[taken_count];
bool taken[taken_count];
// Whether a continued process should go back to single-key mode: cleared
// before the end of the mode puts the settings back, so that a SIGCONT
// that comes after cannot undo that.
volatile sig_atomic_t in_single_key = 0;

// Whether this process may set the terminal now: in the background, a
// change would be made to the settings of whoever is in the foreground.
bool in_foreground() { return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp(); }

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

// Back to single-key mode after a stop, when the terminal is ours again.
// In the background it stays as it is; the next read there stops the
// process once more, and the continue that brings it to the foreground
// comes back here.
void resume_single_key(int /*signal_number*/) {
    int saved_errno = errno;
    if (in_single_key != 0 && in_foreground()) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &single_key_settings);
    }
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int));

// Puts the terminal back and stops by the signal's own default action, so
// that the shell sees the stop it expects. The stop happens inside the
// handler; once the process goes on, or when the stop was dropped because
// no shell is left to continue an orphaned process group, the handler
// takes the signal over again and single-key mode comes back.
void restore_and_stop(int signal_number) {
    int saved_errno = errno;
    if (in_foreground()) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    install(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    ::sigprocmask(SIG_BLOCK, &just_this, nullptr);
    install(signal_number, restore_and_stop);
    resume_single_key(SIGCONT);
    errno = saved_errno;
}

// Every handler of ours runs with all the taken signals blocked, so that
// none of them interrupts another halfway.
void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < taken_count; ++i) sigaddset(&action.sa_mask, taken_signal(i));
    ::sigaction(signal_number, &action, nullptr);
}

// Only signals left at their default action are taken over: one that the
// process ignores (a program started with hang-ups ignored, say) must stay
// harmless, and one with a handler of its own keeps it.
void take_signals() {
    for (int i = 0; i < taken_count; ++i) {
        int s = taken_signal(i);
        taken[i] = ::sigaction(s, nullptr, &previous_actions[i]) == 0 &&
                   (previous_actions[i].sa_flags & SA_SIGINFO) == 0 &&
                   previous_actions[i].sa_handler == SIG_DFL;
        if (!taken[i]) continue;
        if (i < ending_count)
            install(s, restore_and_resend);
        else if (s == SIGCONT)
            install(s, resume_single_key);
        else
            install(s, restore_and_stop);
    }
}

void give_back_signals() {
    for (int i = 0; i < taken_count; ++i) {
        if (taken[i]) ::sigaction(taken_signal(i), &previous_actions[i], nullptr);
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
    make_single_key(settings);
    single_key_settings = settings;
    // The handlers come first, so that no moment passes in single-key mode
    // without them; one that runs before the change restores what is there.
    in_single_key = 1;
    take_signals();
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
        in_single_key = 0;
        give_back_signals();
        return;
    }
    active_ = true;
}

single_key_mode::~single_key_mode() {
    if (!active_) return;
    // The terminal first: a signal between the two steps only restores the
    // same settings once more, and a continue no longer brings the mode
    // back.
    in_single_key = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    give_back_signals();
}

} // namespace console_io::platform
