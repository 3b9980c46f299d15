// SPDX-License-Identifier: MIT
// midval: asks for a count and then for that many real numbers, prints the
// middle value of the list in the order entered and waits for a key.
#pragma once

#include "console_io/console.h"

// The whole program on the given console; returns its exit status: the
// key's code, or 1 when the input was refused or the output could not be
// written.
int run_midval(console_io::console& io);
