// The platform seam: everything the library asks of the operating system
// goes through here, so that the rest of the library is plain computation.
#pragma once

#include "console_io/byte_io.h"

namespace console_io::platform {

// Standard output (file descriptor 1) and standard input (descriptor 0),
// unbuffered: the streams own all buffering.
byte_sink& standard_output();
byte_source& standard_input();

// Writes all of the text to standard error directly, retrying short writes;
// errors are ignored, since there is nowhere left to report them.
void write_standard_error(const char* text, std::size_t n);

// Ends the process at once with the given status: no flush, no destructors.
[[noreturn]] void terminate_now(int status);

// The system's description of an errno value.
const char* error_text(int error);

} // namespace console_io::platform
