# SPDX-License-Identifier: MIT
# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), whose programs and tests run on this machine
# under the user-mode emulator (qemu-user or qemu-user-static); no binfmt
# registration is needed, since CTest and the whole-program harness start
# every target binary through the emulator themselves.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and packages come from the target's tree only, so
# that nothing built for the host is found by mistake; programs such as
# the emulator come from the host.
set(console_io_target_root /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${console_io_target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L gives dynamically linked binaries, the tests among them, the target's
# loader and shared libraries; statically linked ones do not need it.
find_program(CONSOLE_IO_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_IO_QEMU_AARCH64} -L ${console_io_target_root})
