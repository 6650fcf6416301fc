// SPDX-License-Identifier: MIT
// How much of a text a terminal may be sent as it is, at each edge of the
// classes of characters it would act on.
// The edges: U+0000, U+001F, U+0020, U+007E, DEL, U+0080, U+009F, U+00A0,
// U+202E, U+10FFFF, the overlong C0 80 and E0 80 80, the surrogate ED A0 80,
// F4 90 80 80, cut sequences, lone continuation bytes and FF, for UTF-8, a
// byte a character and ASCII (and for ASCII every byte from 00h to FFh).
// Which locale names are UTF-8: the codeset UTF-8 or utf8, in any case,
// between the first '.' and any '@', against names that are not.
#include "path/charset.h"

#include <string>

#include <gtest/gtest.h>

namespace merivast {
namespace {

struct SafeCase {
    std::string text;
    std::size_t utf8_kept;   // with UTF-8 names
    std::size_t single_kept; // with a byte a character (DOS code pages)
    std::size_t ascii_kept;  // on a terminal whose locale names no UTF-8
};

TEST(TerminalSafeBytes, EndsBeforeTheFirstCharacterATerminalWouldActOn)
{
    using namespace std::string_literals;
    const SafeCase cases[] = {
        {"", 0, 0, 0},
        {"REPORT.TXT", 10, 10, 10},
        {"\0x"s, 0, 0, 0},               // U+0000
        {"ab\x1f", 2, 2, 2},             // U+001F, the last C0 control
        {" ~", 2, 2, 2},                 // U+0020 and U+007E, printable
        {"a\x7f", 1, 2, 1},              // DEL: a glyph in a DOS code page
        {"a\xc2\x80", 1, 3, 1},          // U+0080, the first C1 control
        {"a\xc2\x9f", 1, 3, 1},          // U+009F, the last
        {"\xc2\xa0\xc3\xa9", 4, 4, 0},   // U+00A0 and U+00E9, printable
        {"\xe2\x80\xae.txt", 7, 7, 0},   // U+202E is a format character, not a control
        {"\xf4\x8f\xbf\xbf", 4, 4, 0},   // U+10FFFF, the last code point
        {"a\xc0\x80", 1, 3, 1},          // overlong U+0000
        {"a\xe0\x80\x80", 1, 4, 1},      // overlong, three bytes
        {"a\xed\xa0\x80", 1, 4, 1},      // the surrogate U+D800
        {"a\xf4\x90\x80\x80", 1, 5, 1},  // past U+10FFFF
        {"a\xe2\x82", 1, 3, 1},          // a character cut short
        {"a\xf0\x9f\x98", 1, 4, 1},
        {"a\x80z", 1, 3, 1},             // a lone continuation byte
        {"a\xbf", 1, 2, 1},
        {"a\xff", 1, 2, 1},              // never in UTF-8
        {"\xf0\x9f\x98\x80\x1b[2J", 4, 4, 0},
        // U+00DB, U+00DD and U+00DC end in 9B, 9D and 9C: CSI, OSC and ST to
        // an 8-bit terminal.
        {"x\xc3\x9b" "2J", 5, 5, 1},
        {"x\xc3\x9d" "0;t\xc3\x9c", 8, 8, 1},
        {"~\x9b", 1, 2, 1},
    };
    for (const SafeCase& c : cases) {
        EXPECT_EQ(terminal_safe_bytes(c.text, Charset::utf8), c.utf8_kept) << testing::PrintToString(c.text);
        EXPECT_EQ(terminal_safe_bytes(c.text, Charset::single_byte), c.single_kept)
            << testing::PrintToString(c.text);
        EXPECT_EQ(terminal_safe_bytes(c.text, Charset::ascii), c.ascii_kept) << testing::PrintToString(c.text);
    }
}

// In ASCII every byte but 20h to 7Eh ends the run, alone.
TEST(TerminalSafeBytes, AsciiKeepsThePrintableAsciiBytesAlone)
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::string text{static_cast<char>(byte), 'x'};
        const std::size_t expected = byte >= 0x20 && byte <= 0x7E ? 2 : 0;
        EXPECT_EQ(terminal_safe_bytes(text, Charset::ascii), expected) << "byte " << byte;
        EXPECT_EQ(fitting_bytes(text, 1, Charset::ascii), 1U) << "byte " << byte;
    }
}

// A locale names UTF-8 by its codeset alone, "UTF-8" or "utf8" in any case,
// between the first '.' and any '@'; every other locale is ASCII.
TEST(LocaleCharset, OnlyAUtf8CodesetIsUtf8)
{
    const char* const utf8[] = {
        "C.UTF-8", "C.utf-8", "en_US.utf8", "en_US.UTF-8@euro", "en_US.UTF8", "de_DE.Utf-8",
        "C.uTf8", ".utf8", "en_US.UTF-8@", "sr_RS.UTF-8@latin@x",
    };
    const char* const ascii[] = {
        "", "C", "POSIX", "en_US", "en_US.ISO-8859-1", "de_DE@euro", "de_DE.ISO-8859-15@euro",
        "UTF-8", "utf8", "en_US.", ".", "en_US.UTF-16", "en_US.UTF-8x", "en_US.xUTF-8", "en_US.UTF-8 ",
        " en_US.UTF-8x", "en_US.UTF_8", "en_US.UTF 8", "en_US@euro.UTF-8", "en.US.UTF-8", "ja_JP.eucJP",
        "en_US.utf-9", "en_US.utf", "en_US.UTF-8\xc2\xa0",
    };
    for (const char* locale : utf8)
        EXPECT_EQ(locale_charset(locale), Charset::utf8) << locale;
    for (const char* locale : ascii)
        EXPECT_EQ(locale_charset(locale), Charset::ascii) << locale;
}

} // namespace
} // namespace merivast
