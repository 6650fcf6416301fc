// SPDX-License-Identifier: MIT
// How much of a text a terminal may be sent as it is, at each edge of the
// classes of characters it would act on.
#include "path/charset.h"

#include <string>

#include <gtest/gtest.h>

namespace merivast {
namespace {

struct SafeCase {
    std::string text;
    std::size_t utf8_kept;   // with UTF-8 names
    std::size_t single_kept; // with a byte a character (DOS code pages)
};

TEST(TerminalSafeBytes, EndsBeforeTheFirstCharacterATerminalWouldActOn)
{
    using namespace std::string_literals;
    const SafeCase cases[] = {
        {"", 0, 0},
        {"REPORT.TXT", 10, 10},
        {"\0x"s, 0, 0},               // U+0000
        {"ab\x1f", 2, 2},             // U+001F, the last C0 control
        {" ~", 2, 2},                 // U+0020 and U+007E, printable
        {"a\x7f", 1, 2},              // DEL: a glyph in a DOS code page
        {"a\xc2\x80", 1, 3},          // U+0080, the first C1 control
        {"a\xc2\x9f", 1, 3},          // U+009F, the last
        {"\xc2\xa0\xc3\xa9", 4, 4},   // U+00A0 and U+00E9, printable
        {"\xe2\x80\xae.txt", 7, 7},   // U+202E is a format character, not a control
        {"\xf4\x8f\xbf\xbf", 4, 4},   // U+10FFFF, the last code point
        {"a\xc0\x80", 1, 3},          // overlong U+0000
        {"a\xe0\x80\x80", 1, 4},      // overlong, three bytes
        {"a\xed\xa0\x80", 1, 4},      // the surrogate U+D800
        {"a\xf4\x90\x80\x80", 1, 5},  // past U+10FFFF
        {"a\xe2\x82", 1, 3},          // a character cut short
        {"a\xf0\x9f\x98", 1, 4},
        {"a\x80z", 1, 3},             // a lone continuation byte
        {"a\xbf", 1, 2},
        {"a\xff", 1, 2},              // never in UTF-8
        {"\xf0\x9f\x98\x80\x1b[2J", 4, 4},
    };
    for (const SafeCase& c : cases) {
        EXPECT_EQ(terminal_safe_bytes(c.text, Charset::utf8), c.utf8_kept) << testing::PrintToString(c.text);
        EXPECT_EQ(terminal_safe_bytes(c.text, Charset::single_byte), c.single_kept)
            << testing::PrintToString(c.text);
    }
}

} // namespace
} // namespace merivast
