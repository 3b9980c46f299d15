# SPDX-License-Identifier: MIT
# Cross build for 64-bit IBM Z Linux with Debian's cross compiler
# (g++-s390x-linux-gnu), whose programs and tests run on this machine
# under qemu-s390x. It is the big-endian build: every byte the extended
# type and the tables of numbers are laid out in is the other way round.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(console_io_target s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
console_io_emulate_with(qemu-s390x)
