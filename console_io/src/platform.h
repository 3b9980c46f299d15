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

// The key wait's path to standard input (descriptor 0), past the input
// stream's buffer (terminal_posix.cpp). A byte is 0 to 255; no_byte means
// that the input has ended, the read failed, or nothing came in time.
constexpr int no_byte = -1;

// Reads the next byte of standard input, retrying interrupted reads.
int read_input_byte() noexcept;

// The same, but gives up with no_byte when nothing has arrived within the
// given time; requires 0 <= milliseconds.
int read_input_byte_within(int milliseconds) noexcept;

// While one of these lives, a terminal on standard input hands over every
// key as it is typed: no line editing, no echo, no signal or flow-control
// keys, and carriage return kept as itself. Its end puts the terminal's
// settings back exactly as they were. So does a hang-up, interrupt, quit or
// termination signal that arrives meanwhile, before it ends the process as
// it would have. When standard input is not a terminal, nothing changes and
// active() is false.
class single_key_mode {
public:
    single_key_mode() noexcept;
    ~single_key_mode();
    single_key_mode(const single_key_mode&) = delete;
    single_key_mode& operator=(const single_key_mode&) = delete;

    bool active() const noexcept { return active_; }

private:
    bool active_ = false;
};

} // namespace console_io::platform
