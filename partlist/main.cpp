// SPDX-License-Identifier: MIT
// partlist: prints every partition of n into exactly k positive parts (see
// partlist.h). Its command line takes only --help and --version.

#include "command_line/command_line.h"
#include "partlist/partlist.h"

namespace {

constexpr program_info info{
    .name = "partlist",
    .reads = "n and k",
    .what = "Reads two integers from standard input, n and k, and prints every way of\n"
            "writing n as a sum of exactly k positive integers: one line per partition,\n"
            "its parts in non-decreasing order, each part followed by a blank, the\n"
            "partitions in lexicographic order.\n",
    .first_statuses = "  0      every partition was written\n",
};

} // namespace

int main(int argc, char** argv) { return run_command_line(argc, argv, info, run_partlist); }
