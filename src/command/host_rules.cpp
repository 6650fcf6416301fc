// SPDX-License-Identifier: MIT
#include "command/host_rules.h"

#include <cstddef>

namespace merivast {

std::string_view host_directory(std::string_view path, PathStyle style)
{
    std::size_t separator = style == PathStyle::posix ? path.rfind('/') : path.find_last_of("\\/");
    if (separator != std::string_view::npos)
        return {path.data(), separator + 1};
    if (style == PathStyle::dos && path.size() >= 2 && path[1] == ':')
        return {path.data(), 2};
    return {};
}

} // namespace merivast
