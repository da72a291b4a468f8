# Entry of VT3.COM. DOS starts a .COM with CS=DS=ES=SS at the PSP and the
# stack at the top of whatever memory it gave; the program keeps only its
# 47,872-byte block, so the stack moves inside it before anything else runs.
# The C++ code is 32-bit-operand real-mode code: it is called with calll and
# returns with retl.

    .code16
    # The block: BB00h bytes from the PSP; the stack ends at its top.
    .set BlockTop, 0xBB00
#ifdef VT3_STACK_PROBE
    .set StackProbeGuard, 2048
    .set StackProbePattern, 0x5A
#endif
    .section .text.entry, "ax"
    .globl ComEntry
ComEntry:
    cld
    # Less memory than the block itself: end at once, silently.
    movw 2, %ax                 # PSP:0002, the segment just past our memory
    movw %cs, %bx
    subw %bx, %ax
    cmpw $(BlockTop >> 4), %ax
    jae 1f
    int $0x20
1:
    cli
    movw %cs, %ax
    movw %ax, %ss
    movl $BlockTop, %esp
    sti
    xorl %ebp, %ebp

#ifdef VT3_STACK_PROBE
    # Measuring build: the stack and 2 KB below it get a pattern, so that the
    # end of the run can tell how deep the stack went.
    movw $StackTop, %cx
    movw %cx, %di
    subw $StackBytes, %di
    subw $StackProbeGuard, %di
    subw %di, %cx
    movb $StackProbePattern, %al
    rep stosb
#endif

    # Cleared data.
    movw $BssStart, %di
    movw $BssEnd, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    # Constructors of static objects: 4-byte pointers.
    movw $InitArrayStart, %si
2:  cmpw $InitArrayEnd, %si
    jae 3f
    pushw %si
    movl (%si), %eax
    calll *%eax
    popw %si
    addw $4, %si
    jmp 2b
3:
    calll DosMain
    # DosMain does not return; should it, end the process all the same.
    movw $0x4C00, %ax
    int $0x21

# int 23h: DOS calls it on Ctrl+C or Ctrl+Break with the registers of
# whatever was running; the handler never returns, so it gets our own
# segments and a fresh stack.
    .globl BreakEntry
BreakEntry:
    cli
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $BlockTop, %esp
    sti
    cld
    xorl %ebp, %ebp
    movl BreakRoutine, %eax
    calll *%eax
    movw $0x4C00, %ax
    int $0x21
    .section .note.GNU-stack,"",@progbits
