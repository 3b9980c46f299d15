// SPDX-License-Identifier: MIT
// The platform seam: everything the library asks of the operating system
// goes through here, so that the rest of the library is plain computation.
// Each platform has its own files beside this one (*_posix.cpp, *_win32.cpp).
#pragma once

#include "console_io/byte_io.h"
#include "console_io/key_wait.h"

namespace console_io::platform {

// Standard output, standard input and standard error, unbuffered: the
// streams own all buffering. Their bytes pass untranslated; the streams do
// the text translation themselves. Standard error takes UTF-8 text, which
// a console that cannot take it as bytes is given in its own form.
byte_sink& standard_output();
byte_source& standard_input();
byte_sink& standard_error();

// The line end this build writes on standard output.
line_end standard_line_end();

// Ends the process at once with the given status: no flush, no destructors.
[[noreturn]] void terminate_now(int status);

// The system's description of an error code of an io_result.
const char* error_text(int error);

// Waits for one key on standard input, read past the input stream's
// buffer, and gives its character code, 0 to 255. At a terminal the key is
// read without echo and without waiting for Enter, Ctrl-C is an ordinary
// key, a key without a code of its own (a cursor or function key) is 0, and
// a character of several bytes is read whole and gives its first byte.
// Redirected, it is the next byte of standard input, or 0 when the input is
// used up. When standard input cannot be read, the code is 0 and the error
// is the system's reason (for error_text), so that the failure is not taken
// for a key.
key_press read_key() noexcept;

} // namespace console_io::platform
