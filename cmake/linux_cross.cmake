# SPDX-License-Identifier: MIT
# What the cross builds for Linux share. A toolchain file sets
# console_io_target (the GNU triplet of Debian's cross compiler, which is
# also the name of the target's tree under /usr) and the processor, then
# includes this file.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${console_io_target}-gcc)
set(CMAKE_CXX_COMPILER ${console_io_target}-g++)

# Libraries, headers and packages come from the target's tree only, so
# that nothing built for the host is found by mistake; programs such as
# the emulator come from the host.
set(console_io_target_root /usr/${console_io_target})
set(CMAKE_FIND_ROOT_PATH ${console_io_target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the target's programs under the user-mode emulator named by the
# caller (qemu-user or qemu-user-static); -L gives dynamically linked
# binaries, the tests among them, the target's loader and shared
# libraries; statically linked ones do not need it. No binfmt registration
# is needed, since CTest and the whole-program harness start every target
# binary through the emulator themselves.
function(console_io_emulate_with emulator)
    find_program(CONSOLE_IO_QEMU NAMES ${emulator} ${emulator}-static REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_IO_QEMU} -L ${console_io_target_root} PARENT_SCOPE)
endfunction()
