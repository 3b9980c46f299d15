#include "int_text.h"

namespace console_io {

std::size_t format_integer(std::int32_t value, char (&text)[integer_text_size]) {
    // The magnitude of -2^31 does not fit a signed 32-bit value; in unsigned
    // arithmetic it is exact.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) magnitude = 0u - magnitude;

    // Digits come out lowest first, so they are built from the back.
    char digits[integer_text_size];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    std::size_t length = 0;
    if (value < 0) text[length++] = '-';
    while (count > 0) text[length++] = digits[--count];
    return length;
}

} // namespace console_io
