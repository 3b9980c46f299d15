# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's mingw-w64 compilers
# (g++-mingw-w64-x86-64-posix), whose programs and tests run on this
# machine under wine (packages wine64 and wine). The -posix compilers are
# the ones with std::mutex and std::thread, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(console_io_target_root /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH ${console_io_target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything links statically, the tests too: a program then needs no
# run-time library of the compiler (libstdc++, libgcc, libwinpthread) beside
# it, neither on Windows nor in the wine prefix.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# wine64 runs a 64-bit program in the foreground and ends with its status.
# The prefix and the debug channels come from the environment (see
# tests/windows/).
find_program(CONSOLE_IO_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(CONSOLE_IO_WINE NAMES wine64 wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_IO_WINE})
