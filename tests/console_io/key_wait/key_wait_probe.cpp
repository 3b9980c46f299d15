// SPDX-License-Identifier: MIT
// key_wait_probe: reads one Integer through the input stream, so that the
// stream takes in a line (at a terminal) or a block (from a file), prints
// "ready N", waits for one key and prints "key CODE". At a terminal it then
// tells how many bytes the terminal's input queue holds right after the
// key ("rest (N queued):") and lists them in hex, whatever the key left
// unread for the next reader of the terminal. Last it shows the dispositions of SIGHUP, SIGINT,
// SIGQUIT and SIGTERM, one letter each (d default, i ignored, h handled),
// and ends with the key's code as its exit status.
//
// With the argument ignore-hangup it ignores SIGHUP from the start, as a
// program started with hang-ups ignored does. With the argument alarms it
// has a SIGALRM handler of its own, as a library user may, and a timer that
// fires it every 5 ms from the start, so that every wait is cut short.
// With fault-in-alarm-handler its SIGALRM handler meets a real fault (a
// write through a null pointer).

#include "console_io/console.h"
#include "console_io/key_wait.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace {

console_io::out_stream& out = console_io::standard_console().out;

// Reads whatever is waiting on the terminal, stopping once nothing more
// arrives for a fifth of a second, and puts the settings back as they were.
void show_rest() {
    termios before;
    if (::tcgetattr(STDIN_FILENO, &before) != 0) return;
    termios drain = before;
    drain.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    drain.c_cc[VMIN] = 0;
    drain.c_cc[VTIME] = 2;
    int queued = -1;
    ::ioctl(STDIN_FILENO, FIONREAD, &queued);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &drain);
    out << "rest (" << static_cast<std::int16_t>(queued) << " queued):";
    unsigned char byte;
    // On a non-blocking terminal a read finds nothing at once; the wait for
    // more is poll's.
    pollfd more{STDIN_FILENO, POLLIN, 0};
    while (::poll(&more, 1, 200) > 0 && ::read(STDIN_FILENO, &byte, 1) == 1) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", byte);
        out << hex;
    }
    out << "\n";
    ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
}

char disposition(int signal_number) {
    struct sigaction now {};
    ::sigaction(signal_number, nullptr, &now);
    if (now.sa_handler == SIG_DFL) return 'd';
    if (now.sa_handler == SIG_IGN) return 'i';
    return 'h';
}

void on_alarm(int) {}

// Without SA_RESTART, so that each alarm interrupts the call it meets.
void start_alarms() {
    struct sigaction action {};
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    itimerval every{{0, 5000}, {0, 5000}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
}

int* volatile nowhere = nullptr;

void fault(int) { *nowhere = 1; }

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "ignore-hangup") == 0) std::signal(SIGHUP, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "alarms") == 0) start_alarms();
    if (argc > 1 && std::strcmp(argv[1], "fault-in-alarm-handler") == 0)
        std::signal(SIGALRM, fault);

    std::int16_t n = 0;
    console_io::standard_console().in >> n;
    out << "ready " << n << "\n";
    std::int16_t code = console_io::standard_console().wait_key().code;
    out << "key " << code << "\n";
    if (::isatty(STDIN_FILENO)) show_rest();
    out << "dispositions: " << disposition(SIGHUP) << disposition(SIGINT) << disposition(SIGQUIT)
        << disposition(SIGTERM) << "\n";
    return console_io::finish(console_io::standard_console(), "key_wait_probe", code);
}
