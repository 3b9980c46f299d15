// SPDX-License-Identifier: MIT
// The DOS key read. At the console it is function 07h: one key, without
// echo, without waiting for Enter, and without DOS's watch for Ctrl-C, so
// that Ctrl-C is the key 3. A key without a character code of its own (a
// cursor or function key) comes as 0 and then its scan code, which is read
// too, so that nothing of the key is left for the next program. Redirected
// input, and a device that is not the console, is taken a byte at a time,
// as it is.
#include "platform/dos_call.h"
#include "platform/error_dos.h"
#include "platform/platform.h"

namespace console_io::platform {
namespace {

std::int16_t console_key() {
    auto code = static_cast<unsigned char>(dos::call({.ax = 0x0700}).ax);
    if (code == 0) dos::call({.ax = 0x0700});
    return code;
}

} // namespace

key_press read_key() noexcept {
    if (is_device(0, console_input)) return {console_key(), 0};
    unsigned char c = 0;
    dos::registers r = dos::call({.ax = 0x3F00, .bx = 0, .cx = 1, .dx = dos::offset_of(&c)});
    if (r.carry) return {0, errno_of(r.ax)};
    return {static_cast<std::int16_t>(r.ax == 0 ? 0 : c), 0};
}

} // namespace console_io::platform
