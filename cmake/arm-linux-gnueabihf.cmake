# SPDX-License-Identifier: MIT
# Cross build for 32-bit Arm Linux, hard-float ABI, with Debian's cross
# compiler (g++-arm-linux-gnueabihf), whose programs and tests run on this
# machine under qemu-arm. A 32-bit build has no 128-bit integer type, so
# the extended arithmetic takes its two-halves form here.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(console_io_target arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
console_io_emulate_with(qemu-arm)
