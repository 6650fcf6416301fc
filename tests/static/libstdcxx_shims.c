/* SPDX-License-Identifier: MIT */
/* Debian's libstdc++.a and libgcc_eh.a were built against glibc; the static
   musl unit tests link them, so the few glibc symbols they name live here. */
#include <link.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/random.h>

/* Never claim to be single-threaded: the reference counts stay atomic. */
char __libc_single_threaded = 0;

uint32_t arc4random(void)
{
    uint32_t value = 0;
    while (getrandom(&value, sizeof value, 0) != (ssize_t)sizeof value) {
    }
    return value;
}

/* glibc's layout; only i386 has the data base (ARM finds its tables with
   musl's __gnu_Unwind_Find_exidx instead). */
struct dl_find_object {
    unsigned long long dlfo_flags;
    void *dlfo_map_start;
    void *dlfo_map_end;
    struct link_map *dlfo_link_map;
    void *dlfo_eh_frame;
#if defined(__i386__)
    void *dlfo_eh_dbase;
    unsigned int dlfo_eh_dbase_pad;
#endif
    unsigned long long reserved[7];
};

struct lookup {
    uintptr_t pc;
    struct dl_find_object *result;
};

static int find_in(struct dl_phdr_info *info, size_t size, void *data)
{
    (void)size;
    struct lookup *lookup = data;
    const ElfW(Phdr) *frames = NULL;
    int found = 0;
    for (size_t i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) *ph = &info->dlpi_phdr[i];
        uintptr_t start = info->dlpi_addr + ph->p_vaddr;
        if (ph->p_type == PT_LOAD && lookup->pc >= start && lookup->pc < start + ph->p_memsz) {
            lookup->result->dlfo_map_start = (void *)start;
            lookup->result->dlfo_map_end = (void *)(start + ph->p_memsz);
            found = 1;
        }
        if (ph->p_type == PT_GNU_EH_FRAME)
            frames = ph;
    }
    if (!found || frames == NULL)
        return 0;
    lookup->result->dlfo_flags = 0;
    lookup->result->dlfo_link_map = NULL;
    lookup->result->dlfo_eh_frame = (void *)(info->dlpi_addr + frames->p_vaddr);
#if defined(__i386__)
    /* No data-relative pointers in the tables of a static, non-PIE link. */
    lookup->result->dlfo_eh_dbase = NULL;
#endif
    return 1;
}

/* The unwinder asks where the unwind tables of the code at pc are. */
int _dl_find_object(void *pc, struct dl_find_object *result)
{
    struct lookup lookup = {(uintptr_t)pc, result};
    return dl_iterate_phdr(find_in, &lookup) == 1 ? 0 : -1;
}

#if defined(__powerpc64__)
#include <stdlib.h>
/* ppc64el: libstdc++.a and libgcc.a also carry glibc's IEEE 128-bit long
   double entry points, and name the symbol by which glibc marks that it
   keeps the hardware capabilities in the thread block for
   __builtin_cpu_supports. musl has neither; the unit tests use no 128-bit
   long double, so these only make the link, and stop a test that did. */
void __parse_hwcap_and_convert_at_platform(void) {}
void __strtoieee128_l(void) { abort(); }
void __vsnprintfieee128(void) { abort(); }
void __frexpieee128(void) { abort(); }
#endif
