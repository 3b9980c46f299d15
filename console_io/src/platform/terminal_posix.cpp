// SPDX-License-Identifier: MIT
// The terminal side of the key wait: single bytes from standard input, and
// the single-key mode of a terminal, with the signal handling that keeps a
// killed or stopped program from leaving the terminal without echo or line
// editing, and a program in the background off a terminal that is not its
// own to change.
#include "platform/terminal_posix.h"
#include "platform/ready_posix.h"
#include "platform/retry.h"

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console_io::platform {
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

bool is_stopping(int signal_number) {
    return signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
}

// The one key wait there is: a program has one thread, and no handler of
// ours waits for a key, so the wait is never re-entered. The handlers touch
// none of this; they only note their signal below.
struct wait_state {
    bool looked_after = false; // a single_key_mode lives on a terminal
    bool entered = false;      // single-key settings are on the terminal now
    bool derived = false;      // single_key holds settings derived from saved
    termios saved{};           // what the terminal is given back
    termios single_key{};
    sigset_t own_mask{}; // the program's signal mask: in force while waiting
    sigset_t held{};     // the same with the taken signals: in force otherwise
    struct sigaction previous_actions[taken_count] {};
    bool taken[taken_count]{};
};
wait_state state;

// What the handlers noted and the wait has not carried out yet.
volatile sig_atomic_t noted_end = 0;
volatile sig_atomic_t noted_stop = 0;
volatile sig_atomic_t noted_continue = 0;

void note(int signal_number) {
    if (signal_number == SIGCONT) {
        noted_continue = 1;
    } else if (is_stopping(signal_number)) {
        noted_stop = signal_number;
    } else {
        noted_end = signal_number;
    }
}

void forget_notes() {
    noted_end = 0;
    noted_stop = 0;
    noted_continue = 0;
}

bool anything_noted() { return noted_end != 0 || noted_stop != 0 || noted_continue != 0; }

bool get_settings(termios& settings) {
    return retry_interrupted([&] { return ::tcgetattr(STDIN_FILENO, &settings); }) == 0;
}

bool set_settings(const termios& settings) {
    return retry_interrupted([&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &settings); }) == 0;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// Whose the terminal's settings are at this moment. On the controlling
// terminal they are the foreground job's, and a change from the background
// would be made to someone else's: with SIGTTOU held, as it is here, or
// ignored, the system allows that change, so it is asked here. A terminal
// that is not the controlling one has no foreground (tcgetpgrp refuses it
// with ENOTTY) and is ours; one that has hung up is nobody's.
enum class holder { us, another_job, nobody };

holder terminal_holder() {
    pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    if (foreground >= 0) return foreground == ::getpgrp() ? holder::us : holder::another_job;
    return errno == ENOTTY ? holder::us : holder::nobody;
}

// One key per read, as soon as it is typed, every byte as the key sent it.
void make_single_key(termios& t) {
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// Puts single-key mode on the terminal when it is ours, derived from the
// settings found there now, which become the ones to give back: the user
// or the shell may have changed them while the process was stopped.
// Settings that are single-key mode's own already are not taken for the
// user's; a stop that cannot be caught (SIGSTOP) leaves them there.
void enter() {
    state.entered = false;
    termios now{};
    if (terminal_holder() != holder::us || !get_settings(now)) return;
    if (!state.derived || !same_settings(now, state.single_key)) {
        state.saved = now;
        state.single_key = now;
        make_single_key(state.single_key);
        state.derived = true;
    }
    state.entered = set_settings(state.single_key);
}

// Gives the terminal its settings back if single-key mode is on it. A
// terminal that another job holds now is that job's, settings and all.
void leave() {
    if (state.entered && terminal_holder() == holder::us) set_settings(state.saved);
    state.entered = false;
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

// Only signals left at their default action are taken over: one that the
// process ignores (a program started with hang-ups ignored, say) must stay
// harmless, and one with a handler of its own keeps it. The taken ones are
// held from here on, and let in only while the wait waits, so that each
// is noted where the wait can carry it out at once.
void take_signals() {
    sigset_t held_now;
    sigemptyset(&held_now);
    for (int i = 0; i < taken_count; ++i) {
        int s = taken_signal(i);
        state.taken[i] = ::sigaction(s, nullptr, &state.previous_actions[i]) == 0 &&
                         (state.previous_actions[i].sa_flags & SA_SIGINFO) == 0 &&
                         state.previous_actions[i].sa_handler == SIG_DFL;
        if (!state.taken[i]) continue;
        sigaddset(&held_now, s);
        install(s, note);
    }
    ::sigprocmask(SIG_BLOCK, &held_now, &state.own_mask);
    ::sigprocmask(SIG_BLOCK, nullptr, &state.held);
}

void give_back_signals() {
    for (int i = 0; i < taken_count; ++i) {
        if (state.taken[i]) ::sigaction(taken_signal(i), &state.previous_actions[i], nullptr);
        state.taken[i] = false;
    }
}

// Stops by the signal's own default action, so that the shell sees the
// stop it expects, then takes the signal over again. The stop happens in
// the unblocking; when no shell is left to continue an orphaned process
// group, the system drops the stop and this returns at once.
void stop_by(int signal_number) {
    install(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::raise(signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::sigprocmask(SIG_BLOCK, &just_this, nullptr);
    install(signal_number, note);
}

// Puts the terminal back and hands every signal back, then lets this one
// do what it would have done without us: the parent sees the process end
// by that signal.
void end_by(int signal_number) {
    leave();
    give_back_signals();
    state.looked_after = false;
    ::raise(signal_number);
    ::sigprocmask(SIG_SETMASK, &state.own_mask, nullptr);
}

// Carries out what the handlers noted: an ending signal before anything
// else, then a stop, then a continue, which comes after every stop.
void settle() {
    if (noted_end != 0) end_by(noted_end);
    if (noted_stop != 0) {
        int s = noted_stop;
        noted_stop = 0;
        leave();
        stop_by(s);
        noted_continue = 1;
    }
    if (noted_continue != 0) {
        noted_continue = 0;
        enter();
    }
}

// When a wait for the rest of a key runs out, on the monotonic clock, so
// that a wait that signals cut short goes on only for what is left of it.
class deadline {
public:
    // Requires 0 <= milliseconds; none is a wait as long as it takes.
    explicit deadline(int milliseconds) : at_(now_ms() + milliseconds) {}
    static deadline none() { return deadline(); }

    // The time left, none left counting as 0, for ppoll; nullptr for none.
    const timespec* left(timespec& rest) const {
        if (at_ < 0) return nullptr;
        long long ms = at_ - now_ms();
        if (ms < 0) ms = 0;
        rest.tv_sec = static_cast<time_t>(ms / 1000);
        rest.tv_nsec = static_cast<long>(ms % 1000) * 1000000;
        return &rest;
    }

private:
    deadline() = default;
    static long long now_ms() {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    long long at_ = -1;
};

// One read of one byte. In the background the read itself asks the
// system, with the taken signals let in: it stops the process group with
// SIGTTIN, as any background read does, which the handler notes, or it
// fails with EIO where the group may not stop. A byte, the end, a failure,
// or 'again' for a read to be tried once more.
constexpr int again = -3;

int read_one(bool in_background) {
    unsigned char byte = 0;
    ssize_t n = -1;
    if (in_background) {
        ::sigprocmask(SIG_SETMASK, &state.own_mask, nullptr);
        errno = EINTR;
        if (!anything_noted()) n = ::read(STDIN_FILENO, &byte, 1);
        int error = errno;
        ::sigprocmask(SIG_SETMASK, &state.held, nullptr);
        errno = error;
    } else {
        n = ::read(STDIN_FILENO, &byte, 1);
    }
    if (n == 1) return byte;
    if (n == 0) return no_byte;
    return errno == EINTR || not_ready(errno) ? again : read_failed;
}

// The next byte at a terminal that single-key mode looks after, waiting
// until the limit runs out, or no_byte. The taken signals
// come in only during the wait proper, which they end, so that each is
// carried out before the wait goes on.
int read_looked_after(const deadline& limit) {
    for (;;) {
        settle();
        if (terminal_holder() == holder::another_job) {
            int c = read_one(true);
            if (c != again) return c;
            continue;
        }
        timespec rest{};
        // A hang-up or an error shows as readiness too; the read then
        // reports it.
        pollfd watched{STDIN_FILENO, POLLIN, 0};
        int ready = ::ppoll(&watched, 1, limit.left(rest), &state.own_mask);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return read_failed;
        if (ready == 0) return no_byte;
        // Ready, yet no byte on a non-blocking descriptor: someone else
        // took it, and the wait goes on for what is left of the limit.
        int c = read_one(false);
        if (c != again) return c;
    }
}

} // namespace

int read_input_byte() noexcept {
    if (state.looked_after) return read_looked_after(deadline::none());
    unsigned char byte = 0;
    ssize_t n = when_ready(STDIN_FILENO, true, [&] { return ::read(STDIN_FILENO, &byte, 1); });
    return n == 1 ? byte : n == 0 ? no_byte : read_failed;
}

int read_input_byte_within(int milliseconds) noexcept {
    assert(state.looked_after && milliseconds >= 0);
    return read_looked_after(deadline(milliseconds));
}

single_key_mode::single_key_mode() noexcept {
    termios settings{};
    // Not a terminal, or one that hung up; the read tells which.
    if (!get_settings(settings)) return;
    forget_notes();
    take_signals();
    state.looked_after = true;
    state.derived = false;
    enter();
    active_ = true;
}

single_key_mode::~single_key_mode() {
    if (!active_ || !state.looked_after) return;
    leave();
    give_back_signals();
    state.looked_after = false;
    // A signal noted but not carried out yet acts now, by the action it
    // has again, and so does one still held.
    int unsettled = noted_end != 0 ? noted_end : noted_stop;
    forget_notes();
    if (unsettled != 0) ::raise(unsettled);
    ::sigprocmask(SIG_SETMASK, &state.own_mask, nullptr);
}

} // namespace console_io::platform
