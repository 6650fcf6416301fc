/* SPDX-License-Identifier: MIT */
/* A .COM image: code and data from offset 100h of the program's segment,
   linked as ELF and then copied out as a flat binary. */
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __bss_start = .;
    .bss : { *(.bss .bss.*) *(COMMON) }
    __bss_end = .;

    /* The command tail in the program segment prefix. */
    psp_command_tail = 0x80;

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.init_array*) *(.fini_array*) }
}

/* Code, data and .bss share the 64 KB segment with the stack below FFFEh. */
ASSERT(__bss_end <= 0xE000, "MERIVAST.COM leaves too little room for its stack")

/* The file holds code and data up to .bss, and must stay under 4 KB. */
ASSERT(__bss_start - 0x100 < 4096, "MERIVAST.COM is 4 KB or more")
