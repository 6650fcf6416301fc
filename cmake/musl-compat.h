/* SPDX-License-Identifier: MIT */
/* What Debian's libstdc++ headers (configured for glibc) take from glibc,
   here with musl: the version test, the locale type, and the character
   class bits of glibc's table, which musl's __ctype_b_loc also provides. */
#define __GLIBC_PREREQ(major, minor) 0
#ifdef __cplusplus
#include <locale.h>
#include <pthread.h>
/* Named in libstdc++'s inline code for timed waits on other clocks; the
   tests make no such waits, so nothing defines them. */
extern "C" int pthread_cond_clockwait(pthread_cond_t *, pthread_mutex_t *, clockid_t,
                                      const struct timespec *);
extern "C" int pthread_mutex_clocklock(pthread_mutex_t *, clockid_t, const struct timespec *);
extern "C" int pthread_rwlock_clockrdlock(pthread_rwlock_t *, clockid_t, const struct timespec *);
extern "C" int pthread_rwlock_clockwrlock(pthread_rwlock_t *, clockid_t, const struct timespec *);
typedef locale_t __locale_t;
enum {
    _ISupper = 1 << 8, _ISlower = 1 << 9, _ISalpha = 1 << 10, _ISdigit = 1 << 11,
    _ISxdigit = 1 << 12, _ISspace = 1 << 13, _ISprint = 1 << 14, _ISgraph = 1 << 15,
    _ISblank = 1 << 0, _IScntrl = 1 << 1, _ISpunct = 1 << 2, _ISalnum = 1 << 3
};
#endif
