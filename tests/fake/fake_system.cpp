// SPDX-License-Identifier: MIT
#include "fake/fake_system.h"

#include <algorithm>

#include "command/system.h"

namespace merivast {

fake::FakeSystem& fake::system_state()
{
    static FakeSystem state;
    return state;
}

HostRules sys::host_rules() { return fake::system_state().rules; }

CalendarDate sys::today()
{
    ++fake::system_state().date_reads;
    return fake::system_state().date;
}

namespace {

std::string directory_text(const sys::Entry& entry)
{
    std::string path = entry.path;
    fake::system_state().entry_dirs.push_back(path.substr(0, entry.dir_size));
    return path;
}

} // namespace

bool sys::open_directory(const Entry& entry)
{
    fake::FakeSystem& state = fake::system_state();
    state.directories.push_back(directory_text(entry).substr(0, entry.dir_size));
    return state.directory_opens;
}

bool sys::can_open(const Entry& entry)
{
    fake::FakeSystem& state = fake::system_state();
    std::string path = directory_text(entry);
    state.probes.push_back(path);
    return std::find(state.openable.begin(), state.openable.end(), path) != state.openable.end();
}

bool sys::rename_no_replace(const Entry& from, const Entry& to)
{
    fake::FakeSystem& state = fake::system_state();
    std::string old_path = directory_text(from);
    state.renames.emplace_back(old_path, directory_text(to));
    return state.rename_succeeds;
}

sys::Output sys::standard_output()
{
    ++fake::system_state().terminal_tests;
    return {fake::system_state().terminal, fake::system_state().terminal_charset};
}

void sys::write_out(const std::string_view* pieces, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        fake::system_state().output.append(pieces[i]);
}

} // namespace merivast
