// SPDX-License-Identifier: MIT
#include "support/program_text.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace console_io::testing {
namespace {

// Every line feed of the text preceded by a carriage return.
std::string with_carriage_returns(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

} // namespace

std::string in_form(const std::string& lf_text, line_end ends) {
    return ends == line_end::lf ? lf_text : with_carriage_returns(lf_text);
}

std::string in_build_form(const std::string& lf_text) {
    return in_form(lf_text, platform::standard_line_end());
}

std::string as_shown(const std::string& lf_text) {
    // On a CR LF build the second pass adds another carriage return: "a\n" becomes "a\r\r\n",
    // against "a\r\n" on an LF build.
    return with_carriage_returns(in_build_form(lf_text));
}

std::string printable(std::string_view bytes, std::size_t most) {
    std::string shown;
    // As unsigned char, byte 0xe9 is 233 and prints as \xe9; a negative char would widen to
    // ffffffe9 and overrun the escape's buffer size.
    for (unsigned char c : bytes.substr(0, most)) {
        if (c >= 32 && c < 127) {
            shown += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            shown += esc;
        }
    }
    // The length is that of the whole input; the default `most`, npos, never cuts.
    if (bytes.size() > most) shown += "... (" + std::to_string(bytes.size()) + " bytes)";
    return shown;
}

std::string padded(std::string text, std::size_t size, const std::string& tail) {
    EXPECT_LE(text.size(), size) << "the padded text is already too long";
    // EXPECT_LE records a failure and goes on, so a text that is too long is cut to `size` here.
    text.resize(size, ' ');
    return text + tail;
}

std::string ones(int count) {
    std::string text;
    // Two bytes a copy: ones(256) is 512 bytes.
    for (int i = 0; i < count; ++i) text += "1 ";
    return text;
}

std::string write_error(const std::string& program, int error) {
    return program + ": write error: " + std::strerror(error) + "\n";
}

std::string read_failure(int error) {
    // No line feed here: a refusal such as lowval_refusal adds its own after the reason.
    return std::string("the input could not be read (") + std::strerror(error) + ")";
}

} // namespace console_io::testing
