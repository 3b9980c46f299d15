# SPDX-License-Identifier: MIT
# Run by cpack once the Debian packages are written (CPACK_POST_BUILD_SCRIPTS):
# gives their members the modes dpkg-deb gives them, whatever the umask.
foreach(package ${CPACK_PACKAGE_FILES})
    if(package MATCHES "\\.deb$")
        execute_process(COMMAND ${CPACK_CONSOLE_IO_PYTHON} ${CPACK_CONSOLE_IO_MEMBER_MODES}
                ${package}
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
