# SPDX-License-Identifier: MIT
# The library as other programs use it: `cmake --install` with the
# component `development` puts the headers, the archive, a CMake package
# (find_package(console_io CONFIG) gives console_io::console_io) and a
# pkg-config file under the prefix. The CMake package finds the rest from
# where it lies, so that an installed copy can be moved to another prefix;
# the pkg-config file names its prefix (see below).
include(CMakePackageConfigHelpers)

set(console_io_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/console_io)

install(TARGETS console_io EXPORT console_io_targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# GCC's link-time objects are read by the very compiler that wrote them
# alone, and they carry the build folder's paths, which would make the
# archive differ from one checkout to another. The installed archive keeps
# the machine code beside them only, which every compiler links.
if(console_io_lto AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_OBJCOPY)
    install(CODE "
        if(CMAKE_INSTALL_CONFIG_NAME STREQUAL \"Release\")
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" -D
                    --remove-section=.gnu.lto_* --remove-section=.gnu.debuglto_*
                    --strip-symbol=__gnu_lto_v1 --strip-symbol=__gnu_lto_slim
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:console_io>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()"
        COMPONENT development)
endif()
# Stripped for the packages (CMAKE_INSTALL_DO_STRIP) as Debian strips a
# static library: its debug information and the compilers' notes go, and
# the archive's own header holds no times or owners.
if(NOT WIN32 AND NOT CONSOLE_IO_DOS AND CMAKE_STRIP)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
                    --remove-section=.note --enable-deterministic-archives
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:console_io>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()"
        COMPONENT development)
endif()
install(EXPORT console_io_targets
    NAMESPACE console_io::
    FILE console_io-targets.cmake
    DESTINATION ${console_io_cmake_dir}
    COMPONENT development)

configure_package_config_file(console_io-config.cmake.in console_io-config.cmake
    INSTALL_DESTINATION ${console_io_cmake_dir}
    NO_SET_AND_CHECK_MACRO NO_CHECK_REQUIRED_COMPONENTS_MACRO)
# A program written for one version builds with any later one of the same
# major version. CMake's version file has no field for the license, so it
# names it in its first line, as every file of the project does.
write_basic_package_version_file(version_file/console_io-config-version.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/version_file/console_io-config-version.cmake version_file)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/console_io-config-version.cmake
    "# SPDX-License-Identifier: MIT\n${version_file}")
install(FILES
        ${CMAKE_CURRENT_BINARY_DIR}/console_io-config.cmake
        ${CMAKE_CURRENT_BINARY_DIR}/console_io-config-version.cmake
    DESTINATION ${console_io_cmake_dir}
    COMPONENT development)

# The pkg-config file names the prefix it is installed under, written as
# it is installed (`cmake --install --prefix`, or /usr for the packages),
# so that pkg-config knows the system's own folders and leaves them out of
# its flags. Built with CONSOLE_IO_RELOCATABLE_PC, it finds the prefix from
# the folder it lies in instead (${pcfiledir}), for a copy that is moved.
option(CONSOLE_IO_RELOCATABLE_PC
    "Let console_io.pc find the prefix from where it lies instead of naming it" OFF)
if(CONSOLE_IO_RELOCATABLE_PC)
    file(RELATIVE_PATH console_io_pc_prefix
        /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" console_io_pc_prefix "${console_io_pc_prefix}")
    set(console_io_pc_prefix "\${pcfiledir}/${console_io_pc_prefix}")
else()
    # Left for the install to fill in.
    set(console_io_pc_prefix "@CMAKE_INSTALL_PREFIX@")
endif()
configure_file(console_io.pc.in console_io.pc.in @ONLY)
set(console_io_pc ${CMAKE_CURRENT_BINARY_DIR}/installed/console_io.pc)
install(CODE "
    configure_file([[${CMAKE_CURRENT_BINARY_DIR}/console_io.pc.in]] [[${console_io_pc}]] @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
        TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        FILES [[${console_io_pc}]])"
    COMPONENT development)
