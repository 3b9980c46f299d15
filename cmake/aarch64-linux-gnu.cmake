# SPDX-License-Identifier: MIT
# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), whose programs and tests run on this machine
# under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(console_io_target aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
console_io_emulate_with(qemu-aarch64)
