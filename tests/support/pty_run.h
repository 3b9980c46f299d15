// SPDX-License-Identifier: MIT
// Runs a program on a terminal of its own, so that a test can type at it and
// read what the screen shows, as a person at a console would.
//
// The program starts with setsid, so that a new pseudo-terminal becomes its
// controlling terminal; that terminal is its standard input, output and error
// unless the options redirect one. The test holds the other side: what it
// sends arrives as typed keys, and everything the program writes to the
// terminal, along with the terminal's own echo, collects in the transcript.
// A pty_run keeps the terminal open until it is destroyed, so the
// terminal's settings can still be read after the program has ended.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace console_io::testing {

struct pty_options {
    // Standard input from this file instead of the terminal (empty: the
    // terminal).
    std::string stdin_path;
    // Standard input from this descriptor of the test's, which keeps it
    // (a socket, or a terminal that has hung up already); overrides
    // stdin_path. -1: none.
    int stdin_fd = -1;
    // Start with descriptor 0 closed; overrides stdin_path and stdin_fd.
    bool close_stdin = false;
    // Standard output into this file, created or emptied (empty: the
    // terminal). Standard error stays on the terminal.
    std::string stdout_path;
    // Standard error into this file, created or emptied (empty: the
    // terminal), so that what the program tells is kept past a hang-up.
    std::string stderr_path;
    // The program starts with hang-ups ignored, as under nohup: the end of
    // the terminal then shows as failed reads instead of a SIGHUP.
    bool ignore_hangup = false;
    // The terminal's open file, which the program shares for standard
    // input, output and error, has O_NONBLOCK set, as an event-loop parent
    // may leave it.
    bool nonblocking = false;
    // Changes the new terminal's settings (the system's defaults) before
    // the program starts; unset leaves them as they are.
    std::function<void(termios&)> adjust_settings;
    // Whether the program starts through CONSOLE_IO_TEST_WRAPPER (see
    // run_program.h).
    bool wrap = true;
};

class pty_run {
public:
    // Starts `program` (a path; it is also argv[0]) with the arguments
    // `args`. Signal dispositions are all defaults in the program, no
    // signal is blocked, and core dumps are off. Throws std::runtime_error
    // when the terminal cannot be made or the program cannot be started.
    explicit pty_run(std::string program, std::vector<std::string> args = {},
                         pty_options options = {});
    // Kills the program with SIGKILL if it has not been reaped, reaps it,
    // and closes the terminal.
    ~pty_run();
    pty_run(const pty_run&) = delete;
    pty_run& operator=(const pty_run&) = delete;

    // Types the bytes at the terminal, all of them, in one go where the
    // terminal takes them. Send "\r" for Enter, "\x03" for Ctrl-C.
    void send(std::string_view keys);

    // Closes the test's side of the terminal, as a terminal window does
    // when it is closed: the program's reads and writes there fail from
    // then on. Nothing more can be sent or read afterwards.
    void hang_up();

    // Reads what the terminal shows until `needle` appears after the end of
    // the previous match (so successive calls step forward through the
    // transcript) or until `timeout` has passed. Returns the whole
    // transcript since the start either way; a caller that needs the needle
    // checks for it. What is already there is always taken in, so an empty
    // needle reads just that and returns at once.
    std::string read_until(std::string_view needle, std::chrono::milliseconds timeout);

    // Everything read from the terminal so far, without reading more.
    const std::string& transcript() const { return transcript_; }

    // The terminal's settings at this moment.
    termios settings() const;

    // Changes the terminal's settings, as `stty -F` from another terminal
    // does.
    void set_settings(const termios& settings);

    // The status flags (F_GETFL) of the terminal's open file.
    int status_flags() const;

    // The process group in the terminal's foreground, as its other side
    // sees it: a shell's job control moves it from job to job.
    pid_t foreground_group() const;

    // How many typed bytes wait in the terminal's input, not yet read.
    int input_queued() const;

    // Whether the program is still there, unreaped; reaps it if it ended.
    bool running();

    // Sends a signal to the program; throws std::logic_error once the
    // program has been reaped, since its process id may be in use again.
    void signal(int signal_number);

    // Waits for the program to end and returns its raw wait status (use
    // WIFEXITED and the like). A program still there after `timeout`, stuck
    // or stopped, is killed with SIGKILL and reaped, so that a failing test
    // cannot hang; its status then shows that signal. Later calls return
    // the same status.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    pid_t pid() const { return pid_; }

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string transcript_;
    std::size_t matched_end_ = 0;
};

// The whole of a terminal's settings as one line of text (flags in hex,
// then every control character), so that tests can compare two settings
// exactly and see which field differs.
std::string describe_settings(const termios& settings);

} // namespace console_io::testing
