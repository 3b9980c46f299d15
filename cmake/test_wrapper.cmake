# SPDX-License-Identifier: MIT
# The whole-program tests start each program through the command in the
# environment variable CONSOLE_IO_TEST_WRAPPER when it is set and not empty:
# its words, separated by blanks, go before the program's path and
# arguments, and its first word is an absolute path. This file sets it for
# every test that CTest runs in this build:
# - in a cross build, to the emulator, since a program started from a test
#   that itself runs under the emulator would otherwise be handed to the
#   host's kernel, which cannot run it;
# - with CONSOLE_IO_VALGRIND, to valgrind's memcheck. Quiet, it writes to
#   standard error only when it finds a fault, so the tests' exact
#   comparisons of standard error see every report, and status 99 marks it.
# Without either, the variable is left as the caller's environment has it.
set(console_io_test_wrapper "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(console_io_test_wrapper ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
if(CONSOLE_IO_VALGRIND)
    if(CMAKE_CROSSCOMPILING)
        message(FATAL_ERROR "CONSOLE_IO_VALGRIND runs the host's valgrind; it has no cross build")
    endif()
    if(CONSOLE_IO_SANITIZE)
        message(FATAL_ERROR "CONSOLE_IO_VALGRIND and CONSOLE_IO_SANITIZE exclude each other: "
            "valgrind cannot run programs built with the address sanitizer")
    endif()
    find_program(CONSOLE_IO_VALGRIND_COMMAND valgrind REQUIRED)
    set(console_io_test_wrapper
        ${CONSOLE_IO_VALGRIND_COMMAND} -q --error-exitcode=99 --leak-check=full)
endif()

if(console_io_test_wrapper)
    list(JOIN console_io_test_wrapper " " console_io_test_wrapper_text)
    # CTest reads this file before it runs any test; the variable it sets
    # passes to every test process and from there to the programs' wrapper.
    set(console_io_test_wrapper_file ${CMAKE_BINARY_DIR}/console_io_test_wrapper.cmake)
    file(WRITE ${console_io_test_wrapper_file}
        "set(ENV{CONSOLE_IO_TEST_WRAPPER} [==[${console_io_test_wrapper_text}]==])\n")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY
        TEST_INCLUDE_FILES ${console_io_test_wrapper_file})
endif()
