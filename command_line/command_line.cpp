// SPDX-License-Identifier: MIT
// The shared command line. Every answer goes through the program's own
// console, so --help and --version follow the same line ends and report a
// failed write as the programs' work does.

#include "command_line/command_line.h"

#include "platform_side.h"
#include "console_io/utf8.h"

#include <cstring>

#ifndef CONSOLE_NUMBERS_VERSION
#error "CONSOLE_NUMBERS_VERSION must be the project's version"
#endif
#ifndef COMMAND_LINE_SLASH_HELP
#error "COMMAND_LINE_SLASH_HELP must say whether /? gives the help (CONSOLE_IO_SLASH_HELP)"
#endif

using console_io::message;

namespace {

// An argument is shown with at most this many bytes, so that the rest of
// the refusal, which says where to look, always fits its line.
constexpr std::size_t shown_most = 48;

// Where programs answer /? with their help, as on Windows and MS-DOS, the
// programs ship with their documents as text files beside them, not as
// manual pages, and the help names those.
constexpr bool slash_help = COMMAND_LINE_SLASH_HELP;

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

bool is_help(const char* argument) {
    return is(argument, "--help") || (slash_help && is(argument, "/?"));
}

// Whether the byte, taken alone, or the character is a control: C0
// controls and DEL, and in UTF-8 arguments the C1 controls U+0080 to
// U+009F, which terminals act on as they do on escape sequences, whether
// they come in UTF-8 (C2 80 to C2 9F) or as bare bytes 0x80 to 0x9F. In a
// code page of one byte a character, 0x80 to 0x9F are letters.
bool is_control(const unsigned char* s, std::size_t length) {
    if (length == 2) return s[0] == 0xC2 && s[1] < 0xA0;
    if (length != 1) return false;
    return s[0] < ' ' || s[0] == 127 || (arguments_are_utf8 && s[0] > 127 && s[0] < 0xA0);
}

// The argument as the refusal shows it: each control as '?', so that the
// refusal stays one line and cannot steer the terminal, and a long one cut
// off after at most shown_most of its bytes, between characters, and
// marked with "...". A byte that is no part of a valid UTF-8 character
// counts as a character of its own, as every byte does where the arguments
// are not UTF-8.
message shown(const char* argument) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(argument);
    std::size_t n = std::strlen(argument);
    std::size_t room = n > shown_most ? shown_most : n;
    char text[shown_most + 1];
    std::size_t size = 0;
    std::size_t i = 0;
    while (i < room) {
        std::size_t length = arguments_are_utf8 ? console_io::utf8_length(argument + i, n - i) : 0;
        if (length == 0) length = 1;
        if (length > room - i) break;
        if (is_control(bytes + i, length)) {
            text[size++] = '?';
        } else {
            std::memcpy(text + size, argument + i, length);
            size += length;
        }
        i += length;
    }
    text[size] = '\0';
    message m;
    m << text;
    if (n > shown_most) m << "...";
    return m;
}

int refuse_argument(console_io::console& io, const program_info& info, const char* argument) {
    write_line(io.messages, message() << info.name << ": unexpected argument '" << shown(argument)
                                      << "'; " << info.name << " takes no arguments and reads "
                                      << info.reads << " from standard input (see " << info.name
                                      << " --help)");
    return 2;
}

} // namespace

int run_command_line(int argc, const char* const* argv, const program_info& info,
                     int (*run)(console_io::console&)) noexcept {
    console_io::console& io = console_io::standard_console();
    if (argc < 2) return run(io);
    const argument_list arguments = utf8_arguments(argc, argv);
    const char* const* args = arguments.values;

    // Every argument is checked before any is acted on, so that an
    // unexpected one is refused wherever it stands.
    for (int i = 1; i < arguments.count; ++i) {
        if (!is_help(args[i]) && !is(args[i], "--version")) {
            return refuse_argument(io, info, args[i]);
        }
    }
    if (arguments.count < 2) return run(io);
    if (is_help(args[1])) {
        io.out << "Usage: " << info.name
               << (slash_help ? " [--help | /? | --version]\n\n" : " [--help | --version]\n\n")
               << info.what
               << "\nOptions:\n"
                  "  --help     print this text and exit\n"
               << (slash_help ? "  /?         the same as --help\n" : "")
               << "  --version  print the version and exit\n"
                  "\nExit status:\n"
               << info.first_statuses
               << "  1      the input was refused, or standard output could not be written\n"
                  "  2      an unexpected argument\n"
               << info.last_statuses << platform_statuses
               << (info.waits_for_key ? platform_key_notes : "");
        if (slash_help) {
            io.out << "\nSee " << info.name
                   << ".txt for the forms of the numbers and the messages,\n"
                      "README.txt for running the programs, and LICENSE.txt for the license.\n";
        } else {
            io.out << "\nSee man " << info.name
                   << " for the forms of the numbers and the messages.\n";
        }
    } else {
        io.out << info.name << " (console-numbers) " CONSOLE_NUMBERS_VERSION "\n";
    }
    return finish(io, info.name, 0);
}
