// SPDX-License-Identifier: MIT
// The run against in-memory services: what it asks the system for, in what
// order, and what it writes.
// One file named in every way (bare, relative, ./, absolute, long and
// short directories, a drive, Windows's trailing dots and spaces, the
// \\?\ paths) gets one dated name; the own names . and .. are refused on
// every system and the empty one on Windows and DOS before anything is
// asked (a trailing / is handed on for Linux); .. inside a path is kept.
// With standard output a terminal, each control and each byte of no UTF-8
// character is shown as ? in both names, and on an ASCII terminal every
// byte from 80h up, the forged result line of U+00DB (C3 9B) included; the
// dated name is unchanged by it. Whether standard output is a terminal is
// asked once a run, and not for the usage screen.
#include "command/driver.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake/fake_system.h"
#include "unit/banner.h"

namespace merivast {
namespace {

using fake::FakeSystem;

using test::banner;

class Driver : public testing::Test {
protected:
    void SetUp() override { fake::system_state() = FakeSystem{}; }

    // The run with a path buffer of capacity bytes, lent exactly that size
    // so that the sanitizer build sees any write past it.
    int run_with(std::vector<const char*> args, std::size_t capacity = 4096)
    {
        args.insert(args.begin(), "merivast");
        args.push_back(nullptr);
        std::vector<char> new_path(capacity);
        return run(static_cast<int>(args.size()) - 1, args.data(), {new_path.data(), capacity});
    }

    void expect_refused(const std::string& path)
    {
        EXPECT_TRUE(system.probes.empty()) << path;
        EXPECT_TRUE(system.renames.empty()) << path;
        EXPECT_EQ(system.output, banner + path + " not found\n");
    }

    FakeSystem& system = fake::system_state();
};

TEST_F(Driver, UsageScreenAsksNothingOfTheSystem)
{
    EXPECT_EQ(run_with({}), 0);
    EXPECT_EQ(system.output.rfind(banner + "            ", 0), 0U);
    EXPECT_NE(system.output.find("\nUsage: MERIVAST [d:][\\path\\]filename.ext\n"), std::string::npos);
    EXPECT_EQ(system.date_reads, 0);
    EXPECT_TRUE(system.directories.empty());
    EXPECT_TRUE(system.probes.empty());
    EXPECT_TRUE(system.renames.empty());
}

TEST_F(Driver, ProbesTheDatedNameThenRenamesArgumentOneAsReceived)
{
    EXPECT_EQ(run_with({"   SPACED.TXT", "IGNORED.TXT"}), 0);
    EXPECT_EQ(system.date_reads, 1);
    EXPECT_EQ(system.probes, std::vector<std::string>{"SPAC0315.87"});
    ASSERT_EQ(system.renames.size(), 1U);
    EXPECT_EQ(system.renames[0].first, "   SPACED.TXT");
    EXPECT_EQ(system.renames[0].second, "SPAC0315.87");
    EXPECT_EQ(system.output, banner + "   SPACED.TXT renamed to SPAC0315.87\n");
}

TEST_F(Driver, TakenNameIsNeverRenamedOnto)
{
    system.openable = {"C:\\WORK\\LETT0315.87"};
    system.rules = {Charset::single_byte, PathStyle::dos};
    EXPECT_EQ(run_with({"C:\\WORK\\LETTERS.DOC"}), 1);
    EXPECT_TRUE(system.renames.empty());
    EXPECT_EQ(system.output, banner + "Filename C:\\WORK\\LETT0315.87 exists\n");
}

TEST_F(Driver, RefusedRenameIsReportedAsNotFound)
{
    system.rename_succeeds = false;
    EXPECT_EQ(run_with({"MISSING.TXT"}), 1);
    EXPECT_EQ(system.renames.size(), 1U);
    EXPECT_EQ(system.output, banner + "MISSING.TXT not found\n");
}

// The directory is opened once, before the probe, and every name handed on
// is one of it: its text as the host reads it, then the name inside it.
TEST_F(Driver, BothNamesAreLookedUpInTheOneDirectoryOpened)
{
    struct Case {
        PathStyle paths;
        std::string path, dir;
    };
    const Case cases[] = {
        {PathStyle::posix, "REPORT.TXT", ""},
        {PathStyle::posix, "a/b/REPORT.TXT", "a/b/"},
        {PathStyle::posix, "/REPORT.TXT", "/"},
        {PathStyle::posix, "  d/x.txt", "  d/"},
        {PathStyle::posix, "a\\b.txt", ""},
        {PathStyle::dos, "C:\\WORK\\LETTERS.DOC", "C:\\WORK\\"},
        {PathStyle::dos, "C:FOO.TXT", "C:"},
        {PathStyle::dos, "a/b\\c.txt", "a/b\\"},
    };
    for (const Case& c : cases) {
        system = FakeSystem{};
        system.rules.paths = c.paths;
        EXPECT_EQ(run_with({c.path.c_str()}), 0) << c.path;
        EXPECT_EQ(system.directories, std::vector<std::string>{c.dir}) << c.path;
        // The open, the probe, and the rename's two names.
        EXPECT_EQ(system.entry_dirs, std::vector<std::string>(4, c.dir)) << c.path;
    }
}

// A directory that cannot be opened holds neither name: nothing is probed or
// renamed, even where the dated name would be found.
TEST_F(Driver, DirectoryThatCannotBeOpenedIsNotFound)
{
    for (const bool taken : {false, true}) {
        system = FakeSystem{};
        system.directory_opens = false;
        if (taken)
            system.openable = {"d/REPO0315.87"};
        EXPECT_EQ(run_with({"d/REPORT.TXT"}), 1);
        EXPECT_EQ(system.directories, std::vector<std::string>{"d/"});
        expect_refused("d/REPORT.TXT");
    }
}

// The name rules read the file's own name, the text after its directory,
// and the directory's text is kept exactly as given.
TEST_F(Driver, DeepPathsAreRenamedInTheirOwnDirectory)
{
    const std::string deep =
        "home/alice/Documents/projects/2026/quarterly-reports/finance/department-a/";
    const std::string long_dir = std::string(70, 'D') + "/";
    const std::string dos_dir = "C:\\" + std::string(70, 'W') + "\\";
    const std::string very_deep = "/" + std::string(4000, 'p') + "/";
    struct Case {
        PathStyle paths;
        std::string path, expected;
    };
    const Case cases[] = {
        {PathStyle::posix, deep + "REPORT.TXT", deep + "REPO0315.87"},
        {PathStyle::posix, long_dir + "x.txt", long_dir + "x0315.87"},
        {PathStyle::posix, "/" + long_dir + "LETTERS.DOC", "/" + long_dir + "LETT0315.87"},
        {PathStyle::posix, very_deep + "A.B.C", very_deep + "A.B0315.87"},
        // Spaces before a directory are part of it; those of the own name
        // are skipped, wherever it stands.
        {PathStyle::posix, "  d/x.txt", "  d/x0315.87"},
        {PathStyle::posix, "d/  y.txt", "d/y0315.87"},
        {PathStyle::posix, long_dir + "  y.txt", long_dir + "y0315.87"},
        // A '\\' in the own name is a directory to the name rules.
        {PathStyle::posix, long_dir + "a\\b.txt", long_dir + "a\\b0315.87"},
        {PathStyle::dos, dos_dir + "LETTERS.DOC", dos_dir + "LETT0315.87"},
        {PathStyle::dos, "C:" + std::string(70, 'W') + "/x.txt", "C:" + std::string(70, 'W') + "/x0315.87"},
    };
    for (const Case& c : cases) {
        system = FakeSystem{};
        system.rules.paths = c.paths;
        EXPECT_EQ(run_with({c.path.c_str()}), 0) << c.path;
        EXPECT_EQ(system.probes, std::vector<std::string>{c.expected});
        ASSERT_EQ(system.renames.size(), 1U) << c.path;
        EXPECT_EQ(system.renames[0], std::make_pair(c.path, c.expected));
        EXPECT_EQ(system.output, banner + c.path + " renamed to " + c.expected + "\n");
    }
}

// One file gets one dated name, however the path to it is spelled: bare,
// relative, through ".", absolute, through a directory of 70 characters,
// through short directories with the path over 80, with a drive.
TEST_F(Driver, OneFileGetsOneDatedNameHoweverItIsNamed)
{
    const std::string c70(70, 'C');
    const std::string u40(40, 'u');
    struct Name {
        std::string own, dated;
    };
    // The last dot inside the first 80 characters of a long absolute path
    // would be the inner one of "A.B...".
    const Name names[] = {
        {"A.B" + c70 + ".txt", "A.BC0315.87"},
        {"REPORT.TXT", "REPO0315.87"},
        {"  x.txt", "x0315.87"},
        {"Café.txt", "Café0315.87"},
        {"日本語.txt", "日本語0315.87"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\x98\x83x.txt",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\x98\x83" "0315.87"},
        {std::string(90, 'N') + ".txt", "NNNN0315.87"},
    };
    struct Spelling {
        HostRules rules;
        std::string dir;
    };
    const HostRules linux_rules{Charset::utf8, PathStyle::posix};
    const HostRules windows_rules{Charset::utf8, PathStyle::dos, true};
    const Spelling spellings[] = {
        {linux_rules, ""},
        {linux_rules, "d/"},
        {linux_rules, "./"},
        {linux_rules, "/home/alice/"},
        {linux_rules, "/" + std::string(70, 'D') + "/"},
        {linux_rules, "/t/" + u40 + "/"},
        {linux_rules, "  d/"},
        {linux_rules, "C:/WORK/"},
        {windows_rules, ""},
        {windows_rules, "d\\"},
        {windows_rules, ".\\"},
        {windows_rules, "C:"},
        {windows_rules, "C:\\WORK\\"},
        {windows_rules, "C:\\" + std::string(70, 'D') + "\\"},
        {windows_rules, "C:\\t\\" + u40 + "\\"},
        {windows_rules, "\\\\?\\C:\\t\\" + u40 + "\\"},
        {windows_rules, "a/b\\"},
    };
    for (const Name& n : names) {
        for (const Spelling& s : spellings) {
            system = FakeSystem{};
            system.rules = s.rules;
            const std::string path = s.dir + n.own;
            EXPECT_EQ(run_with({path.c_str()}), 0) << path;
            EXPECT_EQ(system.probes, std::vector<std::string>{s.dir + n.dated}) << path;
            EXPECT_EQ(system.output, banner + path + " renamed to " + s.dir + n.dated + "\n");
        }
    }

    // A drive-like start of the own name is read as a drive there too.
    for (const std::string& dir : {std::string{}, std::string{"x/"}, "/" + std::string(70, 'D') + "/", "/t/" + u40 + "/"}) {
        system = FakeSystem{};
        const std::string path = dir + "C:FOO.TXT";
        EXPECT_EQ(run_with({path.c_str()}), 0) << path;
        EXPECT_EQ(system.probes, std::vector<std::string>{dir + "C:FOO0315.87"}) << path;
    }
}

// Windows reads a name without its trailing dots and spaces: "T1.TXT." is
// the file T1.TXT. A \\?\ or \??\ path is taken literally, and other hosts
// keep every character of a name.
TEST_F(Driver, WindowsNamesAreReadAsWindowsReadsThem)
{
    const HostRules windows_rules{Charset::utf8, PathStyle::dos, true};
    const HostRules dos_rules{Charset::single_byte, PathStyle::dos};
    const HostRules linux_rules{Charset::utf8, PathStyle::posix};
    struct Case {
        HostRules rules;
        std::string path, expected;
    };
    const Case cases[] = {
        {windows_rules, "T1.TXT.", "T10315.87"},
        {windows_rules, "ab.c.", "ab0315.87"},
        {windows_rules, "T2.TXT ", "T20315.87"},
        {windows_rules, "C:\\WORK\\ab.c. . .", "C:\\WORK\\ab0315.87"},
        {windows_rules, "C:ab.c.", "C:ab0315.87"},
        {windows_rules, "d.\\ab.c", "d.\\ab0315.87"},
        {windows_rules, "\\\\?\\C:\\WORK\\ab.c.", "\\\\?\\C:\\WORK\\ab.c0315.87"},
        {windows_rules, "\\??\\C:\\WORK\\ab.c.", "\\??\\C:\\WORK\\ab.c0315.87"},
        {windows_rules, "//?/C:/WORK/ab.c.", "//?/C:/WORK/ab0315.87"},
        {windows_rules, "\\\\.\\C:\\WORK\\ab.c.", "\\\\.\\C:\\WORK\\ab0315.87"},
        {dos_rules, "AB.C.", "AB.C0315.87"},
        {linux_rules, "ab.c.", "ab.c0315.87"},
        {linux_rules, "T2.TXT ", "T20315.87"},
    };
    for (const Case& c : cases) {
        system = FakeSystem{};
        system.rules = c.rules;
        EXPECT_EQ(run_with({c.path.c_str()}), 0) << c.path;
        EXPECT_EQ(system.probes, std::vector<std::string>{c.expected}) << c.path;
        ASSERT_EQ(system.renames.size(), 1U) << c.path;
        EXPECT_EQ(system.renames[0], std::make_pair(c.path, c.expected)); // the argument as given
    }
}

TEST_F(Driver, DeepPathOutcomesAreReportedWithTheOwnName)
{
    const std::string dir = std::string(70, 'D') + "/";
    system.openable = {dir + "REPO0315.87"};
    EXPECT_EQ(run_with({(dir + "REPORT.TXT").c_str()}), 1);
    EXPECT_TRUE(system.renames.empty());
    EXPECT_EQ(system.output, banner + "Filename " + dir + "REPO0315.87 exists\n");

    system = FakeSystem{};
    system.rename_succeeds = false;
    EXPECT_EQ(run_with({(dir + "MISSING.TXT").c_str()}), 1);
    EXPECT_EQ(system.renames, (std::vector<std::pair<std::string, std::string>>{
                                  {dir + "MISSING.TXT", dir + "MISS0315.87"}}));
    EXPECT_EQ(system.output, banner + dir + "MISSING.TXT not found\n");
}

// An argument as long as the path buffer or longer, or a new path that does
// not fit it, is refused before anything is asked of the file system. The
// buffer counts bytes, whatever the name rules count.
TEST_F(Driver, PathsThatDoNotFitAreNeitherProbedNorRenamed)
{
    const std::string deep = std::string(70, 'D') + "/";
    struct Case {
        std::string path;
        std::size_t capacity;
    };
    const Case cases[] = {
        {"/" + std::string(4087, 'p') + "/x.txt", 4096}, // 4,095 bytes, the new path 4,097
        {"/" + std::string(4095, 'p'), 4096},            // as long as the buffer
        {"/" + std::string(5000, 'p') + "/x.txt", 4096}, // longer
        {deep + "x.txt", deep.size() + 8},               // the new path is one byte too long
        {"REPORT.TXT", 11},                              // "REPO0315.87" and its NUL need 12
        {"d/  x.txt", 10},                               // "d/x0315.87" and its NUL need 11
        {"日本語.txt", 16},                              // "日本語0315.87" (16 bytes) and its NUL need 17
    };
    for (const Case& c : cases) {
        system = FakeSystem{};
        EXPECT_EQ(run_with({c.path.c_str()}, c.capacity), 1) << c.path.size();
        expect_refused(c.path);
    }

    // One byte more fits.
    for (const Case& c : {Case{deep + "x.txt", deep.size() + 9}, Case{"REPORT.TXT", 12},
                          Case{"d/  x.txt", 11}, Case{"日本語.txt", 17},
                          Case{"/" + std::string(4085, 'p') + "/x.txt", 4096}}) {
        system = FakeSystem{};
        EXPECT_EQ(run_with({c.path.c_str()}, c.capacity), 0) << c.path;
        EXPECT_EQ(system.renames.size(), 1U) << c.path;
    }
}

// Where even the own name would leave the directory as the host reads it,
// the last guard refuses: on DOS hosts, " a:b.txt" has no directory, but its
// name rules skip the space and read "a:" as a drive.
TEST_F(Driver, NewPathOutsideTheDirectoryIsRefused)
{
    system.rules = {Charset::single_byte, PathStyle::dos};
    EXPECT_EQ(run_with({" a:b.txt"}), 1);
    expect_refused(" a:b.txt");
}

// On Linux a path that ends in a separator is handed on, its dated name
// inside it: the kernel renames no "DIR/" (ENOENT).
TEST_F(Driver, DirectoryArgumentGetsADatedNameInsideIt)
{
    EXPECT_EQ(run_with({"DIR/"}), 0);
    EXPECT_EQ(system.probes, std::vector<std::string>{"DIR/0315.87"});
    EXPECT_EQ(system.output, banner + "DIR/ renamed to DIR/0315.87\n");
}

// DOS and Windows read a path whose own name is empty, "." or ".." (on
// Windows once its trailing dots and spaces are dropped) as the directory
// itself, through a link too: such a path is refused before anything is
// opened. A ".." inside the path stays. Linux refuses "." and ".." as
// well and hands on a path that ends in its separator.
TEST_F(Driver, DotNamesAreRefusedWhereTheHostReadsThemAsDirectories)
{
    const HostRules windows_rules{Charset::utf8, PathStyle::dos, true, true};
    const HostRules dos_rules{Charset::single_byte, PathStyle::dos, false, true};
    const HostRules linux_rules{Charset::utf8, PathStyle::posix};
    const char* const windows_refused[] = {
        "sub\\link\\..", "sub/link/..", "sub\\..", "sub\\.", "sub\\link\\...", "sub\\link\\.. ",
        "sub\\link\\", "sub\\link\\.\\", "sub\\link\\..\\", "..", ".", "C:", "C:.", "C:..",
        "\\\\?\\C:\\sub\\link\\..", "\\\\?\\C:\\sub\\.", "\\\\?\\C:\\sub\\", "sub/", "sub\\. .", "",
    };
    const char* const dos_refused[] = {
        "SUB\\LINK\\..", "SUB/LINK/..", "SUB\\..", "SUB\\.", "SUB\\LINK\\", "SUB\\LINK\\.\\",
        "SUB\\LINK\\..\\", "SUB/LINK/", "..", ".", "C:", "C:.", "C:..", "",
    };
    const char* const linux_refused[] = {"sub/link/..", "sub/.", "..", "."};
    for (const auto& [rules, refused] : {std::pair{windows_rules, std::vector<std::string>(std::begin(windows_refused), std::end(windows_refused))},
                                         std::pair{dos_rules, std::vector<std::string>(std::begin(dos_refused), std::end(dos_refused))},
                                         std::pair{linux_rules, std::vector<std::string>(std::begin(linux_refused), std::end(linux_refused))}}) {
        for (const std::string& path : refused) {
            system = FakeSystem{};
            system.rules = rules;
            EXPECT_EQ(run_with({path.c_str()}), 1) << path;
            EXPECT_TRUE(system.directories.empty()) << path;
            expect_refused(path);
        }
    }

    // Names the host reads as files: renamed in their own directory.
    struct Kept {
        HostRules rules;
        std::string path, expected;
    };
    const Kept kept[] = {
        {windows_rules, "..\\REPORT.TXT", "..\\REPO0315.87"},
        {windows_rules, "sub\\link\\..\\x.txt", "sub\\link\\..\\x0315.87"},
        {windows_rules, "sub/link/../x.txt", "sub/link/../x0315.87"},
        {windows_rules, "sub\\.x", "sub\\0315.87"},
        {windows_rules, "sub\\a..", "sub\\a0315.87"},
        {dos_rules, "..\\REPORT.TXT", "..\\REPO0315.87"},
        {dos_rules, "SUB\\...", "SUB\\..0315.87"},
        {linux_rules, "sub/link/", "sub/link/0315.87"},
        {linux_rules, "sub/...", "sub/..0315.87"},
        {linux_rules, "sub\\link\\..", "sub\\link\\.0315.87"}, // one name, backslashes and all
    };
    for (const Kept& c : kept) {
        system = FakeSystem{};
        system.rules = c.rules;
        EXPECT_EQ(run_with({c.path.c_str()}), 0) << c.path;
        EXPECT_EQ(system.probes, std::vector<std::string>{c.expected}) << c.path;
        ASSERT_EQ(system.renames.size(), 1U) << c.path;
        EXPECT_EQ(system.renames[0], std::make_pair(c.path, c.expected));
    }
}

// A terminal gets each name with what it would act on as '?': a control, or
// in UTF-8 DEL, a C1 control (one '?' for its two bytes) and every byte of no
// well-formed character (one each), and in ASCII DEL and every byte from 80h
// up (one each); the fixed words and the LF stay. Any other output gets every
// byte, whatever the terminal would show.
TEST_F(Driver, TerminalGetsNamesWithControlsShownAsQuestionMarks)
{
    struct Case {
        Charset names, shown_in;
        std::string argument, shown;
    };
    const Charset utf8 = Charset::utf8, ascii = Charset::ascii, single_byte = Charset::single_byte;
    const Case cases[] = {
        {utf8, utf8, "\x1b]0;pwned\a.txt", "?]0;pwned?.txt"},
        {utf8, utf8, "\x1b[2J.txt", "?[2J.txt"},
        {utf8, utf8, "ab\rXY\n.txt", "ab?XY?.txt"},
        {utf8, utf8, "\x01\x1f \x7e\x7f.", "?? ~?."},
        {utf8, utf8, "\xc2\x80\xc2\x9b" "31m\xc2\x9f\xc2\xa0", "??31m?\xc2\xa0"},
        {utf8, utf8, "\xc0\x80|\xe0\x80\x80|\xed\xa0\x80|\xf4\x90\x80\x80", "??|???|???|????"},
        {utf8, utf8, "\xe2\x82|\xf0\x9f\x98|\x80\xbf|\xff", "??|???|??|?"},
        {utf8, utf8, "Caf\xc3\xa9 \xe2\x80\xae\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "Caf\xc3\xa9 \xe2\x80\xae\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
        {utf8, utf8, "\xc3\x9b" "2J\xc3\x9d" "0;t\xc3\x9c", "\xc3\x9b" "2J\xc3\x9d" "0;t\xc3\x9c"},
        {single_byte, single_byte, "A\x1b[2J\x08\x7f\x80\x9b\xff.TXT", "A?[2J?\x7f\x80\x9b\xff.TXT"},
        // U+00DB is C3 9B, and 9B is CSI to an 8-bit terminal.
        {utf8, ascii, "\xc3\x9b" "2J\xc3\x9bHREPORT.TXT renamed to REPO1225.126\xc3\x9b" "8m",
         "??2J??HREPORT.TXT renamed to REPO1225.126??8m"},
        {utf8, ascii, "\xc3\x9d" "0;t\xc3\x9c.txt", "??0;t??.txt"},
        {utf8, ascii, "Caf\xc3\xa9\x7f\x1b\x80\xff\xf0\x9f\x98\x80~ .", "Caf??????????~ ."},
        {utf8, ascii, "\xc2\x9b" "31m\x01", "??31m?"},
    };
    for (const Case& c : cases) {
        for (const bool terminal : {true, false}) {
            system = FakeSystem{};
            system.rules.names = c.names;
            system.terminal = terminal;
            system.terminal_charset = c.shown_in;
            system.rename_succeeds = false;
            EXPECT_EQ(run_with({c.argument.c_str()}), 1);
            const std::string& expected = terminal ? c.shown : c.argument;
            EXPECT_EQ(system.output, banner + expected + " not found\n")
                << testing::PrintToString(c.argument) << (terminal ? " on a terminal" : " elsewhere");
            EXPECT_EQ(system.terminal_tests, 1);
        }
    }
}

// What a terminal shows never changes the dated name: its first four
// characters are read in the host's charset.
TEST_F(Driver, TerminalCharsetLeavesTheDatedNameAlone)
{
    for (const bool terminal : {true, false}) {
        system = FakeSystem{};
        system.terminal = terminal;
        system.terminal_charset = Charset::ascii;
        EXPECT_EQ(run_with({"\xc3\x9b" "ber.txt"}), 0);
        EXPECT_EQ(system.probes, std::vector<std::string>{"\xc3\x9b" "ber0315.87"});
        ASSERT_EQ(system.renames.size(), 1U);
        EXPECT_EQ(system.renames[0].second, "\xc3\x9b" "ber0315.87");
        EXPECT_EQ(system.output, banner + (terminal ? "??ber.txt renamed to ??ber0315.87\n"
                                                    : "\xc3\x9b" "ber.txt renamed to \xc3\x9b" "ber0315.87\n"));
    }
}

// Both names of a line are shown so, the new one as formed from the old.
TEST_F(Driver, TerminalGetsBothNamesOfALineShownSo)
{
    system.terminal = true;
    EXPECT_EQ(run_with({"\x1b[1mREPORT.TXT"}), 0);
    EXPECT_EQ(system.renames[0].second, "\x1b[1m0315.87");
    EXPECT_EQ(system.output, banner + "?[1mREPORT.TXT renamed to ?[1m0315.87\n");

    system = FakeSystem{};
    system.terminal = true;
    system.openable = {"a\x9b\x1b" "0315.87"};
    EXPECT_EQ(run_with({"a\x9b\x1b.txt"}), 1);
    EXPECT_EQ(system.output, banner + "Filename a??0315.87 exists\n");
}

TEST_F(Driver, UsageScreenAsksNotWhetherOutputIsATerminal)
{
    system.terminal = true;
    EXPECT_EQ(run_with({}), 0);
    EXPECT_EQ(system.terminal_tests, 0);
    EXPECT_NE(system.output.find("\nUsage: MERIVAST [d:][\\path\\]filename.ext\n"), std::string::npos);
}

} // namespace
} // namespace merivast
