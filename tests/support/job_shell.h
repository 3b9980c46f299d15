// SPDX-License-Identifier: MIT
// A shell's job control in miniature, for tests of a program stopped and
// continued at its terminal. A session leader, the stand-in for the shell,
// takes a new pseudo-terminal as its controlling terminal and runs the
// program in a process group of its own, which it puts in the foreground.
// The group's parent is in the same session, so the group is not orphaned
// and a stop signal really stops it. The leader takes the terminal back
// when the program stops, as a shell does, and brings it back to the
// foreground or continues it in the background when the test says so.
// Unlike a shell, it leaves the terminal's settings as the program left
// them, so that a test sees what the program did to them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace console_io::testing {

class job_shell {
public:
    // Starts the leader and, under it, `program` (a path, also argv[0])
    // through CONSOLE_IO_TEST_WRAPPER, with every signal at its default.
    // Throws std::runtime_error when that cannot be done.
    explicit job_shell(std::string program);
    // Ends both with SIGKILL if they are still there, and closes the
    // terminal.
    ~job_shell();
    job_shell(const job_shell&) = delete;
    job_shell& operator=(const job_shell&) = delete;

    pid_t program() const { return program_; }

    // Types the bytes at the terminal.
    void send(std::string_view keys);

    // The terminal's settings at this moment.
    termios settings() const;

    // The next change of the program as the leader's waitpid reports it
    // (WIFSTOPPED, WIFCONTINUED, WIFEXITED and the like), or -1 when none
    // comes within `timeout`.
    int next_change(std::chrono::milliseconds timeout);

    // The shell's fg: the program's group gets the terminal, then SIGCONT.
    void foreground();
    // The shell's bg: SIGCONT, and the terminal stays with the shell.
    void background();

    // Everything the terminal has shown so far, taken in without waiting.
    std::string screen();

private:
    void command(char c);

    int master_ = -1;
    int slave_ = -1;
    int changes_ = -1;  // the leader's reports: the program's pid, then statuses
    int commands_ = -1; // the test's commands to the leader
    pid_t leader_ = -1;
    pid_t program_ = -1;
    std::string screen_;
};

} // namespace console_io::testing
