// SPDX-License-Identifier: MIT
#include "support/scratch_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace console_io::testing {

scratch_file::scratch_file(const std::string& contents) {
    // The process id keeps apart the test programs that CTest runs side by
    // side; the count, the files of one test.
    static int count = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("console_io_scratch." + std::to_string(::getpid()) + "." + std::to_string(++count)))
                .string();
    std::ofstream(path_, std::ios::binary) << contents;
}

scratch_file::~scratch_file() { std::filesystem::remove(path_); }

std::string scratch_file::contents() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string scratch_file::await(const std::string& expected,
                                std::chrono::milliseconds patience) const {
    auto deadline = std::chrono::steady_clock::now() + patience;
    std::string now;
    while ((now = contents()) != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return now;
}

} // namespace console_io::testing
