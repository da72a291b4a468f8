/* VT3.COM: a flat image loaded at offset 100h of the program's segment, with
   the program's whole memory block laid out inside the 47,872 bytes (BB00h)
   that start-up keeps: code, constants and data (the file), then the cleared
   data, the load area of the title picture and, at the top, the stack. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(ComEntry)

BlockBytes = 0xBB00;
StackBytes = 0x600;
LoadAreaBytes = 13920;
StackTop = BlockBytes;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : ALIGN(4) {
        InitArrayStart = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        InitArrayEnd = .;
    }
    .data : { *(.data .data.*) }
    ImageEnd = .;
    .bss (NOLOAD) : ALIGN(2) {
        BssStart = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(2);
        BssEnd = .;
    }
    .loadarea (NOLOAD) : ALIGN(2) {
        LoadAreaStart = .;
        *(.loadarea)
        LoadAreaEnd = .;
    }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}

/* Program, constants and data (the file and its cleared data) may take at
   most what is left of the block after the PSP, the load area and the
   stack: 47,872 - 256 - 13,920 - 1,536 = 32,160 bytes. */
ASSERT(BssEnd - 0x100 <= BlockBytes - 0x100 - LoadAreaBytes - StackBytes,
       "program, constants and data exceed 32,160 bytes")
ASSERT(LoadAreaEnd <= StackTop - StackBytes, "the load area overlaps the stack")
