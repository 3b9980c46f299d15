// SPDX-License-Identifier: MIT
// Whole-program tests of the command line that the three programs share:
// --help and --version answer on standard output, any other argument is
// refused on standard error with status 2, and neither reads standard
// input or waits for a key. Each run's standard input is a pipe that still
// holds its bytes: a shell reads them back after the program has ended, so
// a program that read even one byte would lose them all to its buffer.

#include "support/process_state.h"
#include "support/program_runs.h"
#include "support/program_text.h"
#include "support/pty_run.h"
#include "support/run_program.h"
#include "support/terminal_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#if !defined(PARTLIST_PATH) || !defined(MIDVAL_PATH) || !defined(LOWVAL_PATH)
#error "PARTLIST_PATH, MIDVAL_PATH and LOWVAL_PATH must name the binaries under test"
#endif
#ifndef CONSOLE_NUMBERS_VERSION
#error "CONSOLE_NUMBERS_VERSION must be the project's version"
#endif
#ifndef CONSOLE_IO_WINDOWS_PROGRAMS
#error "CONSOLE_IO_WINDOWS_PROGRAMS must say whether the programs under test are Windows programs"
#endif

namespace console_io::testing {
namespace {

struct program {
    std::string name;
    std::string path;
    std::string reads; // as the refusal of an argument says it
    std::string help;  // with LF line ends
};

// The Windows programs answer /? as --help, give an exit status of their
// own, say how the key's code depends on the console, and point to the
// documents beside them.
constexpr bool windows = CONSOLE_IO_WINDOWS_PROGRAMS;

// The usage line names /? too where the programs take it.
std::string usage(const std::string& name) {
    return "Usage: " + name +
           (windows ? " [--help | /? | --version]\n\n" : " [--help | --version]\n\n");
}

const std::string options_and_status = std::string("\nOptions:\n"
                                                   "  --help     print this text and exit\n") +
                                       (windows ? "  /?         the same as --help\n" : "") +
                                       "  --version  print the version and exit\n"
                                       "\nExit status:\n";

const std::string shared_statuses =
    "  1      the input was refused, or standard output could not be written\n"
    "  2      an unexpected argument\n";

const std::string windows_status =
    windows ? "  141    the reader of standard output went away early (no message)\n" : "";

const std::string key_statuses =
    "  0-255  the code of the key; 0 when redirected input was used up\n" + shared_statuses +
    "  3      a floating-point fault\n" + windows_status +
    (windows ? "\nAt a Windows console the key's code is the character's code in the\n"
               "console's input code page, as chcp shows it: an e with an acute accent\n"
               "gives 130 under code page 437.\n"
             : "");

std::string see_also(const std::string& name) {
    if (!windows) return "\nSee man " + name + " for the forms of the numbers and the messages.\n";
    return "\nSee " + name +
           ".txt for the forms of the numbers and the messages,\n"
           "README.txt for running the programs, and LICENSE.txt for the license.\n";
}

const program partlist{
    "partlist", PARTLIST_PATH, "n and k",
    usage("partlist") +
        "Reads two integers from standard input, n and k, and prints every way of\n"
        "writing n as a sum of exactly k positive integers: one line per partition,\n"
        "its parts in non-decreasing order, each part followed by a blank, the\n"
        "partitions in lexicographic order.\n" +
        options_and_status + "  0      every partition was written\n" + shared_statuses +
        windows_status + see_also("partlist")};

const program midval{
    "midval", MIDVAL_PATH, "a count and that many real numbers",
    usage("midval") +
        "Asks for a count and then for that many real numbers on standard input,\n"
        "prints the middle value of the list in the order entered (the mean of the\n"
        "two middle numbers when the count is even) and waits for a key.\n" +
        options_and_status + key_statuses + see_also("midval")};

const program lowval{
    "lowval", LOWVAL_PATH, "real numbers up to a zero",
    usage("lowval") +
        "Reads real numbers from standard input until a zero or the end of the\n"
        "input, prints the smallest of the numbers before it and waits for a key.\n" +
        options_and_status + key_statuses + see_also("lowval")};

const std::vector<const program*> programs = {&partlist, &midval, &lowval};

// Input that each program would take at once: numbers, then a key.
const std::string waiting_input = "2 4 1 0\nk";

// Runs the program with the arguments, its standard input a pipe holding
// waiting_input. After it has ended, cat copies what is left in the pipe to
// standard output, behind what the program wrote; the status is the
// program's.
run_result run_keeping_input(const program& p, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", R"("$0" "$@"; s=$?; cat; exit $s)"};
    std::vector<std::string> words = {p.path};
    words.insert(words.end(), args.begin(), args.end());
    for (const std::string& w : wrapped(words)) argv.push_back(w);
    run_options options;
    options.input = waiting_input;
    options.in = input_kind::pipe;
    options.wrap = false;
    return run_program(argv, options);
}

std::string version_line(const program& p) {
    return p.name + " (console-numbers) " CONSOLE_NUMBERS_VERSION "\n";
}

struct answered_case {
    std::vector<std::string> args;
    std::string out;
};

TEST(CommandLine, AnswersHelpAndVersionWithoutReadingInput) {
    for (const program* p : programs) {
        std::vector<answered_case> cases = {
            {{"--help"}, p->help},
            {{"--version"}, version_line(*p)},
            {{"--help", "--help"}, p->help},
            {{"--version", "--help"}, version_line(*p)}, // the first option is answered
        };
        if (windows) {
            cases.push_back({{"/?"}, p->help});
            cases.push_back({{"/?", "--version"}, p->help});
            cases.push_back({{"--version", "/?"}, version_line(*p)});
        }
        for (const answered_case& c : cases) {
            SCOPED_TRACE(p->name + " " + c.args.front() + " (" + std::to_string(c.args.size()) +
                         " arguments)");
            run_result r = run_keeping_input(*p, c.args);
            EXPECT_EQ(r.out, in_build_form(c.out) + waiting_input) << r;
            EXPECT_EQ(r.err, "") << r;
            EXPECT_EQ(r.exit_code(), 0) << r;
        }
    }
}

// The refusal of an argument, shown as `shown`, with LF line ends.
std::string refusal(const program& p, const std::string& shown) {
    return p.name + ": unexpected argument '" + shown + "'; " + p.name +
           " takes no arguments and reads " + p.reads + " from standard input (see " + p.name +
           " --help)\n";
}

struct refused_case {
    std::vector<std::string> args;
    std::string shown; // the argument as the refusal names it
};

// Each program refuses each case before it reads anything, naming the
// argument, with status 2.
void expect_refused(const std::vector<refused_case>& cases) {
    for (const program* p : programs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(p->name + " '" + printable(c.args.front()) + "'");
            run_result r = run_keeping_input(*p, c.args);
            EXPECT_EQ(r.out, waiting_input) << r;
            EXPECT_EQ(r.err, in_build_form(refusal(*p, c.shown))) << r;
            EXPECT_EQ(r.exit_code(), 2) << r;
        }
    }
}

TEST(CommandLine, RefusesAnyOtherArgumentBeforeReadingInput) {
    const std::string long_argument(60, 'a');
    expect_refused({
        {{"x"}, "x"},
        {{"6", "3"}, "6"},
        {{"-h"}, "-h"},
        {{"--"}, "--"},
        {{"-"}, "-"},
        {{""}, ""},
        {{"--HELP"}, "--HELP"},
        {{"--help=x"}, "--help=x"},
        {{"--versions"}, "--versions"},
        {{"/h"}, "/h"},
        {{"/??"}, "/??"},
        // Wherever it stands, an unexpected argument is refused.
        {{"--help", "x"}, "x"},
        {{"--version", "--help", "-v"}, "-v"},
        // Control characters would break the line; they show as '?'.
        {{"a\nb\tc\x1b\x7f"}, "a?b?c??"},
        // A long argument is cut off so that the pointer to --help fits:
        // 48 bytes are shown whole, one more is cut.
        {{long_argument}, std::string(48, 'a') + "..."},
        {{std::string(48, 'a')}, std::string(48, 'a')},
        {{std::string(49, 'a')}, std::string(48, 'a') + "..."},
    });
}

// Characters in UTF-8 are shown as they are, except the C1 controls
// (U+0080 to U+009F), which a terminal would act on: U+009B starts a
// control sequence as ESC [ does. The cut falls between characters.
// Only the Windows programs take /? for --help.
TEST(CommandLine, RefusesSlashQuestionMarkExceptOnWindows) {
    if (windows) GTEST_SKIP() << "the Windows programs answer /? with the help";
    expect_refused({{{"/?"}, "/?"}, {{"--help", "/?"}, "/?"}});
}

TEST(CommandLine, ShowsCharactersOfSeveralBytesButNotC1Controls) {
    const std::string cafe = "caf\xc3\xa9";
    expect_refused({
        {{cafe}, cafe},
        {{"\xe6\x97\xa5\xe6\x9c\xac"}, "\xe6\x97\xa5\xe6\x9c\xac"},
        {{"x\xc2\x9b"
          "31mC1"},
         "x?31mC1"},
        // The first and the last C1 control, and the first character past them.
        {{"\xc2\x80"
          "a\xc2\x9f\xc2\xa0"},
         "?a?\xc2\xa0"},
        // The first and the last characters that the narrowed second bytes
        // let through: U+0800, U+D7FF (before the surrogates), U+E000,
        // U+10000 and U+10FFFF.
        {{"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80"}, "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80"},
        {{"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"}, "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        {{std::string(47, 'a') + "\xc3\xa9" + "bbb"}, std::string(47, 'a') + "..."},
        {{std::string(46, 'a') + "\xc3\xa9" + "bbb"}, std::string(46, 'a') + "\xc3\xa9..."},
        {{std::string(45, 'a') + "\xe6\x97\xa5" + "b"}, std::string(45, 'a') + "\xe6\x97\xa5..."},
        {{std::string(30, '\x01') + std::string(30, 'b')},
         std::string(30, '?') + std::string(18, 'b') + "..."},
    });
}

// Bytes that are no part of a valid UTF-8 character are shown one by one,
// those of 0x80 to 0x9F as '?', since a terminal that reads bytes takes
// them for C1 controls; a long run of them is cut as any argument is.
TEST(CommandLine, ShowsBytesOutsideUtf8OneByOne) {
    expect_refused({
        {{"\x9b"
          "31m"},
         "?31m"},
        {{"\x80\x9f\xa0\xff"}, "??\xa0\xff"},
        // A lead byte without its continuation, an overlong form and a
        // surrogate: each byte alone.
        {{"\xc3"
          "a"},
         "\xc3"
         "a"},
        {{"\xc1\x9b"}, "\xc1?"},
        {{"\xed\xa0\x80"}, "\xed\xa0?"},
        // The overlong forms of three and four bytes and a code past
        // U+10FFFF, refused by the narrowed second byte of their lead.
        {{"\xe0\x80\x80"}, "\xe0??"},
        {{"\xe0\x9f\xbf"}, "\xe0?\xbf"},
        {{"\xf0\x80\x80\x80"}, "\xf0???"},
        {{"\xf0\x8f\xbf\xbf"}, "\xf0?\xbf\xbf"},
        {{"\xf4\x90\x80\x80"}, "\xf4???"},
        {{"\xf5\x80\x80\x80"}, "\xf5???"},
        {{std::string(60, '\x80')}, std::string(48, '?') + "..."},
    });
}

// A character of four bytes is shown whole, or not at all where it would
// pass the 48 bytes, as the shorter ones are.
TEST(CommandLine, ShowsACharacterOfFourBytesWholeOrNotAtAll) {
    const std::string grin = "\xf0\x9f\x98\x80"; // U+1F600
    expect_refused({
        {{grin}, grin},
        {{std::string(44, 'a') + grin + "b"}, std::string(44, 'a') + grin + "..."},
        {{std::string(45, 'a') + grin}, std::string(45, 'a') + "..."},
    });
}

// A character cut short, by the end of the argument or by a byte that
// cannot continue it, is bytes outside UTF-8, each shown alone (0x80 to
// 0x9F as '?'); the byte that cut it starts afresh, a character of its own
// when it can be one.
TEST(CommandLine, ShowsACutCharacterByteByByte) {
    expect_refused({
        {{"caf\xc3"}, "caf\xc3"},
        {{"\xf0\x9f\x98"}, "\xf0??"},
        {{"\xe6\x97"
          "x"},
         "\xe6?x"},
        {{"\xf0\x9f\x98"
          "a"},
         "\xf0??a"},
        {{"\xf0\x9f\xc3\xa9"}, "\xf0?\xc3\xa9"},
    });
}

TEST(CommandLine, ReportsAFailedWriteOfTheHelpOrVersion) {
    for (const program* p : programs) {
        for (const failing_sink& sink : failing_sinks()) {
            for (const char* option : {"--help", "--version"}) {
                SCOPED_TRACE(p->name + " " + option + " to " + sink.name);
                run_options options;
                options.out = sink.out;
                run_result r = run_program({p->path, option}, options);
                EXPECT_EQ(r.err, in_build_form(write_error(p->name, sink.error))) << r;
                EXPECT_EQ(r.exit_code(), 1) << r;
            }
        }
    }
}

// At a terminal, a program that read its input or waited for a key would
// sit there until killed; these end at once, the terminal showing the
// answer and nothing typed.
TEST(CommandLineAtATerminal, AnswersAndEndsWithoutWaitingForAnything) {
    for (const program* p : programs) {
        const struct {
            std::vector<std::string> args;
            std::string shown;
            int status;
        } cases[] = {
            {{"--help"}, as_shown(p->help), 0},
            {{"--version"}, as_shown(version_line(*p)), 0},
            {{"x"}, as_shown(refusal(*p, "x")), 2},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(p->name + " " + c.args.front());
            pty_run tty(p->path, c.args);
            int status = tty.wait(patience);
            EXPECT_EQ(ending_of(status), "exit " + std::to_string(c.status));
            EXPECT_EQ(tty.read_until("", patience), c.shown);
        }
    }
}

} // namespace
} // namespace console_io::testing
