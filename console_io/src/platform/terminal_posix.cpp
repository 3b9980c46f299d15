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
#ifdef __linux__
#include <sys/signalfd.h>
#endif
#include <termios.h>
#include <unistd.h>

namespace console_io::platform {
namespace {

// What a signal does by default, for the signals the wait takes over
// while the terminal is in single-key mode. With the signal keys off, none
// of them comes from the keyboard, but any can be sent from outside.
enum class action {
    none,     // not taken: ignored by default, or no handler can take it
    ending,   // ends the process
    fault,    // ends it too, and is also how the system reports a fault
    stopping, // the three stops of job control: a shell's suspend, or a
              // terminal that the process may not use
    going_on, // SIGCONT
};

action default_action(int signal_number) {
    switch (signal_number) {
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGABRT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGPIPE:
    case SIGALRM:
    case SIGTERM:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGVTALRM:
    case SIGPROF:
#ifdef SIGPOLL
    case SIGPOLL:
#endif
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
#ifdef SIGPWR
    case SIGPWR:
#endif
#ifdef SIGEMT
    case SIGEMT:
#endif
#ifdef SIGLOST
    case SIGLOST:
#endif
        return action::ending;
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS: return action::fault;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return action::stopping;
    case SIGCONT: return action::going_on;
    }
    // The real-time signals all end the process by default.
    return signal_number >= SIGRTMIN && signal_number <= SIGRTMAX ? action::ending : action::none;
}

// The one key wait there is: a program has one thread, and no handler of
// ours waits for a key, so the wait is never re-entered. The handlers touch
// none of this; they only note their signal below.
struct wait_state {
    bool looked_after = false; // a single_key_mode lives on a terminal
    bool entered = false;      // single-key settings are on the terminal now
    bool derived = false;      // single_key holds settings derived from saved
    // Whether the settings found on the terminal are the user's, to give
    // back: at the start, and after a stop that the wait carried out
    // itself, having put the saved ones back first, until single-key mode
    // is on again.
    bool adopt_found = false;
    termios saved{}; // what the terminal is given back
    termios single_key{};
    sigset_t own_mask{}; // the program's signal mask: in force while waiting
    // Where the system can show a pending signal without handing it over
    // (a signalfd), the stops are left pending, at their default action,
    // until the wait lets them act: then a continue that comes after a stop
    // discards it, as the system does for any process, however close
    // behind it comes. stops_kept is -1 where they are noted instead.
    int stops_kept = -1;
    sigset_t stops{};     // the stopping signals taken
    sigset_t wait_mask{}; // own_mask with the kept stops held
    sigset_t held{};      // the same with the taken signals: in force otherwise
    struct sigaction previous_actions[NSIG] {};
    bool taken[NSIG]{};
};
wait_state state;

// What the handlers noted and the wait has not carried out yet, and how
// many continues have come: a stop noted before the last continue is over.
volatile sig_atomic_t noted_end = 0;
volatile sig_atomic_t noted_stop = 0;
volatile sig_atomic_t noted_continue = 0;
volatile sig_atomic_t continues = 0;
volatile sig_atomic_t continues_at_stop = 0;

void note(int signal_number) {
    switch (default_action(signal_number)) {
    case action::going_on:
        noted_continue = 1;
        continues = continues + 1;
        break;
    case action::stopping:
        noted_stop = signal_number;
        continues_at_stop = continues;
        break;
    default: noted_end = signal_number;
    }
}

struct sigaction fault_action {};

// The handler of the faults. A sender (kill, sigqueue, raise) leaves a code
// of 0 or below; the system's own report of a fault leaves a positive one.
// The action has been put back to the default on entry (SA_RESETHAND): a
// fault is not noted, and the faulting instruction, run again on return,
// ends the process as it would have. A sent one is noted like any other
// signal, and the handler put in place again.
void note_sent_fault(int signal_number, siginfo_t* info, void* /*context*/) {
    if (info->si_code > 0) return;
    note(signal_number);
    ::sigaction(signal_number, &fault_action, nullptr);
}

void forget_notes() {
    noted_end = 0;
    noted_stop = 0;
    noted_continue = 0;
    continues_at_stop = continues;
}

bool anything_noted() { return noted_end != 0 || noted_stop != 0 || noted_continue != 0; }

bool continued_since_stop() { return continues != continues_at_stop; }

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

// Puts single-key mode on the terminal when it is ours. After a stop of
// its own the wait put the saved settings back first, so whatever it finds
// now the user or the shell left there, and single-key mode is derived from
// that, which becomes the settings to give back. After any other continue
// (one without a stop of ours, or after a SIGSTOP, which cannot be caught),
// what the terminal holds may be single-key mode, or someone else's change
// to it: single-key mode comes back as it was, and so do the saved
// settings. Settings that are single-key mode's own already are never
// taken for the user's.
void enter() {
    state.entered = false;
    termios now{};
    if (terminal_holder() != holder::us || !get_settings(now)) return;
    if (state.adopt_found && !(state.derived && same_settings(now, state.single_key))) {
        state.saved = now;
        state.single_key = now;
        make_single_key(state.single_key);
        state.derived = true;
    }
    state.adopt_found = false;
    state.entered = set_settings(state.single_key);
}

// Gives the terminal its settings back if single-key mode is on it. A
// terminal that another job holds now is that job's, settings and all.
void leave() {
    if (state.entered && terminal_holder() == holder::us) set_settings(state.saved);
    state.entered = false;
}

// Each handler runs with every other signal held, so that no note comes in
// the middle of another: a continue that comes while a stop is noted is
// counted after it, and one whose note a stop cuts short before it.
void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

// Only signals left at their default action are taken over: one that the
// process ignores (a program started with hang-ups ignored, say) must stay
// harmless, and one with a handler of its own keeps it. The taken ones are
// held from here on, and let in only while the wait waits, so that each
// is noted where the wait can carry it out at once.
void take_signals() {
    fault_action.sa_sigaction = note_sent_fault;
    fault_action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigfillset(&fault_action.sa_mask);
    sigset_t held_now;
    sigemptyset(&held_now);
    for (int s = 1; s < NSIG; ++s) {
        action kind = default_action(s);
        state.taken[s] = kind != action::none &&
                         ::sigaction(s, nullptr, &state.previous_actions[s]) == 0 &&
                         (state.previous_actions[s].sa_flags & SA_SIGINFO) == 0 &&
                         state.previous_actions[s].sa_handler == SIG_DFL;
        if (!state.taken[s]) continue;
        sigaddset(&held_now, s);
        if (kind == action::stopping) sigaddset(&state.stops, s);
        if (kind == action::fault) {
            ::sigaction(s, &fault_action, nullptr);
        } else {
            install(s, note);
        }
    }
    ::sigprocmask(SIG_BLOCK, &held_now, &state.own_mask);
    ::sigprocmask(SIG_BLOCK, nullptr, &state.held);
    state.wait_mask = state.own_mask;
#ifdef __linux__
    state.stops_kept = ::signalfd(-1, &state.stops, SFD_NONBLOCK | SFD_CLOEXEC);
    if (state.stops_kept < 0) return;
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&state.stops, s) != 1) continue;
        install(s, SIG_DFL);
        sigaddset(&state.wait_mask, s);
    }
#endif
}

// The stop that the system holds pending for the wait, if any.
int kept_stop() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return 0;
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&state.stops, s) == 1 && sigismember(&pending, s) == 1) return s;
    }
    return 0;
}

void give_back_signals() {
    for (int s = 1; s < NSIG; ++s) {
        if (state.taken[s]) ::sigaction(s, &state.previous_actions[s], nullptr);
        state.taken[s] = false;
    }
    if (state.stops_kept >= 0) ::close(state.stops_kept);
    state.stops_kept = -1;
    sigemptyset(&state.stops);
}

// A process that is not the leader of its process group stops the whole
// group, as the shell's own suspend would: a shell waits for its job, not
// for one process of it, and would never learn of the stop otherwise.
bool stops_its_group() { return ::getpgrp() != ::getpid(); }

// Sent with kill, not raise: raise holds every signal while it sends, and
// a continue that came in then would be left pending, and so discarded by
// the stop signal it sends.
void send_stop(int signal_number) { ::kill(stops_its_group() ? 0 : ::getpid(), signal_number); }

// Lets one held signal act and holds it again: a stop pending at its
// default action stops the process in between, and the process goes on
// from here once it is continued.
void let_in(int signal_number) {
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::sigprocmask(SIG_BLOCK, &just_this, nullptr);
}

// Stops by the signal's own default action, so that the shell sees the
// stop it expects; gives whether the process stopped and was continued.
// The stop happens in the unblocking. Where the stops are kept pending,
// that is the stop as sent, and a continue that came after it has
// discarded it, as the system does for any process. Elsewhere the stop was
// noted, and is sent again here: each continue is let in and counted as it
// comes (generating the stop again would discard one left pending), a
// stop signal made pending here is dropped again if a continue was counted
// meanwhile, and one that comes later still drops it itself; only a
// continue that the system has not handed to its handler yet when the stop
// is sent again is lost. When no shell is left to continue an orphaned
// process group, the system drops the stop and this returns at once.
bool stop_by(int signal_number) {
    sigset_t with_continues = state.held;
    sigdelset(&with_continues, SIGCONT);
    ::sigprocmask(SIG_SETMASK, &with_continues, nullptr);
    bool stopped = false;
    if (state.stops_kept >= 0) {
        // The stop that the system holds acts in the unblocking, unless a
        // continue has discarded it meanwhile. The rest of a group is sent
        // it only while it is still held: sending it discards a continue
        // that came in the instant before, as in the other form.
        const sig_atomic_t before = continues;
        if (stops_its_group()) {
            if (kept_stop() != signal_number) {
                ::sigprocmask(SIG_SETMASK, &state.held, nullptr);
                return false;
            }
            ::kill(0, signal_number);
        }
        let_in(signal_number);
        stopped = continues != before;
        if (stopped && stops_its_group()) ::kill(0, SIGCONT);
        ::sigprocmask(SIG_SETMASK, &state.held, nullptr);
        return stopped;
    }
    if (!continued_since_stop()) {
        install(signal_number, SIG_DFL);
        send_stop(signal_number);
        if (continued_since_stop()) {
            // Ignoring a pending signal drops it; the rest of the group,
            // stopped on our behalf, goes on too.
            install(signal_number, SIG_IGN);
            if (stops_its_group()) ::kill(0, SIGCONT);
        } else {
            let_in(signal_number);
            stopped = continued_since_stop();
            // Continued alone, by a sender who did not know of the group:
            // the rest of it, stopped on our behalf, goes on with us.
            if (stopped && stops_its_group()) ::kill(0, SIGCONT);
        }
        install(signal_number, note);
    }
    ::sigprocmask(SIG_SETMASK, &state.held, nullptr);
    return stopped;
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
        if (stop_by(s)) state.adopt_found = true;
        // Whether it stopped or the stop was called off, single-key mode
        // comes back.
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
    static deadline none() { return {}; }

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

// One read of one byte, with the taken signals let in, so that a signal
// always ends or stops the process, even in a read that waits: in the
// background the read itself asks the system, and stops the process group
// with SIGTTIN, as any background read does, which the handler notes, or
// fails with EIO where the group may not stop; in the foreground another
// reader of the terminal may have taken the byte that made it ready. (A
// signal that comes between the look at the notes and the read is carried
// out once the read returns.) A byte, the end, a failure, or 'again' for a
// read to be tried once more.
constexpr int again = -3;

int read_one(bool in_background) {
    unsigned char byte = 0;
    ssize_t n = -1;
    // In the background a kept stop acts at once, by the system: the
    // terminal is not the wait's to put back there.
    ::sigprocmask(SIG_SETMASK, in_background ? &state.own_mask : &state.wait_mask, nullptr);
    errno = EINTR;
    if (!anything_noted()) n = ::read(STDIN_FILENO, &byte, 1);
    int error = errno;
    ::sigprocmask(SIG_SETMASK, &state.held, nullptr);
    errno = error;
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
        // reports it. A kept stop shows on its own descriptor.
        pollfd watched[2]{{STDIN_FILENO, POLLIN, 0}, {state.stops_kept, POLLIN, 0}};
        int ready =
            ::ppoll(watched, state.stops_kept >= 0 ? 2 : 1, limit.left(rest), &state.wait_mask);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return read_failed;
        if (ready == 0) return no_byte;
        if (state.stops_kept >= 0 && (watched[1].revents & POLLIN) != 0) {
            noted_stop = kept_stop();
            continue;
        }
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
    state.adopt_found = true;
    enter();
    active_ = true;
}

single_key_mode::~single_key_mode() {
    if (!active_ || !state.looked_after) return;
    leave();
    const bool kept = state.stops_kept >= 0;
    give_back_signals();
    state.looked_after = false;
    // A signal noted but not carried out yet acts now, by the action it
    // has again, and so does one still held (a kept stop among them); a
    // stop that a continue has called off is over.
    int unsettled = noted_end;
    if (unsettled == 0 && !kept && !continued_since_stop()) unsettled = noted_stop;
    forget_notes();
    if (unsettled != 0 && default_action(unsettled) == action::stopping) {
        send_stop(unsettled);
    } else if (unsettled != 0) {
        ::raise(unsettled);
    }
    ::sigprocmask(SIG_SETMASK, &state.own_mask, nullptr);
}

} // namespace console_io::platform
