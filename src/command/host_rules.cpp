// SPDX-License-Identifier: MIT
#include "command/host_rules.h"

#include <cstddef>

namespace merivast {

std::string_view host_directory(std::string_view path, PathStyle style)
{
    const bool dos = style == PathStyle::dos;
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] != '/' && !(dos && path[end - 1] == '\\'))
        --end;
    if (end == 0 && dos && path.size() >= 2 && path[1] == ':')
        end = 2;
    return {path.data(), end};
}

} // namespace merivast
