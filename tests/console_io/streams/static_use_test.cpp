// SPDX-License-Identifier: MIT
// The standard console used from the static initialisers and destructors of
// a program, whatever the order in which they run: static_use_probe is
// built three times, its own two units in either order before the library,
// and once after every object of the library, so that the console is first
// asked for by the program's unit or by the library's.

#include "support/program_text.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace console_io::testing {
namespace {

struct probe_build {
    const char* name;
    const char* path;
};

// Standard output is a pipe, so that the output stream is buffered and
// whatever is still in it when the program ends shows whether it was
// flushed, and when.
TEST(StandardConsole, ServesStaticInitialisersAndDestructorsInAnyOrder) {
    const probe_build builds[] = {
        {"its unit first", STATIC_USE_PROBE_UNIT_FIRST},
        {"main first", STATIC_USE_PROBE_MAIN_FIRST},
        {"library first", STATIC_USE_PROBE_LIBRARY_FIRST},
    };
    for (const probe_build& build : builds) {
        SCOPED_TRACE(build.name);
        run_options options;
        options.input = "7 8\n";
        options.out = output_kind::pipe;
        run_result r = run_program({build.path}, options);
        EXPECT_EQ(r.out, in_build_form("before main\nmain read 7\nlocal static torn down\n"
                                       "after main read 8\n"))
            << r;
        EXPECT_EQ(r.err, "") << r;
        EXPECT_EQ(r.exit_code(), 0) << r;
    }
}

} // namespace
} // namespace console_io::testing
