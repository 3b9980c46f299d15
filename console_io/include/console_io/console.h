// Standard output and standard input as the programs use them, and the two
// ways a program ends: normally, or by refusing its input.
#pragma once

#include "console_io/in_stream.h"
#include "console_io/out_stream.h"

namespace console_io {

// Set up before main starts: `out` decides its buffering from what standard
// output is at that moment, and `in` is tied to `out`.
extern out_stream out;
extern in_stream in;

// The normal end of a program: flushes standard output and returns the exit
// status for main to return. When a write to standard output failed during
// the run, that is reported once on standard error ("program: write error:
// " and the system's reason) and the status is 1 instead.
int finish(const char* program, int status) noexcept;

// Ends a program that cannot go on with its input: flushes what was already
// printed, writes "program: what" and a line feed on standard error, and
// returns the exit status 1 for main to return.
int refuse(const char* program, const char* what) noexcept;

// Refuses after a failed read of `in`, saying what was expected and why the
// read failed: "program: expected WHAT: REASON", with the character at which
// the read stopped when there was one.
int refuse_read(const char* program, const char* expected) noexcept;

} // namespace console_io
