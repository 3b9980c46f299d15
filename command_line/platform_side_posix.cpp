// SPDX-License-Identifier: MIT
// POSIX hands the arguments over as the bytes they were given, which are
// UTF-8 wherever the programs' messages are; the help needs no notes.
#include "platform_side.h"

argument_list utf8_arguments(int argc, const char* const* argv) noexcept { return {argc, argv}; }

const bool arguments_are_utf8 = true;

const char* const platform_statuses = "";
const char* const platform_key_notes = "";
