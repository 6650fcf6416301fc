// SPDX-License-Identifier: MIT
// Runs of this tool on one machine take turns in the fallback: each holds
// flock(LOCK_EX) on the directory both names are in.
#ifndef MERIVAST_PLATFORM_POSIX_LINUX_DIRECTORY_LOCK_H
#define MERIVAST_PLATFORM_POSIX_LINUX_DIRECTORY_LOCK_H

namespace merivast::sys::fallback {

// How long a run waits for the lock once the directory is open: longer
// than the longest honest hold measured, times the eight runs that may
// queue for it.
constexpr long lock_wait_seconds = 30;

// The lock on the directory: the descriptor that holds it (closing it lets
// the lock go), or -1 where the caller may search the directory but not
// read it, and no lock can be had.
struct DirectoryLock {
    bool taken; // false: a refusal (the wait ran out, or the open or flock failed)
    int descriptor;
};

// Opens the directory for reading and waits for its lock, polling LOCK_NB,
// for lock_wait_seconds at most (the sleeps between the tries). Signals act
// meanwhile, also during the open, which a daemon can stall.
DirectoryLock lock_directory(int directory);

// Lets the lock go.
void unlock_directory(const DirectoryLock& lock);

} // namespace merivast::sys::fallback

#endif
