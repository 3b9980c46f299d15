// SPDX-License-Identifier: MIT
// The lines the three programs always write (midval's prompts, the result
// lines, the starts of the refusals), and how a run of one ends, for the
// suites that run a program's work in the test process and those that run
// the built programs alike.
#pragma once

#include "support/program_text.h"

#include <string>

namespace console_io::testing {

// How a run ends: standard output as the program writes it, with LF line
// ends; the whole of standard error; and the exit status.
struct outcome {
    std::string out;
    std::string err;
    int status = 0;
};

// An input, named for the trace, and how the program must end on it.
struct run_case {
    const char* name;
    std::string input;
    outcome expected;
};

// midval's two prompts, and both as they come before its result.
inline const std::string count_prompt = "Enter array elements count\n";
inline const std::string array_prompt = "Enter array\n";
inline const std::string prompts = count_prompt + array_prompt;

// The result lines for the Real `text`.
inline std::string midval_result_line(const std::string& text) { return "Result " + text + "\n"; }
inline std::string lowval_result_line(const std::string& text) {
    return "Minimum value is " + text + "\n";
}

// lowval's starting value, 0x7F7D87D7, as it prints: the result when no
// value is below it.
inline const std::string start_value = "3.37e+38";

// partlist's lines, nothing on standard error, status 0.
inline outcome partlist_lines(const std::string& lines) { return {lines, "", 0}; }

// A run that prints the Real `text` as its result, nothing on standard
// error, and `status`, the code of the key that ended the wait.
inline outcome midval_result(const std::string& text, int status = 0) {
    return {prompts + midval_result_line(text), "", status};
}
inline outcome lowval_result(const std::string& text, int status = 0) {
    return {lowval_result_line(text), "", status};
}

// Refusals, status 1: "partlist: expected WHAT", after `out` for midval,
// and "lowval: expected a real number: WHY".
inline outcome partlist_refusal(const std::string& what) {
    return {"", "partlist: expected " + what + "\n", 1};
}
inline outcome midval_refusal(const std::string& out, const std::string& what) {
    return {out, "midval: expected " + what + "\n", 1};
}
inline outcome lowval_refusal(const std::string& why) {
    return {"", "lowval: expected a real number: " + why + "\n", 1};
}

} // namespace console_io::testing
