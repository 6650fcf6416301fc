// SPDX-License-Identifier: MIT
// The services every POSIX system gives alike, and main.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sys/uio.h>
#include <unistd.h>

#include "command/driver.h"
#include "command/system.h"

namespace merivast::sys {
namespace {

constexpr std::size_t pieces_max = 8;

// The environment main was given: read from there, not by getenv, which
// the loader would bind at start-up on every run (-z now).
char** environment = nullptr;

// The value of the variable that assignment ("NAME=") sets, the first one
// as getenv finds it, or null when it is not set.
const char* value_of(std::string_view assignment)
{
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        std::size_t matched = 0;
        while (matched < assignment.size() && (*entry)[matched] == assignment[matched]) // stops at its NUL
            ++matched;
        if (matched == assignment.size())
            return *entry + matched;
    }
    return nullptr;
}

} // namespace

HostRules host_rules() { return {Charset::utf8, PathStyle::posix}; }

CalendarDate today()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Only a clock past the C library's years fails here; that, like any
    // year past the 16-bit ones, reads as the last 16-bit year.
    if (localtime_r(&now, &local) == nullptr)
        return {INT16_MAX, 31, 12};
    long year = std::clamp<long>(static_cast<long>(local.tm_year) + 1900, INT16_MIN, INT16_MAX);
    return {static_cast<std::int16_t>(year), static_cast<std::uint8_t>(local.tm_mday),
            static_cast<std::uint8_t>(local.tm_mon + 1)};
}

// A terminal shows what its locale says: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty, read as text (no setlocale) and only here.
Output standard_output()
{
    if (isatty(STDOUT_FILENO) != 1)
        return {false, Charset::utf8};
    for (const std::string_view variable : {"LC_ALL=", "LC_CTYPE=", "LANG="}) {
        const char* value = value_of(variable);
        if (value != nullptr && *value != '\0')
            return {true, locale_charset(value)};
    }
    return {true, locale_charset("")};
}

void write_out(const std::string_view* pieces, std::size_t count)
{
    iovec vectors[pieces_max];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count && used < pieces_max; ++i) {
        if (!pieces[i].empty())
            vectors[used++] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
    }
    // One writev per line; a short write goes on where it stopped.
    iovec* next = vectors;
    while (used > 0) {
        ssize_t written = writev(STDOUT_FILENO, next, static_cast<int>(used));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        auto left = static_cast<std::size_t>(written);
        while (used > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --used;
        }
        if (used > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
}

} // namespace merivast::sys

int main(int argc, char** argv, char** envp)
{
    merivast::sys::environment = envp;
    // A closed pipe or a file-size limit on standard output must not stop
    // the rename: the write fails instead, and output errors are ignored.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    static char new_path[PATH_MAX]; // the longest path the kernel takes, NUL included
    return merivast::run(argc, argv, {new_path, sizeof new_path});
}
