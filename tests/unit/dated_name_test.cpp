// SPDX-License-Identifier: MIT
// The dated name: the years 1900 to 2900 and the ends of a 16-bit year, the
// four-character prefix, the drive and directory kept and the extension
// dropped.
#include "command/dated_name.h"

#include <string>

#include <gtest/gtest.h>

namespace merivast {
namespace {

CalendarDate on(int year, int month, int day)
{
    return {static_cast<std::int16_t>(year), static_cast<std::uint8_t>(day),
            static_cast<std::uint8_t>(month)};
}

const CalendarDate march_15_1987 = on(1987, 3, 15);

std::string dated(const std::string& path, CalendarDate date, Charset names)
{
    return std::string(merge_path(make_dated_name(split_path(path, names), date, names)).view());
}

struct DatedCase {
    std::string path;
    CalendarDate date;
    std::string expected;
};

void PrintTo(const DatedCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class MakeDatedName : public testing::TestWithParam<DatedCase> {};

TEST_P(MakeDatedName, FormsTheDatedPath)
{
    const DatedCase& c = GetParam();
    EXPECT_EQ(dated(c.path, c.date, Charset::single_byte), c.expected);
    EXPECT_EQ(dated(c.path, c.date, Charset::utf8), c.expected); // ASCII is the same either way
}

INSTANTIATE_TEST_SUITE_P(Table, MakeDatedName, testing::Values(
    DatedCase{"REPORT.TXT", march_15_1987, "REPO0315.87"},
    DatedCase{"AB.C", march_15_1987, "AB0315.87"},
    DatedCase{"DIR\\", march_15_1987, "DIR\\0315.87"},
    DatedCase{".PROFILE", march_15_1987, "0315.87"},
    DatedCase{"\\DIR\\SUB\\A.B.C", march_15_1987, "\\DIR\\SUB\\A.B0315.87"},
    DatedCase{"report.txt", march_15_1987, "repo0315.87"},
    DatedCase{"REPO0315.87", march_15_1987, "REPO0315.87"},
    DatedCase{"C:\\WORK\\LETTERS.DOC", march_15_1987, "C:\\WORK\\LETT0315.87"},
    DatedCase{"C:\\WORK\\LETTERS.DOC", on(1999, 12, 1), "C:\\WORK\\LETT1201.99"},
    DatedCase{"REPORT.TXT", on(2000, 1, 9), "REPO0109.100"},
    DatedCase{"REPORT.TXT", on(2024, 3, 15), "REPO0315.124"},
    DatedCase{"REPORT.TXT", on(1905, 7, 4), "REPO0704.05"},
    DatedCase{"REPORT.TXT", on(1900, 1, 1), "REPO0101.00"},
    DatedCase{"REPORT.TXT", on(2899, 12, 31), "REPO1231.999"},
    // Years outside 1900-2899 still get the whole number.
    DatedCase{"REPORT.TXT", on(2900, 1, 1), "REPO0101.1000"},
    DatedCase{"REPORT.TXT", on(1899, 1, 1), "REPO0101.-1"},
    DatedCase{"REPORT.TXT", on(32767, 1, 1), "REPO0101.30867"},
    DatedCase{"REPORT.TXT", on(-32768, 1, 1), "REPO0101.-34668"},
    DatedCase{"C:", march_15_1987, "C:0315.87"},
    DatedCase{"", march_15_1987, "0315.87"}));

TEST(MakeDatedName, KeepsDriveAndDirectoryAndDropsTheExtension)
{
    for (Charset names : {Charset::single_byte, Charset::utf8}) {
        PathParts old_parts = split_path("C:\\WORK\\LETTERS.DOC", names);
        PathParts parts = make_dated_name(old_parts, march_15_1987, names);
        EXPECT_EQ(parts.drive.view(), "C:");
        EXPECT_EQ(parts.dir.view(), "\\WORK\\");
        EXPECT_EQ(parts.name.view(), "LETT0315");
        EXPECT_EQ(parts.ext.view(), ".87");
    }
}

struct PrefixCase {
    std::string path;
    std::string utf8;        // with UTF-8 names
    std::string single_byte; // a byte per character
};

void PrintTo(const PrefixCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class NamePrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(NamePrefix, IsFourCharacters)
{
    const PrefixCase& c = GetParam();
    EXPECT_EQ(dated(c.path, march_15_1987, Charset::utf8), c.utf8);
    EXPECT_EQ(dated(c.path, march_15_1987, Charset::single_byte), c.single_byte);
}

const std::string d62(62, 'D'), d63(63, 'D'), d65(65, 'D'), d76(76, 'D'), d77(77, 'D');
const std::string x63(63, 'x'), x75(75, 'x');

INSTANTIATE_TEST_SUITE_P(Table, NamePrefix, testing::Values(
    // 2-, 3- and 4-byte characters count one each; a byte per character
    // takes four bytes.
    PrefixCase{"Café.txt", "Café0315.87", "Caf\xC3" "0315.87"},
    PrefixCase{"Überweisung.txt", "Über0315.87", "Übe0315.87"},
    PrefixCase{"日本語.txt", "日本語0315.87", "日\xE6" "0315.87"},
    PrefixCase{"日本語本語.txt", "日本語本0315.87", "日\xE6" "0315.87"},
    PrefixCase{"a😀.txt", "a😀0315.87", "a\xF0\x9F\x98" "0315.87"},
    PrefixCase{"😀😁😂🤣🥳.txt", "😀😁😂🤣0315.87", "😀0315.87"},
    // A decomposed é is two characters: e and U+0301.
    PrefixCase{"Cafe\xCC\x81.txt", "Cafe0315.87", "Cafe0315.87"},
    PrefixCase{"Ca\xCC\x81" "fe.txt", "Ca\xCC\x81" "f0315.87", "Ca\xCC\x81" "0315.87"},
    // Bytes that are not well-formed UTF-8 count one each.
    PrefixCase{"abc\xC3(.txt", "abc\xC3" "0315.87", "abc\xC3" "0315.87"},
    PrefixCase{"ab\xE0\x80\x80.txt", "ab\xE0\x80" "0315.87", "ab\xE0\x80" "0315.87"},
    PrefixCase{"ab\xED\xA0\x80.txt", "ab\xED\xA0" "0315.87", "ab\xED\xA0" "0315.87"},
    PrefixCase{"a\xF4\x90\x80\x80.txt", "a\xF4\x90\x80" "0315.87", "a\xF4\x90\x80" "0315.87"},
    PrefixCase{"abc\xC0\xAF.txt", "abc\xC0" "0315.87", "abc\xC0" "0315.87"},
    PrefixCase{"abc\x80\x80.txt", "abc\x80" "0315.87", "abc\x80" "0315.87"},
    PrefixCase{"\xE6\x97" "\xC3\xA9" "ab.txt", "\xE6\x97\xC3\xA9" "a0315.87", "\xE6\x97\xC3\xA9" "0315.87"},
    // The cuts before the prefix count characters too: the 80-character
    // window (a '\\' is a name character on Linux, so 日 starts the name)...
    PrefixCase{"d/" + x75 + "\\日本.txt", "d/" + x63 + "\\日本0315.87",
               "d/" + x63 + "\\\xE6\x97" "0315.87"},
    PrefixCase{d77 + "/a" + "\xC3\xA9", d65 + "\\a\xC3\xA9" "0315.87", d65 + "\\a\xC3" "0315.87"},
    PrefixCase{d76 + "/" + "\xF0\x9F\x98\x80", d65 + "\\\xF0\x9F\x98\x80" "0315.87",
               d65 + "\\\xF0\x9F\x98" "0315.87"},
    PrefixCase{d76 + "/" + "\xC3\xA9\xC3\xA9", d65 + "\\\xC3\xA9\xC3\xA9" "0315.87",
               d65 + "\\\xC3\xA9\xC3" "0315.87"},
    // ...and the 65-character directory.
    PrefixCase{"/" + d63 + "é/N.E", "/" + d63 + "é\\N0315.87", "/" + d63 + "\xC3\\N0315.87"},
    PrefixCase{"/" + d63 + "日/N.E", "/" + d63 + "日\\N0315.87", "/" + d63 + "\xE6\\N0315.87"},
    PrefixCase{"/" + d62 + "\xF0\x9F\x98\x80/N.E", "/" + d62 + "\xF0\x9F\x98\x80/N0315.87",
               "/" + d62 + "\xF0\x9F\\N0315.87"}));

// A month or a day past 99, which no system reports, takes more digits than
// the name's 8 characters hold: the last are dropped.
TEST(MakeDatedName, NameKeepsEightCharactersWhateverTheDate)
{
    EXPECT_EQ(dated("REPORT.TXT", on(1987, 255, 255), Charset::utf8), "REPO2552.87");
    EXPECT_EQ(dated("REPORT.TXT", on(1987, 255, 255), Charset::single_byte), "REPO2552.87");
    EXPECT_EQ(dated("日本語本.txt", on(1987, 100, 200), Charset::utf8), "日本語本1002.87");
    EXPECT_EQ(dated("日本語本.txt", on(1987, 100, 200), Charset::single_byte), "日\xE6" "1002.87");
    EXPECT_EQ(dated("ab.txt", on(1987, 100, 200), Charset::utf8), "ab100200.87");
}

} // namespace
} // namespace merivast
