/* SPDX-License-Identifier: MIT */
/* The least a dated rename can cost: the same system calls as merivast
   (local date, probe, the file system's type, no-replace rename, the
   writes) and nothing else.
   It handles a plain name in the current directory only, which merivast
   too names relative to the working directory, opening none. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include "command/version.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1U << 0)
#endif

static void say(const char *a, const char *b, const char *c, const char *d)
{
    struct iovec v[4] = {{(void *)a, strlen(a)}, {(void *)b, strlen(b)},
                         {(void *)c, strlen(c)}, {(void *)d, strlen(d)}};
    writev(1, v, 4);
}

static char *two_digits(char *at, int value)
{
    at[0] = (char)('0' + value / 10 % 10);
    at[1] = (char)('0' + value % 10);
    return at + 2;
}

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    say("\nMERIVAST -- Version " MERIVAST_VERSION "\n", "", "", "");
    if (argc < 2)
        return 0;
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);

    char name[16];
    char *at = name;
    for (const char *p = argv[1]; *p != '\0' && *p != '.' && at < name + 4; ++p)
        *at++ = *p;
    at = two_digits(at, local.tm_mon + 1);
    at = two_digits(at, local.tm_mday);
    *at++ = '.';
    if (local.tm_year >= 100)
        *at++ = (char)('0' + local.tm_year / 100);
    at = two_digits(at, local.tm_year);
    *at = '\0';

    if (faccessat(AT_FDCWD, name, R_OK, 0) == 0) {
        say("Filename ", name, " exists\n", "");
        return 1;
    }
    /* On SMB the no-replace rename is not the kernel's to decide. */
    struct statfs fs;
    if (syscall(SYS_statfs, ".", &fs) != 0 || fs.f_type == 0xFF534D42 || fs.f_type == 0xFE534D42) {
        say(argv[1], " not found\n", "", "");
        return 1;
    }
    if (syscall(SYS_renameat2, AT_FDCWD, argv[1], AT_FDCWD, name, RENAME_NOREPLACE) != 0) {
        say(argv[1], " not found\n", "", "");
        return 1;
    }
    say(argv[1], " renamed to ", name, "\n");
    return 0;
}
