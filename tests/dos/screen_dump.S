/* SPDX-License-Identifier: MIT */
# SCREEN.COM: writes DOS's text screen (80 by 25 cells at B800:0000, a
# character and a colour byte each) to standard output, for the DOS test to
# read what the console shows.
        .code16
        .arch   i8086
        .globl  _start
_start:
        movw    $0xb800, %ax
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    $80 * 25 * 2, %cx
        movw    $1, %bx
        movb    $0x40, %ah
        int     $0x21
        movw    $0x4c00, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
