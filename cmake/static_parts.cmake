# SPDX-License-Identifier: MIT
# What a statically linked program takes in of the system: the C library
# and the compiler's run-time libraries, as the compiler finds them.

# Sets ${out} to the Debian source packages whose code the static programs
# hold, with their versions as installed on this machine, in the form of a
# Built-Using field ("gcc-12 (= 12.2.0-14), glibc (= 2.36-9)"), or to an
# empty string where dpkg does not know the libraries (no Debian, or a
# compiler of its own), so that the field is left out rather than wrong.
function(console_io_static_parts out)
    set(${out} "" PARENT_SCOPE)
    find_program(CONSOLE_IO_DPKG_QUERY dpkg-query)
    if(NOT CONSOLE_IO_DPKG_QUERY)
        return()
    endif()
    set(sources "")
    foreach(library libc.a libgcc.a libstdc++.a)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        # A library the compiler does not find comes back as its bare name.
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            continue()
        endif()
        file(REAL_PATH ${path} path)
        execute_process(COMMAND ${CONSOLE_IO_DPKG_QUERY} -S ${path}
            OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE failed ERROR_QUIET)
        if(failed OR NOT owner MATCHES "^([^:, ]+(:[a-z0-9]+)?): ")
            continue()
        endif()
        execute_process(COMMAND ${CONSOLE_IO_DPKG_QUERY} -W
                "-f=\${source:Package} (= \${source:Version})" ${CMAKE_MATCH_1}
            OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE failed ERROR_QUIET)
        if(NOT failed AND source MATCHES "^[a-z0-9][a-z0-9+.-]* \\(= [^)]+\\)$")
            list(APPEND sources "${source}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES sources)
    list(SORT sources)
    list(JOIN sources ", " field)
    set(${out} "${field}" PARENT_SCOPE)
endfunction()
