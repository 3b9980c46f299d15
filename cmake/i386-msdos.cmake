# SPDX-License-Identifier: MIT
# Cross build for MS-DOS: flat .COM programs made by the host's 32-bit x86
# compiler (g++-i686-linux-gnu) in 16-bit mode and GNU ld, which run in
# real mode in one 64 KiB segment. Nothing of the host's C library or
# libgcc is linked: that code is 32-bit protected-mode code. The start-up
# and the few routines the compiler calls come from dos/.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CONSOLE_IO_DOS ON)

set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# -march=i386: the processors that DOS runs on, and DOSBox's default one,
# have no cmov and nothing else newer than the 386. Each function in its
# own section, so that the linker drops what a program does not call.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -static -Wl,-m,elf_i386 -Wl,--gc-sections -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/../dos/com.ld")
# The compiler's checks cannot link a program without the start-up.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
