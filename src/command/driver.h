// SPDX-License-Identifier: MIT
#ifndef MERIVAST_COMMAND_DRIVER_H
#define MERIVAST_COMMAND_DRIVER_H

namespace merivast {

// The whole run: banner, then the usage screen or the dated rename of
// argv[1] with its result line. Returns the exit status, 0 or 1.
int run(int argc, const char* const* argv);

} // namespace merivast

#endif
