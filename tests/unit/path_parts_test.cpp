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

TEST_P(SplitPath, GivesFourComponents)
{
    const SplitCase& c = GetParam();
    PathParts parts = split_path(c.path);
    EXPECT_EQ(parts.drive.view(), c.drive);
    EXPECT_EQ(parts.dir.view(), c.dir);
    EXPECT_EQ(parts.name.view(), c.name);
    EXPECT_EQ(parts.ext.view(), c.ext);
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

TEST(SplitPath, EightyCharacterWindowCountsAfterTheSpaces)
{
    // 76 characters of path after 10 spaces: nothing is cut.
    std::string path = std::string(10, ' ') + std::string(72, 'N') + ".EXT";
    EXPECT_EQ(split_path(path).ext.view(), ".EXT");
    EXPECT_EQ(split_path(path + "X").ext.view(), ".EXT"); // 81st character dropped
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
    PathParts parts = split_path("C:\\" + d70 + "\\NAME.EXT");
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
        EXPECT_EQ(merge_path(split_path(path)).view(), path);
    }
}

} // namespace
} // namespace merivast
