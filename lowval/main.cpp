// SPDX-License-Identifier: MIT
// lowval: prints the smallest of a series of real numbers ended by a zero,
// then waits for a key (see lowval.h). Its command line takes only --help
// and --version.

#include "command_line/command_line.h"
#include "lowval/lowval.h"

namespace {

constexpr program_info info{
    .name = "lowval",
    .reads = "real numbers up to a zero",
    .what = "Reads real numbers from standard input until a zero or the end of the\n"
            "input, prints the smallest of the numbers before it and waits for a key.\n",
    .first_statuses = key_status,
    .last_statuses = fault_status,
    .waits_for_key = true,
};

} // namespace

int main(int argc, char** argv) { return run_command_line(argc, argv, info, run_lowval); }
