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

bool sys::can_open(const char* path)
{
    fake::FakeSystem& state = fake::system_state();
    state.probes.emplace_back(path);
    return std::find(state.openable.begin(), state.openable.end(), path) != state.openable.end();
}

bool sys::rename_no_replace(const char* from, const char* to)
{
    fake::FakeSystem& state = fake::system_state();
    state.renames.emplace_back(from, to);
    return state.rename_succeeds;
}

void sys::write_out(const std::string_view* pieces, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        fake::system_state().output.append(pieces[i]);
}

} // namespace merivast
