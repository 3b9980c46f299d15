# SPDX-License-Identifier: MIT
# Builds the probe of the public headers, which must build, and each probe
# of a private header, which must fail because that header is not found
# from a program's include path. Run with -DBUILD_DIR=... -DPUBLIC=target
# -DPRIVATE="target=header;...".
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${PUBLIC}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the public headers do not build with a program's include path:\n${out}")
endif()
foreach(probe ${PRIVATE})
    string(REPLACE "=" ";" parts "${probe}")
    list(GET parts 0 target)
    list(GET parts 1 header)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status EQUAL 0)
        message(FATAL_ERROR "a program can include the private header ${header}")
    endif()
    # GCC says "No such file or directory", clang "file not found".
    string(FIND "${out}" "${header}" named)
    if(named EQUAL -1 OR NOT out MATCHES "(No such file|not found)")
        message(FATAL_ERROR "including ${header} failed, but not for want of it:\n${out}")
    endif()
    message(STATUS "${header}: not found from a program, as it must be")
endforeach()
