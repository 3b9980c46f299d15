// SPDX-License-Identifier: MIT
// These tests start the programs themselves and watch the processes from the
// outside (their blocking system call, their peak memory, their signals).
// Under an emulator those belong to the emulator, not to the program, so a
// cross build skips them; everything they check is the same code as on the
// host, where they run.
#include <gtest/gtest.h>

namespace {

class native_only final : public ::testing::Environment {
public:
    void SetUp() override {
#if CONSOLE_IO_EMULATED
        GTEST_SKIP() << "the programs run under an emulator here";
#endif
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new native_only);

} // namespace
