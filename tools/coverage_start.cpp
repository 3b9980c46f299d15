// SPDX-License-Identifier: MIT
// Linked into every program and test of the coverage build (see
// coverage.sh), uninstrumented itself. The profile runtime keeps its file
// open for the whole run, and a process started with standard input,
// output or error closed would hand it that descriptor: the program would
// then read the profile as its input, or write its output into the profile,
// and a test of closed descriptors would see neither closed. So the file is
// opened here, before any other static initialiser, with each standard
// descriptor that the process lacks held by a placeholder, which is closed
// again at once; the runtime's own start later finds the file open and
// leaves it.
#include <fcntl.h>
#include <unistd.h>

extern "C" void __llvm_profile_initialize_file(void);

namespace {

__attribute__((constructor(101))) void open_profile_above_the_standard_descriptors() {
    bool held[3] = {};
    for (int fd = 0; fd < 3; ++fd) {
        // The lowest free descriptor is this one when it is closed.
        if (::fcntl(fd, F_GETFD) < 0) held[fd] = ::open("/dev/null", O_RDONLY) == fd;
    }
    __llvm_profile_initialize_file();
    for (int fd = 0; fd < 3; ++fd) {
        if (held[fd]) ::close(fd);
    }
}

} // namespace
