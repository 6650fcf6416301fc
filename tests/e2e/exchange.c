/* SPDX-License-Identifier: MIT */
/* Swaps two names with renameat2(RENAME_EXCHANGE), over and over, until
   SIGTERM; then prints how many swaps it made, leaving the names as they
   were at the start when that count is even.
   Usage: exchange NAME OTHER */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1U << 1)
#endif

static volatile sig_atomic_t stop;

static void on_term(int signal_number)
{
    (void)signal_number;
    stop = 1;
}

static int swap(const char *a, const char *b)
{
    return (int)syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    signal(SIGTERM, on_term);
    unsigned long swaps = 0;
    while (!stop) {
        if (swap(argv[1], argv[2]) != 0) {
            perror("renameat2");
            return 1;
        }
        ++swaps;
    }
    if (swaps % 2 != 0 && swap(argv[1], argv[2]) == 0)
        ++swaps;
    printf("%lu\n", swaps);
    return 0;
}
