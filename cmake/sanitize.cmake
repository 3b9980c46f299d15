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
