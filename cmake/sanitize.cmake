# SPDX-License-Identifier: MIT
# With CONSOLE_IO_SANITIZE, every target of the build, the library, the
# programs, the tests and the harness, is compiled and linked with the
# address and undefined-behaviour sanitizers. The first fault ends the
# process, so that a test cannot pass over a report it never looks at.
# Frame pointers keep the stacks in the reports whole at every optimisation
# level.
if(NOT CONSOLE_IO_SANITIZE)
    return()
endif()
if(CONSOLE_IO_STATIC)
    message(FATAL_ERROR "CONSOLE_IO_SANITIZE needs CONSOLE_IO_STATIC=OFF: "
        "the sanitizers' run-time libraries cannot be linked statically")
endif()

set(console_io_sanitize_flags
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${console_io_sanitize_flags})
add_link_options(${console_io_sanitize_flags})

# The leak checker cannot work in a process that is traced, and some
# whole-program tests run a program under strace to watch its system calls.
# It is off for every test: the library and the programs allocate nothing
# on the heap, so it could only ever report on the tests themselves, and
# valgrind's memcheck (CONSOLE_IO_VALGRIND) checks the programs for leaks.
# Options already in the environment come after these and win.
set(console_io_sanitize_env ${CMAKE_BINARY_DIR}/console_io_sanitize_env.cmake)
file(WRITE ${console_io_sanitize_env} [==[
set(ENV{ASAN_OPTIONS} "detect_leaks=0:$ENV{ASAN_OPTIONS}")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:$ENV{UBSAN_OPTIONS}")
]==])
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY
    TEST_INCLUDE_FILES ${console_io_sanitize_env})
