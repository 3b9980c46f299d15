// SPDX-License-Identifier: MIT
// The programs as a Windows parent starts them: CreateProcess with pipes
// made by CreatePipe, as cmd makes them, and the command line in UTF-16.
#include "support/win32_child.h"
#include "support/win32_pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#ifndef PARTLIST_PATH
#error "PARTLIST_PATH must name the partlist program under test"
#endif

namespace {

using console_io::testing::pipe_ends;
using console_io::testing::win32_child;

// A path as CreateProcess takes it: wine shows this machine's root
// directory as drive Z:.
std::wstring windows_path(const char* path) {
    std::wstring shown = path[0] == '/' ? L"Z:" : L"";
    for (const char* c = path; *c != '\0'; ++c) shown += *c == '/' ? L'\\' : wchar_t(*c);
    return shown;
}

// partlist with the arguments after its name.
std::wstring partlist_with(const std::wstring& arguments) {
    return L"\"" + windows_path(PARTLIST_PATH) + L"\" " + arguments;
}

// partlist has some 10^6 lines to write for 170 in 6 parts; once its
// reader has gone after the first, the next write ends it at once, with
// status 141 and nothing on standard error, as SIGPIPE does on POSIX.
TEST(ProgramsWin32, PartlistEndsQuietlyWhenItsReaderLeavesAfterTheFirstLine) {
    pipe_ends in, out, err;
    win32_child partlist(partlist_with(L""), in.read, out.write, err.write);
    ASSERT_TRUE(partlist.started) << ::GetLastError();
    in.close_read();
    out.close_write();
    err.close_write();
    in.put("170 6\n");
    in.close_write();
    EXPECT_EQ(out.take_all(16), "1 1 1 1 1 165 \r\n");
    out.close_read();
    EXPECT_EQ(partlist.wait(), 141u);
    EXPECT_EQ(err.take_all(), "");
}

// Arguments come from the command line in UTF-16 and are shown in a
// refusal in UTF-8 when standard error is not a console, as on POSIX,
// whatever the ANSI code page would have made of them.
TEST(ProgramsWin32, ShowsAnArgumentBeyondTheCodePageInUtf8) {
    const struct {
        const wchar_t* argument;
        std::string shown;
    } cases[] = {
        {L"caf\u00e9", "caf\xc3\xa9"},
        {L"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
        // A C1 control, which the refusal shows as '?'.
        {L"x\u009b31m", "x?31m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        pipe_ends in, out, err;
        win32_child partlist(partlist_with(std::wstring(L"\"") + c.argument + L"\""), in.read,
                             out.write, err.write);
        ASSERT_TRUE(partlist.started) << ::GetLastError();
        in.close_read();
        out.close_write();
        err.close_write();
        EXPECT_EQ(partlist.wait(), 2u);
        EXPECT_EQ(err.take_all(), "partlist: unexpected argument '" + c.shown +
                                      "'; partlist takes no arguments and reads n and k from "
                                      "standard input (see partlist --help)\r\n");
        EXPECT_EQ(out.take_all(), "");
    }
}

} // namespace
