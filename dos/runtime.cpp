// SPDX-License-Identifier: MIT
// The routines that compiled code calls without naming them: the memory and
// string functions that the compiler emits calls to, the 64-bit division
// and bit counts that a 32-bit processor has no instruction for, and the
// one function of the C library that the programs call, fmod.
// The host's libgcc has them too, but as 32-bit protected-mode code.
#include <cstddef>
#include <cstdint>

using std::size_t;
using std::uint32_t;
using std::uint64_t;

namespace {

// Divides a 64-bit number by a divisor below 2^32 in two steps of the
// processor's own 64-by-32 division, each of which cannot overflow: the
// high word first, then its remainder with the low word.
uint64_t divide_by_narrow(uint64_t n, uint32_t d, uint32_t& remainder) {
    uint32_t high = static_cast<uint32_t>(n >> 32);
    uint32_t low = static_cast<uint32_t>(n);
    uint32_t q_high = high / d;
    uint32_t r = high % d;
    uint32_t q_low = 0;
    asm("divl %[d]" : "=a"(q_low), "=d"(r) : "a"(low), "d"(r), [d] "rm"(d) : "cc");
    remainder = r;
    return (static_cast<uint64_t>(q_high) << 32) | q_low;
}

// Unsigned 64-bit division: by a narrow divisor through the processor,
// otherwise by shifts and subtractions. The quotient of a wide divisor has
// at most 32 bits, so the loop runs at most 33 times.
uint64_t divide(uint64_t n, uint64_t d, uint64_t& remainder) {
    if ((d >> 32) == 0) {
        uint32_t r = 0;
        uint64_t q = divide_by_narrow(n, static_cast<uint32_t>(d), r);
        remainder = r;
        return q;
    }
    if (n < d) {
        remainder = n;
        return 0;
    }
    int shift = __builtin_clz(static_cast<uint32_t>(d >> 32)) -
                ((n >> 32) != 0 ? __builtin_clz(static_cast<uint32_t>(n >> 32)) : 32);
    if (shift < 0) shift = 0;
    uint64_t q = 0;
    d <<= shift;
    for (int i = 0; i <= shift; ++i) {
        q <<= 1;
        if (n >= d) {
            n -= d;
            q |= 1;
        }
        d >>= 1;
    }
    remainder = n;
    return q;
}

} // namespace

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    while (n-- > 0) *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    if (t < f) {
        while (n-- > 0) *t++ = *f++;
    } else {
        while (n-- > 0) t[n] = f[n];
    }
    return to;
}

void* memset(void* to, int c, size_t n) {
    auto* t = static_cast<unsigned char*>(to);
    while (n-- > 0) *t++ = static_cast<unsigned char>(c);
    return to;
}

int memcmp(const void* a, const void* b, size_t n) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; n > 0; --n, ++x, ++y) {
        if (*x != *y) return *x < *y ? -1 : 1;
    }
    return 0;
}

void* memchr(const void* s, int c, size_t n) {
    const auto* p = static_cast<const unsigned char*>(s);
    for (; n > 0; --n, ++p) {
        if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
    }
    return nullptr;
}

size_t strlen(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

int strcmp(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

uint64_t __udivdi3(uint64_t n, uint64_t d) {
    uint64_t r = 0;
    return divide(n, d, r);
}

uint64_t __umoddi3(uint64_t n, uint64_t d) {
    uint64_t r = 0;
    divide(n, d, r);
    return r;
}

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* r) {
    uint64_t rest = 0;
    uint64_t q = divide(n, d, rest);
    if (r != nullptr) *r = rest;
    return q;
}

std::int64_t __divmoddi4(std::int64_t n, std::int64_t d, std::int64_t* r) {
    uint64_t un = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    uint64_t ud = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
    uint64_t rest = 0;
    uint64_t q = divide(un, ud, rest);
    // The quotient is truncated toward zero, and the remainder takes the
    // sign of the dividend.
    if (r != nullptr) *r = static_cast<std::int64_t>(n < 0 ? 0 - rest : rest);
    return static_cast<std::int64_t>((n < 0) != (d < 0) ? 0 - q : q);
}

std::int64_t __divdi3(std::int64_t n, std::int64_t d) { return __divmoddi4(n, d, nullptr); }

std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
    std::int64_t r = 0;
    __divmoddi4(n, d, &r);
    return r;
}

int __ctzdi2(uint64_t x) {
    auto low = static_cast<uint32_t>(x);
    return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(x >> 32));
}

int __clzdi2(uint64_t x) {
    auto high = static_cast<uint32_t>(x >> 32);
    return high != 0 ? __builtin_clz(high) : 32 + __builtin_clz(static_cast<uint32_t>(x));
}

// The remainder of x / y with the sign of x, exact: the floating-point
// unit's partial remainder, repeated until it is complete (C2 clear).
double fmod(double x, double y) {
    double r;
    asm("1:\n\tfprem\n\tfnstsw %%ax\n\tsahf\n\tjp 1b" : "=t"(r) : "0"(x), "u"(y) : "ax", "cc");
    return r;
}

} // extern "C"

// The deleting destructors of classes with virtual destructors name
// operator delete, though nothing here is ever allocated: there is no heap.
void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}
