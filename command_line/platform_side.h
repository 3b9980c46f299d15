// SPDX-License-Identifier: MIT
// What the shared command line takes from the platform it is built for:
// the arguments in UTF-8, and the lines that the help adds there. Each
// platform has its file beside this one (platform_side_*.cpp).
#pragma once

struct argument_list {
    int count;
    const char* const* values; // count of them, argv[0] first
};

// The program's arguments in UTF-8, whatever the system's code page: where
// the system hands them over in another form, they are taken from it and
// converted; elsewhere they are argc and argv as they are.
argument_list utf8_arguments(int argc, const char* const* argv) noexcept;

// What the help adds on this platform, whole lines or "": exit statuses
// of its own, after the shared ones, and a paragraph for the programs that
// end with the key wait.
extern const char* const platform_statuses;
extern const char* const platform_key_notes;
