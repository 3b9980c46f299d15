/* SPDX-License-Identifier: MIT */
/* A .COM program: one segment, loaded by DOS at offset 0x100 after the
   program segment prefix, entered at its first byte. Code, data, the
   cleared data and the stack all live in the segment's 64 KiB. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack: from the top of the segment down to the cleared data, and
   never less than this. */
dos_stack_least = 0x2000;

__dos_prefix = 0;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.dos_start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    __stack_top = 0xFFF0;
    /* The memory the program keeps, in paragraphs of 16 bytes from the
       start of its segment prefix: the whole segment. */
    __dos_paragraphs = 0x1000;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*) *(.dtors*) }
}
ASSERT(__bss_end + dos_stack_least <= __stack_top, "the program and its stack do not fit one 64 KiB segment")
