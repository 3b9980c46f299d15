# SPDX-License-Identifier: MIT
# Packs the DOS build's archive: the three programs, the read-me and the
# change log, at its top under names that DOS can hold (eight characters
# and three), the texts with DOS's line ends. Run as a script:
#   cmake -DOUTPUT=... -DSTAGE=... -DREADME=... -DCHANGELOG=... -DPROGRAMS="a;b" -P dos_zip.cmake
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
foreach(text README:README.TXT CHANGELOG:CHANGES.TXT)
    string(REPLACE ":" ";" pair ${text})
    list(GET pair 0 source)
    list(GET pair 1 name)
    file(READ ${${source}} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${STAGE}/${name} "${content}")
endforeach()
set(names README.TXT CHANGES.TXT)
foreach(program ${PROGRAMS})
    get_filename_component(name ${program} NAME)
    file(COPY_FILE ${program} ${STAGE}/${name})
    list(APPEND names ${name})
endforeach()
# The same bytes from the same sources: every file with one fixed time.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip "--mtime=2026-12-21 00:00:00 UTC"
        ${names}
    WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the archive ${OUTPUT} could not be written")
endif()
