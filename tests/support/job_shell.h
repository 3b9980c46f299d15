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

struct job_options {
    // Standard input is a second terminal, which the program does not
    // control (as with `program < /dev/pts/N`); send_input() types there.
    bool second_terminal = false;
    // The program starts with SIGTTOU ignored, as some parents leave it:
    // the system then lets it change the terminal from the background.
    bool ignore_ttou = false;
    // The leader leaves the terminal with the program's group when it
    // stops, as a parent without job control (a script's shell) does, so
    // that a continue from elsewhere finds it in the foreground still.
    bool stays_in_foreground = false;
    // The words after the program's path in its argv (for a shell that
    // runs the program as one process of its job, say).
    std::vector<std::string> args;
};

class job_shell {
public:
    // Starts the leader and, under it, `program` (a path, also argv[0],
    // followed by the options' args)
    // through CONSOLE_IO_TEST_WRAPPER, with every signal at its default but
    // those the options name. Throws std::runtime_error when that cannot be
    // done.
    explicit job_shell(std::string program, job_options options = {});
    // Ends both with SIGKILL if they are still there, and closes the
    // terminal.
    ~job_shell();
    job_shell(const job_shell&) = delete;
    job_shell& operator=(const job_shell&) = delete;

    pid_t program() const { return program_; }
    // The processes that the program started and that are still there, as
    // /proc lists its children.
    std::vector<pid_t> program_children() const;

    // Types the bytes at the terminal.
    void send(std::string_view keys);
    // Types the bytes at the program's standard input: the second terminal
    // when there is one, else the same as send().
    void send_input(std::string_view keys);

    // The terminal's settings at this moment.
    termios settings() const;
    // The settings of the program's standard input, a terminal.
    termios input_settings() const;
    // Changes the terminal's settings, as a user's stty at the shell does.
    void set_settings(const termios& settings);
    // How many typed bytes wait unread at the program's standard input.
    int input_queued() const;

    // The process group in the terminal's foreground.
    pid_t terminal_owner() const;

    // The next change of the program as the leader's waitpid reports it
    // (WIFSTOPPED, WIFCONTINUED, WIFEXITED and the like), or -1 when none
    // comes within `timeout`.
    int next_change(std::chrono::milliseconds timeout);

    // The shell's fg: the program's group gets the terminal, then SIGCONT.
    void foreground();
    // The shell's bg: SIGCONT, and the terminal stays with the shell.
    void background();
    // Starts another job, a process that only waits in a process group of
    // its own, and gives it the terminal, as the shell does for a job
    // started after the program. It ends with the leader.
    void start_later_job();

    // Everything the terminal has shown so far, taken in without waiting.
    std::string screen();

private:
    void command(char c);
    static void type_at(int master, std::string_view keys);

    int master_ = -1;
    int slave_ = -1;
    int input_master_ = -1; // the second terminal, if any
    int input_slave_ = -1;
    int changes_ = -1;  // the leader's reports: the program's pid, then statuses
    int commands_ = -1; // the test's commands to the leader
    pid_t leader_ = -1;
    pid_t program_ = -1;
    std::string screen_;
};

} // namespace console_io::testing
