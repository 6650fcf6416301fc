// SPDX-License-Identifier: MIT
// The services on Linux and other POSIX systems.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

// The kernel's flag; musl's headers do not define it.
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1U << 0)
#endif

#include "command/driver.h"
#include "command/system.h"

namespace merivast::sys {
namespace {

constexpr std::size_t pieces_max = 8;

// The errors by which a file system says it does not take RENAME_NOREPLACE.
bool noreplace_unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// A link never replaces an existing name either. If the old name cannot be
// removed, the new link goes again, so the file keeps its old name only.
bool link_then_unlink(const char* from, const char* to)
{
    if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0)
        return false;
    if (unlink(from) == 0)
        return true;
    unlink(to);
    return false;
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

bool can_open(const char* path)
{
    // Non-blocking so that a FIFO cannot hang the run; no controlling terminal.
    return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) >= 0;
}

bool rename_no_replace(const char* from, const char* to)
{
    // The system call itself: musl has no wrapper. A kernel before 3.15 says ENOSYS.
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (!noreplace_unsupported(errno))
        return false;
    return link_then_unlink(from, to);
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

int main(int argc, char** argv)
{
    // A closed pipe on standard output must not stop the rename.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static char new_path[PATH_MAX]; // the longest path the kernel takes, NUL included
    return merivast::run(argc, argv, {new_path, sizeof new_path});
}
