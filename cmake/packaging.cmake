# The Debian package of the three programs and their manual pages. `cpack`
# in the build directory, or the `package` target, builds it from what
# `cmake --install` puts in place, so the programs must be built first.
# The version is the project's own, set once in project().

# The change log and the read-me travel with the package, where Debian keeps
# a package's documents.
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION share/doc/console-numbers)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME console-numbers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "console-numbers maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian shows the description as it is, so its lines are kept short.
set(CPACK_PACKAGE_DESCRIPTION [[
partlist prints every partition of a number into a given number of
parts, one line each. midval prints the middle value of a list of real
numbers in the order entered, and lowval the smallest of a series of real
numbers ended by a zero; both then wait for a key, whose code is their
exit status. All three read their numbers from standard input and print
them by the same rules, described in their manual pages.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree; the package carries the
# programs only.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Statically linked programs need nothing installed beside them. Linked
# dynamically, they need the C and C++ run-time libraries, which
# dpkg-shlibdeps finds with their versions when it is there.
if(CONSOLE_IO_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
    find_program(CONSOLE_IO_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(CONSOLE_IO_DPKG_SHLIBDEPS)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    else()
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
    endif()
endif()

include(CPack)
