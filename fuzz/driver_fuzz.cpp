// SPDX-License-Identifier: MIT
// The driver against the in-memory services, with arbitrary arguments,
// dates, answers and path buffers. Whatever comes in, the run writes the
// banner and one outcome with its status, and never asks for a rename it must
// not make: the new path is the name rules' dated path when that stays in the
// argument's own directory, else the dated name of the file's own name in
// that directory, and a path that does not fit is neither probed nor renamed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "command/dated_name.h"
#include "command/driver.h"
#include "command/host_rules.h"
#include "fake/fake_system.h"
#include "path/path_parts.h"

namespace {

using merivast::fake::FakeSystem;

const std::string banner = "\nMERIVAST -- Version 1.1\n";

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The directory of a path as the host reads it, written apart from the
// program's own: POSIX up to the last '/'; DOS and Windows up to the last '\\'
// or '/', else a leading drive "X:".
std::string directory_of(const std::string& path, bool dos)
{
    std::string::size_type last = std::string::npos;
    for (std::string::size_type i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || (dos && path[i] == '\\'))
            last = i;
    }
    if (last != std::string::npos)
        return path.substr(0, last + 1);
    if (dos && path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    return {};
}

std::string dated(const std::string& text, const FakeSystem& fake)
{
    return std::string(
        merivast::merge_path(merivast::make_dated_name(merivast::split_path(text, fake.rules.names), fake.date,
                                                       fake.rules.names))
            .view());
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    FakeSystem& fake = merivast::fake::system_state();
    fake = FakeSystem{};
    fake.rules = {input.ConsumeBool() ? merivast::Charset::utf8 : merivast::Charset::single_byte,
                  input.ConsumeBool() ? merivast::PathStyle::posix : merivast::PathStyle::dos};
    fake.date = {input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::uint8_t>(),
                 input.ConsumeIntegral<std::uint8_t>()};
    bool probe_opens = input.ConsumeBool();
    fake.rename_succeeds = input.ConsumeBool();
    fake.directory_opens = input.ConsumeBool();
    int argc = input.ConsumeIntegralInRange(1, 4);
    // Mostly the Linux size; small ones make arguments and new paths not fit.
    std::size_t capacity = input.ConsumeBool() ? 4096 : input.ConsumeIntegralInRange<std::size_t>(1, 240);

    std::vector<std::string> args{"merivast"};
    for (int i = 1; i < argc; ++i) {
        std::string arg = input.ConsumeRandomLengthString(200);
        args.push_back(arg.substr(0, arg.find('\0'))); // a C argument ends at NUL
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    // A first run finds the new path; with probe_opens, a second finds it taken.
    auto run_with = [&](std::vector<std::string> openable) {
        fake.openable = std::move(openable);
        fake.date_reads = 0;
        fake.directories.clear();
        fake.entry_dirs.clear();
        fake.probes.clear();
        fake.renames.clear();
        fake.output.clear();
        std::vector<char> new_path(capacity); // exactly as lent, so ASan sees any overrun
        return merivast::run(argc, argv.data(), {new_path.data(), new_path.size()});
    };
    int status = run_with({});
    if (probe_opens && !fake.probes.empty())
        status = run_with({fake.probes.front()});

    require(starts_with(fake.output, banner), "the banner comes first");
    std::string line = fake.output.substr(banner.size());
    require(fake.probes.size() <= 1 && fake.renames.size() <= 1, "one probe and one rename at most");

    if (argc < 2) {
        require(starts_with(line, "            ") && line.find("\nUsage: MERIVAST ") != std::string::npos,
                "the usage screen");
        require(status == 0, "usage status 0");
        require(fake.directories.empty() && fake.probes.empty() && fake.renames.empty(),
                "nothing requested with the usage screen");
        return 0;
    }

    const std::string& old_path = args[1];
    require(fake.date_reads == 1, "the date read once");
    // The new path the run must form, or none.
    const bool dos = fake.rules.paths == merivast::PathStyle::dos;
    const std::string dir = directory_of(old_path, dos);
    const std::string by_rules = dated(old_path, fake);
    std::string expected = by_rules;
    if (directory_of(by_rules, dos) != dir)
        expected = dir + dated(old_path.substr(dir.size()), fake);
    // The argument, the name rules' own path and the new path must fit.
    bool fits = old_path.size() < capacity && by_rules.size() < capacity && expected.size() < capacity;
    if (!fits || directory_of(expected, dos) != dir) {
        require(fake.directories.empty() && fake.probes.empty() && fake.renames.empty(),
                "a refused path is neither opened, probed nor renamed");
        require(line == old_path + " not found\n", "the refusal line");
        require(status == 1, "refusal status 1");
        return 0;
    }
    require(fake.directories == std::vector<std::string>{dir}, "the argument's directory opened once");
    for (const std::string& entry_dir : fake.entry_dirs)
        require(entry_dir == dir, "every name handed on is one of that directory");
    if (!fake.directory_opens) {
        require(fake.probes.empty() && fake.renames.empty(), "nothing looked up where the directory did not open");
        require(line == old_path + " not found\n" && status == 1, "a directory that did not open: not found");
        return 0;
    }
    require(fake.probes.size() == 1 && fake.probes.front() == expected,
            "the probe is the dated path, in the argument's own directory");
    if (!fake.openable.empty()) {
        require(fake.renames.empty(), "no rename when the probe found the name");
        require(line == "Filename " + expected + " exists\n", "the taken-name line");
        require(status == 1, "taken status 1");
        return 0;
    }
    for (const auto& [from, to] : fake.renames) {
        require(from == old_path, "argument 1 renamed exactly as received");
        require(to == expected, "the new path is the probed one");
    }
    if (!fake.renames.empty() && fake.rename_succeeds) {
        require(line == old_path + " renamed to " + fake.renames.front().second + "\n", "the success line");
        require(status == 0, "success status 0");
    } else {
        require(line == old_path + " not found\n", "the failure line");
        require(status == 1, "failure status 1");
    }
    return 0;
}
