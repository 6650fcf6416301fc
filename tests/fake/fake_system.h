// SPDX-License-Identifier: MIT
// An in-memory stand-in for the operating-system services: it answers as
// told and records what the driver asked for.
#ifndef MERIVAST_TESTS_FAKE_SYSTEM_H
#define MERIVAST_TESTS_FAKE_SYSTEM_H

#include <string>
#include <utility>
#include <vector>

#include "command/calendar_date.h"
#include "command/host_rules.h"

namespace merivast::fake {

struct FakeSystem {
    // Answers.
    HostRules rules{Charset::utf8, PathStyle::posix};
    CalendarDate date{1987, 15, 3};
    bool directory_opens = true;
    std::vector<std::string> openable; // names the probe can open
    bool rename_succeeds = true;
    bool terminal = false; // standard output is a terminal
    Charset terminal_charset = Charset::utf8; // and shows this

    // Requests.
    int date_reads = 0;
    int terminal_tests = 0;
    std::vector<std::string> directories; // opened, in order
    std::vector<std::string> entry_dirs;  // the directory text of every entry handed on
    std::vector<std::string> probes;
    std::vector<std::pair<std::string, std::string>> renames;
    std::string output;
};

// The state the services use; reset it before each run.
FakeSystem& system_state();

} // namespace merivast::fake

#endif
