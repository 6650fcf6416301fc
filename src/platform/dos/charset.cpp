// SPDX-License-Identifier: MIT
// Names on DOS are a byte a character (the host's charset is single_byte),
// so a cut may end after any byte, and a terminal is kept from the C0
// controls alone: the UTF-8 rules are left out of the link.
#include "path/charset.h"

namespace merivast {

std::size_t fitting_bytes(std::string_view text, std::size_t count, Charset /*names*/)
{
    return text.size() < count ? text.size() : count;
}

std::size_t terminal_safe_bytes(std::string_view text, Charset /*names*/)
{
    std::size_t kept = 0;
    while (kept < text.size() && static_cast<unsigned char>(text[kept]) >= 0x20)
        ++kept;
    return kept;
}

} // namespace merivast
