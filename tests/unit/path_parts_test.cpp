// SPDX-License-Identifier: MIT
#include "path/path_parts.h"

#include <string>

#include <gtest/gtest.h>

namespace merivast {
namespace {

struct SplitCase {
    std::string path;
    std::string drive, dir, name, ext;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class SplitPath : public testing::TestWithParam<SplitCase> {};

struct Fields {
    std::string drive, dir, name, ext;
};

void expect_fields(const PathParts& parts, const Fields& f)
{
    EXPECT_EQ(parts.drive.view(), f.drive);
    EXPECT_EQ(parts.dir.view(), f.dir);
    EXPECT_EQ(parts.name.view(), f.name);
    EXPECT_EQ(parts.ext.view(), f.ext);
}

TEST_P(SplitPath, GivesFourComponents)
{
    const SplitCase& c = GetParam();
    // ASCII splits the same either way.
    expect_fields(split_path(c.path, Charset::single_byte), {c.drive, c.dir, c.name, c.ext});
    expect_fields(split_path(c.path, Charset::utf8), {c.drive, c.dir, c.name, c.ext});
}

const std::string d60(60, 'D'), d64(64, 'D'), d70(70, 'D');

INSTANTIATE_TEST_SUITE_P(Table, SplitPath, testing::Values(
    SplitCase{"REPORT.TXT", "", "", "REPORT", ".TXT"},
    SplitCase{"C:\\WORK\\LETTERS.DOC", "C:", "\\WORK\\", "LETTERS", ".DOC"},
    SplitCase{"C:FOO.TXT", "C:", "", "FOO", ".TXT"},
    SplitCase{"C:/DIR/FILE.X", "C:", "/DIR/", "FILE", ".X"},
    SplitCase{"\\DIR\\SUB\\A.B.C", "", "\\DIR\\SUB\\", "A.B", ".C"},
    SplitCase{"..\\FOO", "", "..\\", "FOO", ""},
    SplitCase{"X.Y\\NAME", "", "X.Y\\", "NAME", ""},
    SplitCase{"DIR\\", "", "DIR\\", "", ""},
    SplitCase{"C:", "C:", "", "", ""},
    SplitCase{"A:B:C", "A:", "", "B:C", ""},
    SplitCase{".PROFILE", "", "", "", ".PRO"},
    SplitCase{"LONGFILENAME.HTML", "", "", "LONGFILE", ".HTM"},
    SplitCase{"REPORT.", "", "", "REPORT", "."},
    SplitCase{"*.TXT", "", "", "*", ".TXT"},
    SplitCase{"..", "", "", ".", "."},
    SplitCase{"\\:FOO", "\\:", "", "FOO", ""},
    SplitCase{"AB:C", "", "", "AB:C", ""},
    SplitCase{"", "", "", "", ""},
    SplitCase{"    ", "", "", "", ""},
    SplitCase{"a/b\\c.d", "", "a/b\\", "c", ".d"},
    // Only spaces are skipped, and before the drive test.
    SplitCase{"   SPACED.TXT", "", "", "SPACED", ".TXT"},
    SplitCase{"\tTAB.TXT", "", "", "\tTAB", ".TXT"},
    SplitCase{" C:X", "C:", "", "X", ""},
    // Only the first 80 characters count.
    SplitCase{std::string(90, 'A') + ".TXT", "", "", "AAAAAAAA", ""},
    SplitCase{"C:\\" + d70 + "\\NAME.EXT", "C:", "\\" + d64, "NAME", ".E"},
    SplitCase{"C:\\" + d60 + "\\" + std::string(30, 'E') + "\\F.X", "C:", "\\" + d60 + "\\",
              "EEEEEEEE", ""},
    SplitCase{std::string(3, ' ') + std::string(80, 'B') + ".TXT", "", "", "BBBBBBBB", ""}));

// Each cut with a character straddling it: UTF-8 leaves the character out
// whole, a byte per character cuts exactly at the bound.
struct CutCase {
    std::string what, path;
    Fields utf8, single_byte;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.what; }

class SplitCut : public testing::TestWithParam<CutCase> {};

TEST_P(SplitCut, NeverEndsInsideAUtf8Character)
{
    const CutCase& c = GetParam();
    expect_fields(split_path(c.path, Charset::utf8), c.utf8);
    expect_fields(split_path(c.path, Charset::single_byte), c.single_byte);
}

// 2-, 3- and 4-byte characters, and the first two bytes of a 3-byte one,
// which are no character and count one byte each.
const std::string e2 = "\xC3\xA9", e3 = "\xE6\x97\xA5", e4 = "\xF0\x9F\x98\x80", bad = "\xE6\x97";
const std::string d71(71, 'D'), d65(65, 'D'), d63(63, 'D'), d62(62, 'D'), d61(61, 'D');
const std::string x75(75, 'x'), x63(63, 'x');

INSTANTIATE_TEST_SUITE_P(Table, SplitCut, testing::Values(
    // The window: 72 bytes of directory, then a name that reaches byte 80.
    CutCase{"window, 2 bytes", d71 + "/NNNNNNN" + e2,
            {"", d65, "NNNNNNN", ""}, {"", d65, "NNNNNNN\xC3", ""}},
    CutCase{"window, 3 bytes", d71 + "/NNNNNN" + e3,
            {"", d65, "NNNNNN", ""}, {"", d65, "NNNNNN\xE6\x97", ""}},
    CutCase{"window, 4 bytes", d71 + "/NNNNN" + e4,
            {"", d65, "NNNNN", ""}, {"", d65, "NNNNN\xF0\x9F\x98", ""}},
    CutCase{"window, after spaces", "   " + d71 + "/NNNNNN" + e3,
            {"", d65, "NNNNNN", ""}, {"", d65, "NNNNNN\xE6\x97", ""}},
    CutCase{"window, backslash in a name", "d/" + x75 + "\\" + e3 + "\xE6\x9C\xAC.txt",
            {"", "d/" + x63, "", ""}, {"", "d/" + x63, "\xE6\x97", ""}},
    // The directory: 65 bytes after the drive.
    CutCase{"directory, 2 bytes", "C:\\" + d63 + e2 + "\\N.E",
            {"C:", "\\" + d63, "N", ".E"},
            {"C:", "\\" + d63 + "\xC3", "N", ".E"}},
    CutCase{"directory, 3 bytes", "/" + d63 + e3 + "/N.E",
            {"", "/" + d63, "N", ".E"},
            {"", "/" + d63 + "\xE6", "N", ".E"}},
    CutCase{"directory, 4 bytes", "/" + d62 + e4 + "/N.E",
            {"", "/" + d62, "N", ".E"},
            {"", "/" + d62 + "\xF0\x9F", "N", ".E"}},
    CutCase{"directory, a character that just fits", "/" + d61 + e3 + "/N.E",
            {"", "/" + d61 + e3, "N", ".E"}, {"", "/" + d61 + e3, "N", ".E"}},
    // The name: 8 bytes.
    CutCase{"name, 2 bytes", "1234567" + e2 + ".txt",
            {"", "", "1234567", ".txt"}, {"", "", "1234567\xC3", ".txt"}},
    CutCase{"name, 3 bytes", "123456" + e3 + e3 + ".txt",
            {"", "", "123456", ".txt"}, {"", "", "123456\xE6\x97", ".txt"}},
    CutCase{"name, 4 bytes", "12345" + e4 + ".txt",
            {"", "", "12345", ".txt"}, {"", "", "12345\xF0\x9F\x98", ".txt"}},
    CutCase{"name, a character that just fits", "12345" + e3 + "X.txt",
            {"", "", "12345" + e3, ".txt"}, {"", "", "12345" + e3, ".txt"}},
    CutCase{"name, bytes that are no character", "123456" + bad + "X",
            {"", "", "123456" + bad, ""}, {"", "", "123456" + bad, ""}},
    // The extension: 4 bytes with its '.'.
    CutCase{"extension, 2 bytes", "N.ab" + e2,
            {"", "", "N", ".ab"}, {"", "", "N", ".ab\xC3"}},
    CutCase{"extension, 3 bytes", "N.a" + e3,
            {"", "", "N", ".a"}, {"", "", "N", ".a\xE6\x97"}},
    CutCase{"extension, 4 bytes", "N." + e4,
            {"", "", "N", "."}, {"", "", "N", ".\xF0\x9F\x98"}},
    CutCase{"extension, a character that just fits", "N." + e3 + "x",
            {"", "", "N", "." + e3}, {"", "", "N", "." + e3}},
    CutCase{"extension, bytes that are no character", "N.a" + bad + "x",
            {"", "", "N", ".a" + bad}, {"", "", "N", ".a" + bad}}));

TEST(SplitPath, EightyCharacterWindowCountsAfterTheSpaces)
{
    // 76 characters of path after 10 spaces: nothing is cut.
    std::string path = std::string(10, ' ') + std::string(72, 'N') + ".EXT";
    EXPECT_EQ(split_path(path, Charset::utf8).ext.view(), ".EXT");
    EXPECT_EQ(split_path(path + "X", Charset::utf8).ext.view(), ".EXT"); // 81st byte dropped
}

struct MergeCase {
    std::string drive, dir, name, ext;
    std::string path;
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class MergePath : public testing::TestWithParam<MergeCase> {};

TEST_P(MergePath, JoinsComponents)
{
    const MergeCase& c = GetParam();
    PathParts parts;
    parts.drive.append(c.drive);
    parts.dir.append(c.dir);
    parts.name.append(c.name);
    parts.ext.append(c.ext);
    EXPECT_EQ(merge_path(parts).view(), c.path);
}

INSTANTIATE_TEST_SUITE_P(Table, MergePath, testing::Values(
    MergeCase{"C:", "\\WORK\\", "LETT0315", ".87", "C:\\WORK\\LETT0315.87"},
    MergeCase{"", "", "REPO0315", ".87", "REPO0315.87"},
    MergeCase{"C:", "\\WORK", "X", ".87", "C:\\WORK\\X.87"},
    MergeCase{"", "/A/B/", "N", ".1", "/A/B/N.1"},
    MergeCase{"C", "", "X", "", "C:X"},
    MergeCase{"\\:", "", "FOO", "", "\\:FOO"},
    MergeCase{"", "", "", "", ""}));

TEST(MergePath, LongestComponentsJoinToEightyCharacters)
{
    PathParts parts = split_path("C:\\" + d70 + "\\NAME.EXT", Charset::utf8);
    parts.name = {};
    parts.name.append("NAMENAME");
    parts.ext = {};
    parts.ext.append(".EXT");
    PathText path = merge_path(parts);
    EXPECT_EQ(path.size(), 80U);
    EXPECT_EQ(path.view(), "C:\\" + d64 + "\\NAMENAME.EXT");
}

TEST(MergePath, UndoesSplitForPathsWithinBounds)
{
    for (const char* path : {"C:\\WORK\\LETTERS.DOC", "a/b/c.d", "DIR\\", "C:", "A:B:C", "..",
                             "REPORT.", "x.y/z", ".PRO"}) {
        EXPECT_EQ(merge_path(split_path(path, Charset::single_byte)).view(), path);
        EXPECT_EQ(merge_path(split_path(path, Charset::utf8)).view(), path);
    }
}

} // namespace
} // namespace merivast
