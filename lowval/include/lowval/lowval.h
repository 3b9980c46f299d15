// SPDX-License-Identifier: MIT
// lowval: reads real numbers up to a zero, prints the smallest of them and
// waits for a key.
#pragma once

#include "console_io/console.h"

// The whole program on the given console; returns its exit status: the
// key's code, or 1 when the input was refused or the output could not be
// written.
int run_lowval(console_io::console& io);
