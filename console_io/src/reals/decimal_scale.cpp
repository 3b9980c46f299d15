// SPDX-License-Identifier: MIT
#include "reals/decimal_scale.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

namespace console_io {

ext80 power_of_ten(std::uint64_t n, fp_status& status) {
    ext80 r = ext80_one;
    ext80 b = ext80_ten;
    while (n != 0) {
        if ((n & 1) != 0) {
            r = mul(b, r, status);
            --n;
        } else {
            b = mul(b, b, status);
            n /= 2;
        }
    }
    return r;
}

namespace {

// 10^n for 28 <= n <= 64 exactly as power_of_ten rounds it by repeated
// squaring; the tests hold every entry against power_of_ten.
constexpr ext80 rounded_powers_of_ten[] = {
    {0x405C, 0x813F3978F8940984u}, // 10^28
    {0x405F, 0xA18F07D736B90BE5u}, // 10^29
    {0x4062, 0xC9F2C9CD04674EDFu}, // 10^30
    {0x4065, 0xFC6F7C4045812296u}, // 10^31
    {0x4069, 0x9DC5ADA82B70B59Eu}, // 10^32
    {0x406C, 0xC5371912364CE306u}, // 10^33
    {0x406F, 0xF684DF56C3E01BC7u}, // 10^34
    {0x4073, 0x9A130B963A6C115Cu}, // 10^35
    {0x4076, 0xC097CE7BC90715B3u}, // 10^36
    {0x4079, 0xF0BDC21ABB48DB20u}, // 10^37
    {0x407D, 0x96769950B50D88F4u}, // 10^38
    {0x4080, 0xBC143FA4E250EB31u}, // 10^39
    {0x4083, 0xEB194F8E1AE525FDu}, // 10^40
    {0x4087, 0x92EFD1B8D0CF37BEu}, // 10^41
    {0x408A, 0xB7ABC627050305AEu}, // 10^42
    {0x408D, 0xE596B7B0C643C71Au}, // 10^43
    {0x4091, 0x8F7E32CE7BEA5C70u}, // 10^44
    {0x4094, 0xB35DBF821AE4F38Cu}, // 10^45
    {0x4097, 0xE0352F62A19E306Fu}, // 10^46
    {0x409B, 0x8C213D9DA502DE45u}, // 10^47
    {0x409E, 0xAF298D050E4395D7u}, // 10^48
    {0x40A1, 0xDAF3F04651D47B4Cu}, // 10^49
    {0x40A5, 0x88D8762BF324CD10u}, // 10^50
    {0x40A8, 0xAB0E93B6EFEE0054u}, // 10^51
    {0x40AB, 0xD5D238A4ABE98069u}, // 10^52
    {0x40AF, 0x85A36366EB71F041u}, // 10^53
    {0x40B2, 0xA70C3C40A64E6C52u}, // 10^54
    {0x40B5, 0xD0CF4B50CFE20766u}, // 10^55
    {0x40B9, 0x82818F1281ED44A0u}, // 10^56
    {0x40BC, 0xA321F2D7226895C8u}, // 10^57
    {0x40BF, 0xCBEA6F8CEB02BB3Au}, // 10^58
    {0x40C2, 0xFEE50B7025C36A08u}, // 10^59
    {0x40C6, 0x9F4F2726179A2245u}, // 10^60
    {0x40C9, 0xC722F0EF9D80AAD6u}, // 10^61
    {0x40CC, 0xF8EBAD2B84E0D58Cu}, // 10^62
    {0x40D0, 0x9B934C3B330C8577u}, // 10^63
    {0x40D3, 0xC2781F49FFCFA6D5u}, // 10^64
};

// 10^n for 0 <= n <= 64: exact from the powers of five up to 10^27, whose
// significand is 5^n moved up to bit 63 and whose exponent adds n.
constexpr auto powers_of_ten = []() {
    std::array<ext80, tabled_power_limit + 1> t{};
    for (std::size_t n = 0; n <= small_exponent_limit; ++n) {
        int width = static_cast<int>(std::bit_width(powers_of_five[n]));
        auto exp_field = static_cast<std::uint32_t>(ext80_bias + width - 1 + static_cast<int>(n));
        t[n] = pack(false, exp_field, powers_of_five[n] << (64 - width));
    }
    for (std::size_t n = small_exponent_limit + 1; n < t.size(); ++n) {
        t[n] = rounded_powers_of_ten[n - small_exponent_limit - 1];
    }
    return t;
}();

} // namespace

ext80 tabled_power_of_ten(int n) {
    assert(n >= 0 && n <= tabled_power_limit);
    return powers_of_ten[static_cast<std::size_t>(n)];
}

} // namespace console_io
