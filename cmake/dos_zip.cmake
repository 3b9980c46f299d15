# SPDX-License-Identifier: MIT
# Packs the DOS build's archive from files that already have names DOS can
# hold (eight characters and three), all at its top. Run as a script:
#   cmake -DOUTPUT=archive.zip -DSTAGE=folder -DFILES="a;b" -P dos_zip.cmake
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
# The archive keeps each file's Unix mode: set here, the programs' and the
# documents' own, so that the umask of the build does not show in it.
set(names "")
foreach(path ${FILES})
    get_filename_component(name ${path} NAME)
    set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(name MATCHES "\\.COM$")
        list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    endif()
    file(COPY ${path} DESTINATION ${STAGE} FILE_PERMISSIONS ${mode})
    list(APPEND names ${name})
endforeach()
# Every time an entry holds (modified, accessed, changed) comes from
# SOURCE_DATE_EPOCH, the release's day without it, so that the archive's
# bytes depend on its files alone; --mtime would set the first only.
set(epoch 1797811200) # 2026-12-21 00:00:00 UTC
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
        ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${names}
    WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the archive ${OUTPUT} could not be written")
endif()
