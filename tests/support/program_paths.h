// SPDX-License-Identifier: MIT
// The three built programs, for the test suites that run all of them. The
// build names them in PARTLIST_PATH, MIDVAL_PATH and LOWVAL_PATH.
#pragma once

#include <string>

#if !defined(PARTLIST_PATH) || !defined(MIDVAL_PATH) || !defined(LOWVAL_PATH)
#error "PARTLIST_PATH, MIDVAL_PATH and LOWVAL_PATH must name the binaries under test"
#endif

namespace console_io::testing {

inline const std::string partlist = PARTLIST_PATH;
inline const std::string midval = MIDVAL_PATH;
inline const std::string lowval = LOWVAL_PATH;

} // namespace console_io::testing
