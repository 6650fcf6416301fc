// SPDX-License-Identifier: MIT
// The driver against the in-memory services, with arbitrary arguments,
// dates and answers. Whatever comes in, the run writes the banner and one
// outcome with its status, and never asks for a rename it must not make.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "command/driver.h"
#include "command/host_rules.h"
#include "fake/fake_system.h"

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
    int argc = input.ConsumeIntegralInRange(1, 4);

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
        fake.probes.clear();
        fake.renames.clear();
        fake.output.clear();
        static char new_path[4096];
        return merivast::run(argc, argv.data(), {new_path, sizeof new_path});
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
        require(fake.probes.empty() && fake.renames.empty(), "nothing requested with the usage screen");
        return 0;
    }

    const std::string& old_path = args[1];
    require(fake.date_reads == 1, "the date read once");
    bool probed_taken = !fake.probes.empty() && !fake.openable.empty();
    if (probed_taken) {
        require(fake.renames.empty(), "no rename when the probe found the name");
        require(line == "Filename " + fake.probes.front() + " exists\n", "the taken-name line");
        require(status == 1, "taken status 1");
        return 0;
    }
    for (const std::string& probe : fake.probes) {
        require(merivast::host_directory(old_path, fake.rules.paths) ==
                    merivast::host_directory(probe, fake.rules.paths),
                "the probe stays in the argument's directory");
    }
    for (const auto& [from, to] : fake.renames) {
        require(from == old_path, "argument 1 renamed exactly as received");
        require(merivast::host_directory(from, fake.rules.paths) ==
                    merivast::host_directory(to, fake.rules.paths),
                "the new path stays in the argument's directory");
        require(!fake.probes.empty() && fake.probes.front() == to, "the probed name is the new name");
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
