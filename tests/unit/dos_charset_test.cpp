// SPDX-License-Identifier: MIT
// The shorter charset rules that MERIVAST.COM links: a byte a character, and
// a terminal kept from the C0 controls alone.
// Built for the host: every byte from 00h to FFh, only those below 20h
// stopping the text.
#include "path/charset.h"

#include <string>

#include <gtest/gtest.h>

namespace merivast {
namespace {

TEST(DosTerminalSafeBytes, StopsAtC0ControlsOnly)
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::string text = std::string("ab") + static_cast<char>(byte) + "c";
        const std::size_t expected = byte < 0x20 ? 2 : 4;
        EXPECT_EQ(terminal_safe_bytes(text, Charset::single_byte), expected) << "byte " << byte;
        // Whatever stops the run counts as one character.
        EXPECT_EQ(fitting_bytes(text.substr(2), 1, Charset::single_byte), 1U) << "byte " << byte;
    }
    EXPECT_EQ(terminal_safe_bytes("", Charset::single_byte), 0U);
}

} // namespace
} // namespace merivast
