#ifndef MERIVAST_COMMAND_DRIVER_H
#define MERIVAST_COMMAND_DRIVER_H

#include <string_view>

#include "command/host_rules.h"

namespace merivast {

// The whole run: banner, then the usage screen or the dated rename of
// argv[1] with its result line. Returns the exit status, 0 or 1.
int run(int argc, const char* const* argv);

// The directory part of path as the host itself reads it.
std::string_view host_directory(std::string_view path, PathStyle style);

} // namespace merivast

#endif
