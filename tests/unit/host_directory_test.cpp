// SPDX-License-Identifier: MIT
// The directory rule of each host: POSIX takes everything up to the last
// slash, DOS the drive and the last separator.
#include "command/host_rules.h"

#include <gtest/gtest.h>

namespace merivast {
namespace {

TEST(HostDirectory, PosixTakesEverythingUpToTheLastSlash)
{
    EXPECT_EQ(host_directory("a/b/c.txt", PathStyle::posix), "a/b/");
    EXPECT_EQ(host_directory("/c.txt", PathStyle::posix), "/");
    EXPECT_EQ(host_directory("a\\b.txt", PathStyle::posix), "");
    EXPECT_EQ(host_directory("a/b\\c.txt", PathStyle::posix), "a/");
    EXPECT_EQ(host_directory("C:x", PathStyle::posix), "");
    EXPECT_EQ(host_directory("  d/x.txt", PathStyle::posix), "  d/");
    EXPECT_EQ(host_directory("", PathStyle::posix), "");
}

TEST(HostDirectory, DosTakesTheDriveAndTheLastSeparator)
{
    EXPECT_EQ(host_directory("C:\\WORK\\LETTERS.DOC", PathStyle::dos), "C:\\WORK\\");
    EXPECT_EQ(host_directory("a/b\\c.txt", PathStyle::dos), "a/b\\");
    EXPECT_EQ(host_directory("C:FOO.TXT", PathStyle::dos), "C:");
    EXPECT_EQ(host_directory("FOO.TXT", PathStyle::dos), "");
    EXPECT_EQ(host_directory("C", PathStyle::dos), "");
}

} // namespace
} // namespace merivast
