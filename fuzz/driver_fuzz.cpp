// SPDX-License-Identifier: MIT
// The driver against the in-memory services, with arbitrary arguments,
// dates, answers, host rules and path buffers. Whatever comes in, the run
// writes the banner and one outcome with its status, and never asks for a
// rename it must not make: the new path is the argument's directory and the
// dated name of the file's own name, both as the host reads them, formed by
// a reference written apart from the program; a path that does not fit, or
// that would be in another directory, is neither probed nor renamed. A file
// named through a directory gets the dated name it gets when named alone.
// With the usage screen, nothing is asked of the system; a random own name
// gets the same dated name named alone and through a random directory.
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
#include "unit/banner.h"
#include "reference.h"

namespace {

using merivast::fake::FakeSystem;

using merivast::test::banner;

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

// A \\?\ or \??\ path, which Windows takes as written.
bool is_literal(const std::string& path)
{
    return path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\??\\", 0) == 0;
}

// The file's own name, the text after dir, as the host reads it: Windows
// drops its trailing dots and spaces, except in a literal path.
std::string own_name_of(const std::string& path, const std::string& dir, bool drops_dots_and_spaces)
{
    std::string own = path.substr(dir.size());
    if (!drops_dots_and_spaces || is_literal(path))
        return own;
    return own.substr(0, own.find_last_not_of(". ") + 1); // npos + 1 is 0
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Runs the driver on args and checks what it did; returns the path it
// probed, or "" when it probed none.
std::string check(const std::vector<std::string>& args, std::size_t capacity, bool probe_opens)
{
    FakeSystem& fake = merivast::fake::system_state();
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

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
    const std::string probed = fake.probes.empty() ? std::string() : fake.probes.front();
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
        return probed;
    }

    const std::string& old_path = args[1];
    require(fake.date_reads == 1, "the date read once");
    // The new path the run must form, or none.
    const bool dos = fake.rules.paths == merivast::PathStyle::dos;
    const bool utf8 = fake.rules.names == merivast::Charset::utf8;
    const std::string dir = directory_of(old_path, dos);
    const std::string own_name = own_name_of(old_path, dir, fake.rules.drops_trailing_dots_and_spaces);
    const std::string expected =
        dir + reference::dated_path(own_name, fake.date.year, fake.date.month, fake.date.day, utf8);
    // The argument and the new path must fit; an own name of "." or ".." is
    // refused everywhere, and an empty one where the host reads it as the
    // directory itself.
    bool fits = old_path.size() < capacity && expected.size() < capacity;
    const bool names_a_directory = own_name == "." || own_name == ".." ||
                                   (fake.rules.reads_dot_names_as_directories && own_name.empty());
    if (!fits || directory_of(expected, dos) != dir || names_a_directory) {
        require(fake.directories.empty() && fake.probes.empty() && fake.renames.empty(),
                "a refused path is neither opened, probed nor renamed");
        require(line == old_path + " not found\n", "the refusal line");
        require(status == 1, "refusal status 1");
        return probed;
    }
    require(fake.directories == std::vector<std::string>{dir}, "the argument's directory opened once");
    for (const std::string& entry_dir : fake.entry_dirs)
        require(entry_dir == dir, "every name handed on is one of that directory");
    if (!fake.directory_opens) {
        require(fake.probes.empty() && fake.renames.empty(), "nothing looked up where the directory did not open");
        require(line == old_path + " not found\n" && status == 1, "a directory that did not open: not found");
        return probed;
    }
    require(fake.probes.size() == 1 && fake.probes.front() == expected,
            "the probe is the dated path, in the argument's own directory");
    if (!fake.openable.empty()) {
        require(fake.renames.empty(), "no rename when the probe found the name");
        require(line == "Filename " + expected + " exists\n", "the taken-name line");
        require(status == 1, "taken status 1");
        return probed;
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
    return probed;
}

// text without any of the characters in dropped.
std::string without(const std::string& text, const std::string& dropped)
{
    std::string kept;
    for (char c : text) {
        if (dropped.find(c) == std::string::npos)
            kept += c;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    FakeSystem& fake = merivast::fake::system_state();
    fake = FakeSystem{};
    fake.rules = {input.ConsumeBool() ? merivast::Charset::utf8 : merivast::Charset::single_byte,
                  input.ConsumeBool() ? merivast::PathStyle::posix : merivast::PathStyle::dos,
                  input.ConsumeBool(), input.ConsumeBool()};
    fake.date = {input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::uint8_t>(),
                 input.ConsumeIntegral<std::uint8_t>()};
    bool probe_opens = input.ConsumeBool();
    fake.rename_succeeds = input.ConsumeBool();
    fake.directory_opens = input.ConsumeBool();
    // Mostly the Linux size; small ones make arguments and new paths not fit.
    std::size_t capacity = input.ConsumeBool() ? 4096 : input.ConsumeIntegralInRange<std::size_t>(1, 240);
    const bool dos = fake.rules.paths == merivast::PathStyle::dos;

    if (!input.ConsumeBool()) {
        // Arbitrary arguments.
        int argc = input.ConsumeIntegralInRange(1, 4);
        std::vector<std::string> args{"merivast"};
        for (int i = 1; i < argc; ++i) {
            std::string arg = input.ConsumeRandomLengthString(200);
            args.push_back(arg.substr(0, arg.find('\0'))); // a C argument ends at NUL
        }
        check(args, capacity, probe_opens);
        return 0;
    }

    // A directory, ending where the host's directory ends, and an own name
    // that holds no separator (nor, on DOS-style hosts, a ':', which would
    // make a bare name drive-relative).
    const std::string nul(1, '\0');
    std::string dir = without(input.ConsumeRandomLengthString(200), nul);
    switch (input.ConsumeIntegralInRange(0, dos ? 2 : 0)) {
    case 0: dir += '/'; break;
    case 1: dir += '\\'; break;
    default: // a drive alone
        dir = std::string(1, dir.empty() || dir[0] == '/' || dir[0] == '\\' ? 'C' : dir[0]) + ":";
    }
    const std::string own = without(input.ConsumeRandomLengthString(200), dos ? "/\\:" + nul : "/" + nul);
    const std::string full = check({"merivast", dir + own}, capacity, probe_opens);
    const std::string alone = check({"merivast", own}, capacity, probe_opens);
    // Where the host drops trailing dots and spaces, a literal path keeps
    // them: the rule holds only where both paths are literal or neither is.
    const bool read_alike = is_literal(dir + own) == is_literal(own);
    if (!full.empty() && !alone.empty() && (read_alike || !fake.rules.drops_trailing_dots_and_spaces))
        require(full == dir + alone, "a file named through a directory gets the name it gets alone");
    return 0;
}
