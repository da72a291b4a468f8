# The resident part of KEYS.COM: an int 21h front that, before DOS reads a
# key for the program or starts a child for it, has HookSnapshot dump the
# screen on a stack of its own. Every other call goes straight on to DOS.

    .code16
    .text
    .globl Int21Front
Int21Front:
    pushfw
    cmpb $0x4B, %ah
    je 1f
    cmpb $0x06, %ah
    je 1f
    cmpb $0x07, %ah
    je 1f
    cmpb $0x08, %ah
    je 1f
    popfw
    ljmp *%cs:OldInt21
1:
    popfw
    pushal
    pushw %ds
    pushw %es
    movw %ax, %cs:HookAx
    movw %bx, %cs:HookBx
    movw %dx, %cs:HookDx
    movw %ds, %cs:HookDs
    movw %es, %cs:HookEs
    movw %ss, %cs:HookSs
    movl %esp, %cs:HookSp
    movw %cs, %ax
    cli
    movw %ax, %ss
    movl $(HookStack + 1024), %esp
    sti
    movw %ax, %ds
    movw %ax, %es
    cld
    calll HookSnapshot
    cli
    movw %cs:HookSs, %ss
    movl %cs:HookSp, %esp
    sti
    popw %es
    popw %ds
    popal
    ljmp *%cs:OldInt21

    .section .note.GNU-stack,"",@progbits
