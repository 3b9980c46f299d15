// SPDX-License-Identifier: MIT
// The bounds of a UTF-8 character, for whoever takes text apart character
// by character: the key wait reads a key that sends several bytes whole,
// and a program that shows text it was given (an argument it refuses) can
// tell a character from a stray byte.
#pragma once

#include <cstddef>

namespace console_io {

// What the first byte of a UTF-8 character says of the rest: its length
// in bytes, 1 to 4, or 0 when no character starts with that byte (a
// continuation byte, 0xC0, 0xC1, or 0xF5 and above), and the range of its
// second byte. The second byte is a continuation byte (0x80 to 0xBF),
// narrower after the leads where the whole range would give an overlong
// form (after 0xE0 and 0xF0), a surrogate (after 0xED) or a code beyond
// U+10FFFF (after 0xF4); the bytes after it take the whole range.
struct utf8_lead {
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

constexpr utf8_lead utf8_lead_of(unsigned char lead) noexcept {
    utf8_lead bounds;
    bounds.length = lead < 0x80   ? 1
                    : lead < 0xC2 ? 0
                    : lead < 0xE0 ? 2
                    : lead < 0xF0 ? 3
                    : lead < 0xF5 ? 4
                                  : 0;
    if (lead == 0xE0) bounds.second_low = 0xA0;
    if (lead == 0xF0) bounds.second_low = 0x90;
    if (lead == 0xED) bounds.second_high = 0x9F;
    if (lead == 0xF4) bounds.second_high = 0x8F;
    return bounds;
}

// The length of the valid UTF-8 character that starts at text, which has
// `left` bytes to go (left > 0), or 0 when none does: a lone continuation
// byte, a lead byte without all of its continuation, an overlong form, a
// surrogate or a code beyond U+10FFFF.
constexpr std::size_t utf8_length(const char* text, std::size_t left) noexcept {
    const utf8_lead bounds = utf8_lead_of(static_cast<unsigned char>(text[0]));
    if (bounds.length == 0 || bounds.length > left) return 0;
    if (bounds.length == 1) return 1;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < bounds.second_low || second > bounds.second_high) return 0;
    for (std::size_t i = 2; i < bounds.length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    }
    return bounds.length;
}

} // namespace console_io
