// SPDX-License-Identifier: MIT
// MS-DOS hands the arguments over as they were typed, in the console's code
// page, where the bytes 0x80 to 0x9F are letters (0x82 is é in code page
// 437), not controls; the help needs no notes.
#include "platform_side.h"

argument_list utf8_arguments(int argc, const char* const* argv) noexcept { return {argc, argv}; }

const bool arguments_are_utf8 = false;

const char* const platform_statuses = "";
const char* const platform_key_notes = "";
