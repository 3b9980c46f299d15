// SPDX-License-Identifier: MIT
#include "platform/platform.h"

namespace console_io::platform {

// Chosen when the library is built (CONSOLE_IO_DOS_LINE_ENDS).
line_end standard_line_end() {
    return CONSOLE_IO_DOS_LINE_ENDS ? line_end::crlf : line_end::lf;
}

} // namespace console_io::platform
