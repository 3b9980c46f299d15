// SPDX-License-Identifier: MIT
// The command line that partlist, midval and lowval share: without
// arguments a program does its work; --help and --version answer on
// standard output and touch neither standard input nor the key (and so
// does /? on Windows and MS-DOS, as the help there); anything
// else is refused with one line on standard error and status 2, before
// any input is read.
#pragma once

#include "console_io/console.h"

// What a program says about itself on the command line. The --help text is
// the usage line, `what`, the options, the exit statuses (`first_statuses`,
// then 1 and 2, which every program shares, then `last_statuses` and the
// platform's own) and where to read more. The texts are whole lines, each ending in a line feed.
struct program_info {
    const char* name; // as the program names itself in its messages
    // What it reads from standard input, for the refusal of an argument:
    // "partlist takes no arguments and reads <reads> from standard input".
    const char* reads;
    const char* what;
    const char* first_statuses;
    const char* last_statuses = "";
    // Whether the program ends with the key wait, for what the help says
    // of the key's code on some platforms.
    bool waits_for_key = false;
};

// The exit statuses of the programs that end with the key wait and read
// Reals: the key's code first, a floating-point fault last.
inline constexpr const char* key_status =
    "  0-255  the code of the key; 0 when redirected input was used up\n";
inline constexpr const char* fault_status = "  3      a floating-point fault\n";

// Runs the program as argv asks: run(io) without arguments, the usage text
// for --help, "<name> (console-numbers) <version>" for --version, and the
// refusal of the first argument that is neither. Returns the exit status
// for main to return.
int run_command_line(int argc, const char* const* argv, const program_info& info,
                     int (*run)(console_io::console&)) noexcept;
