// SPDX-License-Identifier: MIT
// A reader of directory listings, by getdents64.
#include "platform/posix/linux/directory_listing.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/linux/kernel.h"

namespace merivast::sys::fallback {
namespace {

// Reads the open directory `reading` from where it stands and hands each name
// to `wanted` until it answers true. Whether one did; a directory that
// cannot be read, reads malformed or gives more than `most_entries`
// counts as one that did.
template <typename Wanted>
bool any_entry(int reading, std::size_t most_entries, Wanted wanted)
{
    alignas(8) char entries[8192]; // a few calls for a large directory
    std::size_t seen = 0;
    for (;;) {
        long size = kernel_getdents(reading, entries, sizeof entries);
        if (size <= 0)
            return size != 0;
        for (long at = 0; at < size;) {
            std::uint16_t entry_size = 0;
            if (size - at <= static_cast<long>(dirent_name))
                return true;
            std::memcpy(&entry_size, entries + at + offsetof(KernelDirent, size), sizeof entry_size);
            if (entry_size <= dirent_name || entry_size > size - at || seen++ == most_entries)
                return true;
            const char* name = entries + at + dirent_name;
            std::size_t length = 0; // up to its NUL, within the entry
            while (length < entry_size - dirent_name && name[length] != '\0')
                ++length;
            if (wanted(std::string_view(name, length)))
                return true;
            at += entry_size;
        }
    }
}

} // namespace

bool empty_directory(int reserved)
{
    const int reading = openat(reserved, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reading < 0)
        return false;
    const bool empty =
        !any_entry(reading, 2, [](std::string_view name) { return name != "." && name != ".."; });
    static_cast<void>(close(reading));
    return empty;
}

Listing listing_of(int directory, const char* name, std::size_t most_entries)
{
    const int reading = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reading < 0)
        return errno == EACCES ? Listing::unreadable : Listing::failed;
    // Compared a byte at a time: a call to memcmp would be one more symbol
    // for the loader to resolve in every run.
    bool found = false;
    const bool stopped = any_entry(reading, most_entries, [name, &found](std::string_view entry) {
        std::size_t at = 0;
        while (at < entry.size() && name[at] == entry[at])
            ++at;
        found = at == entry.size() && name[at] == '\0';
        return found;
    });
    static_cast<void>(close(reading));
    if (found)
        return Listing::present;
    return stopped ? Listing::failed : Listing::absent;
}

} // namespace merivast::sys::fallback
