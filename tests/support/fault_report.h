// SPDX-License-Identifier: MIT
// The report that a floating-point fault writes to standard error, as this
// build writes it: its two lines end in the build's line end.
#pragma once

#include "platform/platform.h"

#include <string>

namespace console_io::testing {

inline std::string fault_report_of(const char* exception) {
    const char* end = platform::standard_line_end() == line_end::crlf ? "\r\n" : "\n";
    return std::string("Floating point error: ") + exception + "." + end +
           "Abnormal program termination" + end;
}

} // namespace console_io::testing
