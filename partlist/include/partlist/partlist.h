// SPDX-License-Identifier: MIT
// partlist: reads n and k and prints every partition of n into exactly k
// positive parts, one line each, every part followed by a blank. Each
// partition is non-decreasing, and they come in lexicographic order.
#pragma once

#include "console_io/console.h"

// The whole program on the given console; returns its exit status: 0, or 1
// when the input was refused or the output could not be written.
int run_partlist(console_io::console& io);
