# SPDX-License-Identifier: MIT
# The packages of the project, built by `cpack` in the build directory (or
# the `package` target) from what `cmake --install` puts in place, so the
# programs must be built first. The version is the project's own, set once
# in project().
#
# Two components, each installable alone (cmake --install --component):
# `programs`, the three programs with their manual pages and documents, and
# `development`, the library with its headers, package files and manual
# page. Each becomes a package of its own; the Windows archive holds the
# programs only.

# The change log and a read-me for users travel with the programs, where
# Debian keeps a package's documents; an install outside the packages has
# the license beside them as well, where a package has its copyright file.
# The Windows and DOS archives carry forms of their own (below).
if(NOT WIN32 AND NOT CONSOLE_IO_DOS)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/unix/README
        ${PROJECT_BINARY_DIR}/package_docs/README @ONLY)
    install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/package_docs/README
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/console-numbers
        COMPONENT programs)
    # In no component that cpack packs.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/console-numbers
        COMPONENT license)
endif()

# The documents in the forms each package wants are written from the
# project's own as the build runs (tools/package_docs.py), so that they
# cannot drift apart; the target package_docs makes them.
find_package(Python3 COMPONENTS Interpreter)
set(console_io_docs ${PROJECT_BINARY_DIR}/package_docs)
set(console_io_docs_tool ${PROJECT_SOURCE_DIR}/tools/package_docs.py)
# Writes ${console_io_docs}/NAME from SOURCE by the tool's COMMAND, with
# any further arguments before the file names.
function(console_io_package_doc name source command)
    get_filename_component(folder ${console_io_docs}/${name} DIRECTORY)
    add_custom_command(OUTPUT ${console_io_docs}/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${Python3_EXECUTABLE} ${console_io_docs_tool} ${command} ${ARGN}
            ${source} ${console_io_docs}/${name}
        DEPENDS ${console_io_docs_tool} ${source}
        COMMENT "Writing ${name} for the packages"
        VERBATIM)
endfunction()

# The source archive is made from the release's tag by
# tools/source_archive.sh, from what git tracks; cpack's would take the
# build folders and whatever else lies in the tree. Its configuration is
# replaced by one that says so, which the target package_source runs.
function(console_io_no_source_package)
    file(WRITE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake
        "message(FATAL_ERROR \"The source archive is made by tools/source_archive.sh from a tag \"\n"
        "    \"(docs/ci.md, Releasing), not by cpack.\")\n")
endfunction()

set(CPACK_PACKAGE_NAME console-numbers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# A project address, not a person's, so that it stays right as people come
# and go.
set(CPACK_PACKAGE_CONTACT "console-numbers maintainers <maintainers@console-numbers.invalid>")
set(CPACK_COMPONENTS_ALL programs development)
# Each component's description starts with its own summary line, so the
# project's summary is not put in front of both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
# Debian shows the descriptions as they are, so their lines are kept short.
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "${PROJECT_DESCRIPTION}
partlist prints every partition of a number into a given number of
parts, one line each. midval prints the middle value of a list of real
numbers in the order entered, and lowval the smallest of a series of real
numbers ended by a zero; both then wait for a key, whose code is their
exit status. All three read their numbers from standard input and print
them by the same rules, described in their manual pages.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION [[
Console number I/O library of the console-numbers programs
The static library console_io and its C++ headers: 16-bit integers and
single-precision reals read from standard input and printed on standard
output exactly as partlist, midval and lowval read and print them, the
buffered console output stream and the single-key wait. Found by CMake
(find_package(console_io)) and by pkg-config (console_io); described in
console_io(3).]])

# A DOS build is packed as one ZIP archive by the target dos_zip, which
# every build makes: the programs, a read-me for DOS users, the manual
# pages as plain text, the change log and the license, in DOS's form (code
# page 437, carriage return and line feed), to be unpacked onto a DOS disk.
if(CONSOLE_IO_DOS)
    set(console_io_dos_zip
        ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-dos.zip)
    set(console_io_dos_programs
        $<TARGET_FILE:partlist> $<TARGET_FILE:midval> $<TARGET_FILE:lowval>)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/dos/README.TXT
        ${console_io_docs}/README.in.TXT @ONLY)
    console_io_package_doc(README.TXT ${console_io_docs}/README.in.TXT dos-text)
    console_io_package_doc(CHANGES.TXT ${PROJECT_SOURCE_DIR}/CHANGELOG.md dos-text)
    console_io_package_doc(LICENSE.TXT ${PROJECT_SOURCE_DIR}/LICENSE dos-text)
    set(console_io_dos_docs README.TXT CHANGES.TXT LICENSE.TXT)
    # The manual pages as plain text, through the Windows form.
    find_program(CONSOLE_IO_GROFF groff REQUIRED)
    foreach(program partlist midval lowval)
        string(TOUPPER ${program} name)
        configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${console_io_docs}/${program}.1 @ONLY)
        console_io_package_doc(${program}.man.txt ${console_io_docs}/${program}.1
            man-text --groff ${CONSOLE_IO_GROFF})
        console_io_package_doc(${name}.TXT ${console_io_docs}/${program}.man.txt dos-text)
        list(APPEND console_io_dos_docs ${name}.TXT)
    endforeach()
    list(TRANSFORM console_io_dos_docs PREPEND ${console_io_docs}/)
    set(console_io_dos_files ${console_io_dos_programs} ${console_io_dos_docs})
    add_custom_command(OUTPUT ${console_io_dos_zip}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${console_io_dos_zip}
            -DSTAGE=${PROJECT_BINARY_DIR}/dos-zip "-DFILES=${console_io_dos_files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/dos_zip.cmake
        DEPENDS ${console_io_dos_files} ${PROJECT_SOURCE_DIR}/cmake/dos_zip.cmake
        VERBATIM)
    add_custom_target(dos_zip ALL DEPENDS ${console_io_dos_zip})
    return()
endif()

# A Windows build is packed as one ZIP archive of the programs alone: a
# folder holding the three of them and their documents, to be unpacked
# anywhere. The documents are in the forms Windows tools show right: line
# ends of carriage return and line feed, and plain ASCII or else UTF-8 with
# a byte-order mark: a read-me for Windows users, the manual pages as plain
# text, the change log and the license. The programs' help names them.
if(WIN32)
    find_program(CONSOLE_IO_GROFF groff)
    if(Python3_Interpreter_FOUND AND CONSOLE_IO_GROFF)
        configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
            ${console_io_docs}/README.in.txt @ONLY)
        console_io_package_doc(README.txt ${console_io_docs}/README.in.txt windows-text)
        console_io_package_doc(CHANGELOG.txt ${PROJECT_SOURCE_DIR}/CHANGELOG.md windows-text)
        console_io_package_doc(LICENSE.txt ${PROJECT_SOURCE_DIR}/LICENSE windows-text)
        set(windows_docs README.txt CHANGELOG.txt LICENSE.txt)
        foreach(program partlist midval lowval)
            configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1
                ${console_io_docs}/${program}.1 @ONLY)
            console_io_package_doc(${program}.txt ${console_io_docs}/${program}.1
                man-text --groff ${CONSOLE_IO_GROFF} --ascii)
            list(APPEND windows_docs ${program}.txt)
        endforeach()
        list(TRANSFORM windows_docs PREPEND ${console_io_docs}/)
        install(FILES ${windows_docs} DESTINATION . COMPONENT programs)
        add_custom_target(package_docs ALL DEPENDS ${windows_docs})
    else()
        message(WARNING "No Python 3 or no groff: the Windows archive will lack its documents")
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_COMPONENTS_ALL programs)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
    set(CPACK_STRIP_FILES ON)
    include(CPack)
    console_io_no_source_package()
    return()
endif()

# The Debian packages: console-numbers with the programs, libconsole-io-dev
# with the library. Debian wants in each package's document folder a
# changelog in its own format and the license in its machine-readable
# copyright format; these and lintian's overrides are the packages' own,
# which an install outside them (`cmake --install` of every component)
# leaves out, while cpack's install of each component takes them in.
#
# Statically linked, the programs hold parts of the C library and of the
# compiler's run-time libraries, which the package's Built-Using field
# names with the versions installed where they were built, and the
# copyright file says under which licenses (see console_io_static_parts).
include(${PROJECT_SOURCE_DIR}/cmake/static_parts.cmake)
if(CONSOLE_IO_STATIC)
    console_io_static_parts(console_io_built_using)
endif()
if(Python3_Interpreter_FOUND)
    console_io_package_doc(changelog.gz ${PROJECT_SOURCE_DIR}/CHANGELOG.md debian-changelog
        --package ${CPACK_PACKAGE_NAME} --version ${PROJECT_VERSION}
        --maintainer ${CPACK_PACKAGE_CONTACT})
    console_io_package_doc(copyright ${PROJECT_SOURCE_DIR}/LICENSE debian-copyright
        --name ${CPACK_PACKAGE_NAME} --contact ${CPACK_PACKAGE_CONTACT})
    set(static_option "")
    if(CONSOLE_IO_STATIC)
        set(static_option --static)
    endif()
    console_io_package_doc(programs/copyright ${PROJECT_SOURCE_DIR}/LICENSE debian-copyright
        --name ${CPACK_PACKAGE_NAME} --contact ${CPACK_PACKAGE_CONTACT} ${static_option})
    add_custom_target(package_docs ALL DEPENDS ${console_io_docs}/changelog.gz
        ${console_io_docs}/copyright ${console_io_docs}/programs/copyright)
    install(FILES ${console_io_docs}/changelog.gz ${console_io_docs}/programs/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/console-numbers
        COMPONENT programs EXCLUDE_FROM_ALL)
    install(FILES ${console_io_docs}/changelog.gz ${console_io_docs}/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libconsole-io-dev
        COMPONENT development EXCLUDE_FROM_ALL)
else()
    message(WARNING "No Python 3: the Debian packages will lack their changelog and copyright file")
endif()

# The programs are static on purpose (CONSOLE_IO_STATIC, for their start-up
# time), which lintian would report; the override says so.
if(CONSOLE_IO_STATIC)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/console-numbers.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME console-numbers
        COMPONENT programs EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# A cross build's packages are for the target's architecture, which Debian
# names from the compiler's (arm64 for aarch64-linux-gnu), not for the
# machine that builds them.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    find_program(CONSOLE_IO_DPKG_ARCHITECTURE dpkg-architecture)
    if(CONSOLE_IO_DPKG_ARCHITECTURE)
        execute_process(COMMAND ${CONSOLE_IO_DPKG_ARCHITECTURE}
                -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
            OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree; the packages carry the
# programs and the library only.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME console-numbers)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libconsole-io-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Both are built from the one source tree, whose changelog both carry.
set(CPACK_DEBIAN_PACKAGE_SOURCE console-numbers)
# cpack has no setting for Built-Using; its fields are written one a line
# in the order of their names, so the field follows Source's value on a
# line of its own.
if(console_io_built_using)
    set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SOURCE
        "console-numbers\nBuilt-Using: ${console_io_built_using}")
endif()
# cpack writes each package's members with the modes its own files got
# from the umask; they are set afterwards as dpkg-deb sets them.
if(Python3_Interpreter_FOUND)
    set(CPACK_CONSOLE_IO_PYTHON ${Python3_EXECUTABLE})
    set(CPACK_CONSOLE_IO_MEMBER_MODES ${PROJECT_SOURCE_DIR}/tools/deb_member_modes.py)
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_member_modes.cmake)
endif()

# Statically linked programs need nothing installed beside them. Linked
# dynamically, they need the C and C++ run-time libraries, which
# dpkg-shlibdeps finds with their versions when it is there. The library's
# package holds no program and depends on nothing.
if(CONSOLE_IO_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
    find_program(CONSOLE_IO_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(CONSOLE_IO_DPKG_SHLIBDEPS)
        set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
    else()
        set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
    endif()
endif()

include(CPack)
console_io_no_source_package()
