// SPDX-License-Identifier: MIT
// The MS-DOS side of the seam: the standard handles 0, 1 and 2, read with
// function 3Fh and written with function 40h, their bytes untranslated.
// DOS's own watch for Ctrl-C during console input and output stays as it
// is: a Ctrl-C there ends the program through INT 23h.
#include "platform/dos_call.h"
#include "platform/error_dos.h"
#include "platform/lasting.h"
#include "platform/platform.h"

namespace console_io::platform {
namespace {

// A single transfer moves at most this much; the streams ask for far less.
constexpr std::size_t most_per_call = 0xFE00;

std::uint16_t clamped(std::size_t n) {
    return static_cast<std::uint16_t>(n < most_per_call ? n : most_per_call);
}

class handle_sink final : public byte_sink {
public:
    explicit handle_sink(std::uint16_t handle) : handle_(handle) {}
    io_result write(const char* bytes, std::size_t n) override {
        dos::registers r =
            dos::call({.ax = 0x4000, .bx = handle_, .cx = clamped(n), .dx = dos::offset_of(bytes)});
        if (r.carry) return {0, errno_of(r.ax)};
        // DOS tells a full disk by writing less than it was given, down to
        // nothing; a device that takes nothing has failed.
        if (r.ax == 0) return {0, errno_of(is_char_device() ? dos_write_fault : dos_disk_full)};
        return {r.ax, 0};
    }
    bool is_char_device() override { return is_device(handle_); }

private:
    std::uint16_t handle_;
};

class handle_source final : public byte_source {
public:
    io_result read(char* bytes, std::size_t n) override {
        dos::registers r =
            dos::call({.ax = 0x3F00, .bx = 0, .cx = clamped(n), .dx = dos::offset_of(bytes)});
        if (r.carry) return {0, errno_of(r.ax)};
        return {r.ax, 0};
    }
};

// Standard output, input and error outlive every static destructor of the
// program, so that the standard streams can still reach them there.
constinit lasting<handle_sink> output_sink;
constinit lasting<handle_source> input_source;
constinit lasting<handle_sink> error_sink;

} // namespace

// Function 44h subfunction 00h: bit 7 of the device word marks a character
// device, clear for a file; a handle that is not open is neither.
bool is_device(std::uint16_t handle, std::uint16_t bits) noexcept {
    constexpr std::uint16_t char_device = 0x80;
    const std::uint16_t wanted = char_device | bits;
    dos::registers r = dos::call({.ax = 0x4400, .bx = handle});
    return !r.carry && (r.dx & wanted) == wanted;
}

byte_sink& standard_output() { return output_sink.get(1); }

byte_source& standard_input() { return input_source.get(); }

byte_sink& standard_error() { return error_sink.get(2); }

void terminate_now(int status) { dos::exit(status); }

} // namespace console_io::platform
