// SPDX-License-Identifier: MIT
// The shared command line. Every answer goes through the program's own
// console, so --help and --version follow the same line ends and report a
// failed write as the programs' work does.

#include "command_line/command_line.h"

#include <cstring>

#ifndef CONSOLE_NUMBERS_VERSION
#error "CONSOLE_NUMBERS_VERSION must be the project's version"
#endif

using console_io::message;

namespace {

// An argument is shown with at most this many bytes, so that the rest of
// the refusal, which says where to look, always fits its line.
constexpr std::size_t shown_most = 48;

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

// The argument as the refusal shows it: control characters as '?', so that
// the refusal stays one line, and a long one cut off after shown_most bytes
// (before a character that UTF-8 spreads over several bytes, not inside it)
// and marked with "...".
message shown(const char* argument) {
    std::size_t n = std::strlen(argument);
    bool cut = n > shown_most;
    if (cut) {
        n = shown_most;
        while (n > 0 && (static_cast<unsigned char>(argument[n]) & 0xC0) == 0x80) --n;
    }
    char text[shown_most + 1];
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(argument[i]);
        text[i] = c < ' ' || c == 127 ? '?' : argument[i];
    }
    text[n] = '\0';
    message m;
    m << text;
    if (cut) m << "...";
    return m;
}

int refuse_argument(console_io::console& io, const program_face& face, const char* argument) {
    write_line(io.messages, message() << face.name << ": unexpected argument '" << shown(argument)
                                      << "'; " << face.name << " takes no arguments and reads "
                                      << face.reads << " from standard input (see " << face.name
                                      << " --help)");
    return 2;
}

} // namespace

int run_command_line(int argc, const char* const* argv, const program_face& face,
                     int (*run)(console_io::console&)) noexcept {
    console_io::console& io = console_io::standard_console();
    if (argc < 2) return run(io);

    // Every argument is checked before any is acted on, so that an
    // unexpected one is refused wherever it stands.
    for (int i = 1; i < argc; ++i) {
        if (!is(argv[i], "--help") && !is(argv[i], "--version")) {
            return refuse_argument(io, face, argv[i]);
        }
    }
    if (is(argv[1], "--help")) {
        io.out << "Usage: " << face.name << " [--help | --version]\n\n"
               << face.what
               << "\nOptions:\n"
                  "  --help     print this text and exit\n"
                  "  --version  print the version and exit\n"
                  "\nExit status:\n"
               << face.first_statuses
               << "  1      the input was refused, or standard output could not be written\n"
                  "  2      an unexpected argument\n"
               << face.last_statuses << "\nSee man " << face.name
               << " for the forms of the numbers and the messages.\n";
    } else {
        io.out << face.name << " (console-numbers) " CONSOLE_NUMBERS_VERSION "\n";
    }
    return finish(io, face.name, 0);
}
