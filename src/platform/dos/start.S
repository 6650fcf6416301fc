/* SPDX-License-Identifier: MIT */
# Start-up of MERIVAST.COM. DOS loads the program at 100h with CS, DS, ES
# and SS all set to its segment, SP near the top, and leaves .bss as it was.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        movzwl  %sp, %esp               # the compiled code uses ESP whole
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dos_main                # 32-bit call: the compiler's functions end in retl
        movb    $0x4c, %ah              # AL holds the exit status
        int     $0x21
