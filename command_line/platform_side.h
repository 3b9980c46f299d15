// SPDX-License-Identifier: MIT
// What the shared command line takes from the platform it is built for:
// the arguments and their encoding, and the lines that the help adds
// there. Each
// platform has its file beside this one (platform_side_*.cpp).
#pragma once

struct argument_list {
    int count;
    const char* const* values; // count of them, argv[0] first
};

// The program's arguments: where the system hands them over in UTF-16,
// taken from there and converted to UTF-8; elsewhere argc and argv as they
// are.
argument_list utf8_arguments(int argc, const char* const* argv) noexcept;

// Whether the arguments are UTF-8. Where they are not (MS-DOS hands them
// over in the console's code page, one byte a character, in which 0x80 to
// 0x9F are letters), only the C0 controls and DEL are controls.
extern const bool arguments_are_utf8;

// What the help adds on this platform, whole lines or "": exit statuses
// of its own, after the shared ones, and a paragraph for the programs that
// end with the key wait.
extern const char* const platform_statuses;
extern const char* const platform_key_notes;
