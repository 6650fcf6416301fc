// SPDX-License-Identifier: MIT
// Splitting a path into drive, directory, name and extension, and joining
// them: every bound counted in characters, with 2-, 3- and 4-byte characters
// and bytes that are not UTF-8, against the same text read a byte a
// character; the '.' handling; the longest fields joined whole; a join
// undoing any split that cut nothing.
#include "path/path_parts.h"

#include <string>
#include <utility>
#include <vector>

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

// Every bound counts characters where names are UTF-8, and bytes where a
// byte is a character: the same text is cut at each bound either way.
struct CutCase {
    std::string what, path;
    Fields utf8, single_byte;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.what; }

class SplitCut : public testing::TestWithParam<CutCase> {};

TEST_P(SplitCut, CountsCharactersOfUtf8Names)
{
    const CutCase& c = GetParam();
    expect_fields(split_path(c.path, Charset::utf8), c.utf8);
    expect_fields(split_path(c.path, Charset::single_byte), c.single_byte);
}

std::string times(const std::string& text, std::size_t count)
{
    std::string result;
    for (std::size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// The first count bytes: the cut where a byte is a character.
std::string bytes(const std::string& text, std::size_t count) { return text.substr(0, count); }

// For characters of 2, 3 and 4 bytes, a text of each bound's length in
// characters is kept whole and one more character is dropped.
std::vector<CutCase> cut_cases()
{
    std::vector<CutCase> cases;
    const std::pair<std::string, std::string> kinds[] = {
        {"2 bytes", "\xC3\xA9"}, {"3 bytes", "\xE6\x97\xA5"}, {"4 bytes", "\xF0\x9F\x98\x80"}};
    for (const auto& [kind, c] : kinds) {
        // The window: 80 characters hold the whole extension, 81 drop its
        // last letter. Bytes: the window ends among the characters.
        const Fields in_bytes{"", "", bytes(times(c, 76), 8), ""};
        cases.push_back({"window of 80, " + kind, times(c, 76) + ".txt",
                         {"", "", times(c, 8), ".txt"}, in_bytes});
        cases.push_back({"window of 80, one more, " + kind, times(c, 77) + ".txt",
                         {"", "", times(c, 8), ".tx"}, in_bytes});
        cases.push_back({"window of 80 with the drive, " + kind, "C:" + times(c, 75) + ".txt",
                         {"C:", "", times(c, 8), ".tx"}, {"C:", "", bytes(times(c, 75), 8), ""}});
        cases.push_back({"window of 80 after spaces, " + kind, "   " + times(c, 76) + ".txt",
                         {"", "", times(c, 8), ".txt"}, in_bytes});
        // The directory: 65 characters, its separator the 65th; 66 lose it.
        // Bytes: the window ends inside the directory, after its first '/'.
        const Fields dir_in_bytes{"", "/", bytes(times(c, 64), 8), ""};
        cases.push_back({"directory of 65, " + kind, "/" + times(c, 63) + "/N.E",
                         {"", "/" + times(c, 63) + "/", "N", ".E"}, dir_in_bytes});
        cases.push_back({"directory of 65, one more, " + kind, "/" + times(c, 64) + "/N.E",
                         {"", "/" + times(c, 64), "N", ".E"}, dir_in_bytes});
        // The name, 8 characters, and the extension, 4 with its '.'.
        cases.push_back({"name of 8 and extension of 4, " + kind, times(c, 8) + "." + times(c, 3),
                         {"", "", times(c, 8), "." + times(c, 3)},
                         {"", "", bytes(times(c, 8), 8), "." + bytes(times(c, 3), 3)}});
        cases.push_back({"name of 8 and extension of 4, one more, " + kind, times(c, 9) + "." + times(c, 4),
                         {"", "", times(c, 8), "." + times(c, 3)},
                         {"", "", bytes(times(c, 9), 8), "." + bytes(times(c, 4), 3)}});
    }
    // A byte that is not part of a well-formed character counts as one: the
    // start of a 3- or 4-byte character, a lone continuation byte, an overlong
    // form, a surrogate, a form past U+10FFFF; then a 2-byte character.
    for (const std::string bad : {"\xE6\x97", "\xF0\x9F\x98", "\x80", "\xC0\xAF", "\xED\xA0\x80",
                                  "\xF4\x90\x80\x80"}) {
        const std::string name = bad + "\xC3\xA9" + "abcdefgh";
        cases.push_back({"bytes that are no character, " + std::to_string(bad.size()), name + ".x",
                         {"", "", bytes(name, 8 + 1), ".x"}, {"", "", bytes(name, 8), ".x"}});
    }
    // A decomposed character is two: e and U+0301, which is kept whole.
    cases.push_back({"a combining mark", "abcdefe\xCC\x81x.txt",
                     {"", "", "abcdefe\xCC\x81", ".txt"}, {"", "", "abcdefe\xCC", ".txt"}});
    // The drive is one byte and ':', whatever that byte is.
    cases.push_back({"no drive after a 2-byte character", "\xC3\xA9:x.txt",
                     {"", "", "\xC3\xA9:x", ".txt"}, {"", "", "\xC3\xA9:x", ".txt"}});
    cases.push_back({"a drive of a byte that is no character", "\xC3:x.txt",
                     {"\xC3:", "", "x", ".txt"}, {"\xC3:", "", "x", ".txt"}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, SplitCut, testing::ValuesIn(cut_cases()));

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

// Every field has room for its bound in 4-byte characters: 80 characters
// take 308 bytes, and nothing but the directory's separator is lost.
TEST(MergePath, LongestFieldsOfFourByteCharactersJoinWhole)
{
    const std::string e4 = "\xF0\x9F\x98\x80";
    PathParts parts = split_path("C:" + times(e4, 65) + "/" + times(e4, 8) + "." + times(e4, 3), Charset::utf8);
    const std::string path = "C:" + times(e4, 65) + "\\" + times(e4, 8) + "." + times(e4, 3);
    EXPECT_EQ(merge_path(parts).view(), path);
    EXPECT_EQ(path.size(), 308U);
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
