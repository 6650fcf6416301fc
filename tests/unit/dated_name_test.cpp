// SPDX-License-Identifier: MIT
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

TEST_P(NamePrefix, NeverEndsInsideAUtf8Character)
{
    const PrefixCase& c = GetParam();
    EXPECT_EQ(dated(c.path, march_15_1987, Charset::utf8), c.utf8);
    EXPECT_EQ(dated(c.path, march_15_1987, Charset::single_byte), c.single_byte);
}

INSTANTIATE_TEST_SUITE_P(Table, NamePrefix, testing::Values(
    PrefixCase{"Café.txt", "Caf0315.87", "Caf\xC3" "0315.87"},
    PrefixCase{"Ca\xC3\xA9.txt", "Ca\xC3\xA9" "0315.87", "Ca\xC3\xA9" "0315.87"},
    PrefixCase{"日本語.txt", "日0315.87", "日\xE6" "0315.87"},
    PrefixCase{"a\xF0\x9F\x98\x80.txt", "a0315.87", "a\xF0\x9F\x98" "0315.87"},
    PrefixCase{"\xF0\x9F\x98\x80z.txt", "\xF0\x9F\x98\x80" "0315.87", "\xF0\x9F\x98\x80" "0315.87"},
    // Bytes that are not well-formed UTF-8 count one each.
    PrefixCase{"abc\xC3(.txt", "abc\xC3" "0315.87", "abc\xC3" "0315.87"},
    PrefixCase{"ab\xE0\x80\x80.txt", "ab\xE0\x80" "0315.87", "ab\xE0\x80" "0315.87"},
    PrefixCase{"ab\xED\xA0\x80.txt", "ab\xED\xA0" "0315.87", "ab\xED\xA0" "0315.87"},
    PrefixCase{"a\xF4\x90\x80\x80.txt", "a\xF4\x90\x80" "0315.87", "a\xF4\x90\x80" "0315.87"},
    PrefixCase{"abc\xC0\xAF.txt", "abc\xC0" "0315.87", "abc\xC0" "0315.87"},
    PrefixCase{"abc\x80\x80.txt", "abc\x80" "0315.87", "abc\x80" "0315.87"},
    // The cuts before the prefix keep characters whole too: the 80-byte
    // window (a '\\' is a name character on Linux, so 日 starts the name)...
    PrefixCase{"d/" + std::string(75, 'x') + "\\日本.txt",
               "d/" + std::string(63, 'x') + "\\0315.87",
               "d/" + std::string(63, 'x') + "\\\xE6\x97" "0315.87"},
    PrefixCase{std::string(77, 'D') + "/a" + "\xC3\xA9", std::string(65, 'D') + "\\a0315.87",
               std::string(65, 'D') + "\\a\xC3" "0315.87"},
    PrefixCase{std::string(76, 'D') + "/" + "\xF0\x9F\x98\x80", std::string(65, 'D') + "\\0315.87",
               std::string(65, 'D') + "\\\xF0\x9F\x98" "0315.87"},
    PrefixCase{std::string(76, 'D') + "/" + "\xC3\xA9\xC3\xA9", std::string(65, 'D') + "\\\xC3\xA9" "0315.87",
               std::string(65, 'D') + "\\\xC3\xA9\xC3" "0315.87"},
    // ...and the 65-byte directory.
    PrefixCase{"/" + std::string(63, 'D') + "é/N.E", "/" + std::string(63, 'D') + "\\N0315.87",
               "/" + std::string(63, 'D') + "\xC3\\N0315.87"},
    PrefixCase{"/" + std::string(63, 'D') + "日/N.E", "/" + std::string(63, 'D') + "\\N0315.87",
               "/" + std::string(63, 'D') + "\xE6\\N0315.87"},
    PrefixCase{"/" + std::string(62, 'D') + "\xF0\x9F\x98\x80/N.E", "/" + std::string(62, 'D') + "\\N0315.87",
               "/" + std::string(62, 'D') + "\xF0\x9F\\N0315.87"}));

} // namespace
} // namespace merivast
