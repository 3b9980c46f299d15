// SPDX-License-Identifier: MIT
// midval: prints the middle value of a list of real numbers in the order
// entered, then waits for a key (see midval.h). Its command line takes
// only --help and --version.

#include "command_line/command_line.h"
#include "midval/midval.h"

namespace {

constexpr program_info info{
    .name = "midval",
    .reads = "a count and that many real numbers",
    .what = "Asks for a count and then for that many real numbers on standard input,\n"
            "prints the middle value of the list in the order entered (the mean of the\n"
            "two middle numbers when the count is even) and waits for a key.\n",
    .first_statuses = key_status,
    .last_statuses = fault_status,
    .waits_for_key = true,
};

} // namespace

int main(int argc, char** argv) { return run_command_line(argc, argv, info, run_midval); }
