// SPDX-License-Identifier: MIT
// Names on DOS are a byte a character (the host's charset is single_byte),
// so a cut may end after any byte: the UTF-8 rules are left out of the link.
#include "path/charset.h"

namespace merivast {

std::size_t fitting_bytes(std::string_view text, std::size_t count, Charset /*names*/)
{
    return text.size() < count ? text.size() : count;
}

} // namespace merivast
