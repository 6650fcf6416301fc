// SPDX-License-Identifier: MIT
// The run against in-memory services: what it asks the system for, in what
// order, and what it writes.
#include "command/driver.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake/fake_system.h"

namespace merivast {
namespace {

using fake::FakeSystem;

const std::string banner = "\nMERIVAST -- Version 1.1\n";

class Driver : public testing::Test {
protected:
    void SetUp() override { fake::system_state() = FakeSystem{}; }

    int run_with(std::vector<const char*> args)
    {
        args.insert(args.begin(), "merivast");
        args.push_back(nullptr);
        return run(static_cast<int>(args.size()) - 1, args.data(), {new_path, sizeof new_path});
    }

    FakeSystem& system = fake::system_state();
    char new_path[4096] = {};
};

TEST_F(Driver, UsageScreenAsksNothingOfTheSystem)
{
    EXPECT_EQ(run_with({}), 0);
    EXPECT_EQ(system.output.rfind(banner + "            ", 0), 0U);
    EXPECT_NE(system.output.find("\nUsage: MERIVAST [d:][\\path\\]filename.ext\n"), std::string::npos);
    EXPECT_EQ(system.date_reads, 0);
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

// Where the name rules would lead into another directory, the file's own
// name is dated and stays in the file's own directory.
TEST_F(Driver, DeepPathsAreRenamedInTheirOwnDirectory)
{
    const std::string deep =
        "home/alice/Documents/projects/2026/quarterly-reports/finance/department-a/";
    const std::string long_dir = std::string(70, 'D') + "/";
    const std::pair<std::string, std::string> cases[] = {
        {deep + "REPORT.TXT", deep + "REPO0315.87"},
        {"  d/x.txt", "  d/x0315.87"},
        {long_dir + "x.txt", long_dir + "x0315.87"},
    };
    for (const auto& [path, expected] : cases) {
        system = FakeSystem{};
        EXPECT_EQ(run_with({path.c_str()}), 0) << path;
        EXPECT_EQ(system.probes, std::vector<std::string>{expected});
        ASSERT_EQ(system.renames.size(), 1U) << path;
        EXPECT_EQ(system.renames[0], std::make_pair(path, expected));
        EXPECT_EQ(system.output, banner + path + " renamed to " + expected + "\n");
    }
}

TEST_F(Driver, DirectoryArgumentGetsADatedNameInsideIt)
{
    system.rules = {Charset::single_byte, PathStyle::dos};
    EXPECT_EQ(run_with({"DIR\\"}), 0);
    EXPECT_EQ(system.probes, std::vector<std::string>{"DIR\\0315.87"});
    EXPECT_EQ(system.output, banner + "DIR\\ renamed to DIR\\0315.87\n");
}

} // namespace
} // namespace merivast
