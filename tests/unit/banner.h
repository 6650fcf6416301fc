// SPDX-License-Identifier: MIT
// The banner as the program must write it, spelled out here alone for the
// C++ tests (tests/e2e/banner.sh has it for the shell ones), apart from the
// version the build gives it.
#ifndef MERIVAST_TESTS_BANNER_H
#define MERIVAST_TESTS_BANNER_H

#include <string>

namespace merivast::test {

inline const std::string banner = "\nMERIVAST -- Version 1.1\n";

}  // namespace merivast::test

#endif
