/* SPDX-License-Identifier: MIT */
# Start-up of MERIVAST.COM. DOS loads the program at 100h with CS, DS, ES
# and SS all set to its segment, SP near the top, and leaves .bss as it was.
#undef i386                             /* the preprocessor's, not the .arch name */
#include "command/version.h"
        .code16
        .section .text.start, "ax"
        .globl  _start
# The compiled code needs a 386. Up to cpu_386, and in too_old, 8086 code
# alone (the assembler refuses anything newer) tells an older CPU by FLAGS
# bits 12-15: always set on an 8086, 8088 or 80186, always clear in real mode
# on an 80286, and free to change on a 386 or later.
        .arch   i8086
_start:
        cld
        pushf                           # FLAGS as they were, for later
        pushf
        popw    %ax
        andb    $0x0f, %ah              # bits 12-15 cleared
        pushw   %ax
        popf
        pushf
        popw    %ax
        cmpb    $0xf0, %ah
        jae     too_old                 # they stayed set: 8086, 8088, 80186
        orb     $0xf0, %ah              # bits 12-15 set
        pushw   %ax
        popf
        pushf
        popw    %ax
        popf
        testb   $0xf0, %ah
        jz      too_old                 # none could be set: 80286
        .arch   i386
cpu_386:
        movzwl  %sp, %esp               # the compiled code uses ESP whole
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dos_main                # 32-bit call: the compiler's functions end in retl
        movb    $0x4c, %ah              # AL holds the exit status
        int     $0x21

        .arch   i8086
# The banner, as the program writes it, and what it needs; status 1.
too_old:
        movw    $cpu_message, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4c01, %ax
        int     $0x21
cpu_message:
        .ascii  "\r\nMERIVAST -- Version ", MERIVAST_VERSION, "\r\n"
        .ascii  "Needs an 80386 or later\r\n$"
        .arch   i386

        .section .note.GNU-stack, "", @progbits   # no executable stack asked for
