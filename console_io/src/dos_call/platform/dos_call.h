// SPDX-License-Identifier: MIT
// A call of MS-DOS through INT 21h, for the DOS side of the seam, the
// start-up of a .COM program and the DOS test helper. A .COM program has
// one segment for code, data and stack, so an offset in it is a near
// pointer that DOS takes in DX, SI or DI with DS and ES as they are.
#pragma once

#include <cstdint>

namespace console_io::dos {

struct registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    // Set by DOS when the call failed; AX then holds the error code.
    bool carry = false;
};

// Calls INT 21h with the given registers and returns them as DOS left them.
inline registers call(registers r) noexcept {
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                   "=@ccc"(r.carry)
                 :
                 : "memory");
    return r;
}

// The near pointer of an object in the program's segment, as DOS takes it.
inline std::uint16_t offset_of(const void* p) noexcept {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Ends the program with the given status (function 4Ch); nothing runs after.
[[noreturn]] inline void exit(int status) noexcept {
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4C00 | (status & 0xFF))));
    __builtin_unreachable();
}

} // namespace console_io::dos
