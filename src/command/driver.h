// SPDX-License-Identifier: MIT
#ifndef MERIVAST_COMMAND_DRIVER_H
#define MERIVAST_COMMAND_DRIVER_H

#include <cstddef>

namespace merivast {

// Room for the new path, lent by the entry point and as long as the host's
// paths may be: the core itself keeps no buffer of a platform's size.
struct PathBuffer {
    char* data;
    std::size_t capacity; // in bytes, the terminating NUL included
};

// The whole run: banner, then the usage screen or the dated rename of
// argv[1] with its result line. Returns the exit status, 0 or 1.
int run(int argc, const char* const* argv, PathBuffer new_path);

} // namespace merivast

#endif
