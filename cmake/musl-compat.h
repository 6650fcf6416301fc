/* SPDX-License-Identifier: MIT */
/* libstdc++'s configuration tests the glibc version; with musl there is none. */
#define __GLIBC_PREREQ(major, minor) 0
