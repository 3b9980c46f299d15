# SPDX-License-Identifier: MIT
# Build for 32-bit x86 Linux with Debian's cross compiler
# (g++-i686-linux-gnu), which unlike g++-multilib can stay installed beside
# the Arm cross compilers. Its programs and tests run on this machine
# itself, whose kernel runs 32-bit programs. A 32-bit build has no 128-bit
# integer type, so the extended arithmetic takes its two-halves form here.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(console_io_target i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)

# Everything links statically, the tests too, so that they need no 32-bit
# loader or run-time libraries on the host, only the compiler's own tree.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
