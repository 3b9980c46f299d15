// SPDX-License-Identifier: MIT
// A file in the temporary directory for a program's standard input or
// output when it runs at a terminal, removed again at the end of the test.
#pragma once

#include <chrono>
#include <string>

namespace console_io::testing {

class scratch_file {
public:
    explicit scratch_file(const std::string& contents = "");
    ~scratch_file();
    scratch_file(const scratch_file&) = delete;
    scratch_file& operator=(const scratch_file&) = delete;

    const std::string& path() const { return path_; }
    std::string contents() const;

    // The contents once they equal `expected`, or whatever they are when
    // `patience` runs out: a program writes the file while the test waits.
    std::string await(const std::string& expected, std::chrono::milliseconds patience) const;

private:
    std::string path_;
};

} // namespace console_io::testing
