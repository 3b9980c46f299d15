// SPDX-License-Identifier: MIT
// The start of a .COM program. DOS enters it at offset 0x100 with every
// segment register on the program segment prefix and the stack wherever it
// put it. The code that the compiler makes for 16-bit mode still forms
// addresses in 32-bit registers, so the stack it is given lies wholly in
// the segment, with the upper halves of ESP and EBP zero, and the
// floating-point unit starts in its own initial state (every exception
// masked, 64-bit significands, rounding to nearest). Then the data that
// starts as zero (.bss, which the file does not hold) is cleared, the
// global constructors run, main is called with the words of the command
// tail, and the program ends with main's status after the destructors that
// the constructors registered.
#include "platform/dos_call.h"

#include <cstddef>
#include <cstdint>

int main(int argc, char** argv);

extern "C" {
// From the linker script.
extern char __bss_start[];
extern char __bss_end[];
extern void (*const __init_array_start[])();
extern void (*const __init_array_end[])();
// The program segment prefix, at the segment's first byte.
extern const volatile unsigned char __dos_prefix[256];

[[noreturn]] void dos_start();
}

// Before anything else: DOS must have given the program its whole segment
// (the segment prefix's word at offset 2 is the first paragraph past the
// memory it got), and the program gives back the memory beyond it, so that
// a program it starts finds the rest free. The stack runs down from the
// top of the segment.
asm(R"(
    .pushsection .text.dos_start, "ax", @progbits
    .globl _start
_start:
    movw %cs:2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__dos_paragraphs, %ax
    jb 1f
    movw $0x4A00, %ax
    movw $__dos_paragraphs, %bx
    int $0x21
    movl $__stack_top, %esp
    xorl %ebp, %ebp
    cld
    fninit
    calll dos_start
1:
    movw $0x4000, %ax
    movw $2, %bx
    movw $dos_no_room_end - dos_no_room, %cx
    movw $dos_no_room, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21
dos_no_room:
    .ascii "not enough memory for the program and its stack\r\n"
dos_no_room_end:
    .popsection
)");

namespace {

// The destructors of static objects, in the order they were registered.
struct exit_call {
    void (*function)(void*);
    void* argument;
};
constexpr int most_exit_calls = 32;
exit_call exit_calls[most_exit_calls];
int exit_call_count = 0;

// The command tail: at most 127 bytes after the program's name, ended by a
// carriage return, in the segment prefix at offset 0x80 (its length first).
// Copied before anything can overwrite it; its words, split at blanks and
// tabs, are the arguments. argv[0] is the empty string.
constexpr std::size_t tail_most = 127;
char tail[tail_most + 1];
char no_name[] = "";
// Room for the most words the tail can hold, one byte each with a blank
// between them, after argv[0] and before the null pointer that ends them.
char* arguments[1 + (tail_most + 1) / 2 + 1];

int split_tail() {
    const volatile unsigned char* prefix = __dos_prefix;
    std::size_t n = prefix[0x80];
    if (n > tail_most) n = tail_most;
    for (std::size_t i = 0; i < n; ++i) {
        tail[i] = static_cast<char>(prefix[0x81 + i]);
        if (tail[i] == '\r') n = i;
    }
    tail[n] = '\0';
    int argc = 0;
    arguments[argc++] = no_name;
    for (std::size_t i = 0; i < n;) {
        while (i < n && (tail[i] == ' ' || tail[i] == '\t')) tail[i++] = '\0';
        if (i == n) break;
        arguments[argc++] = tail + i;
        while (i < n && tail[i] != ' ' && tail[i] != '\t') ++i;
    }
    arguments[argc] = nullptr;
    return argc;
}

} // namespace

extern "C" {

void* __dso_handle = nullptr;

int __cxa_atexit(void (*function)(void*), void* argument, void*) {
    if (exit_call_count == most_exit_calls) return -1;
    exit_calls[exit_call_count++] = {function, argument};
    return 0;
}

void dos_start() {
    auto* cleared = reinterpret_cast<volatile char*>(__bss_start);
    while (cleared != reinterpret_cast<volatile char*>(__bss_end)) *cleared++ = 0;
    for (auto* construct = __init_array_start; construct != __init_array_end; ++construct) {
        (*construct)();
    }
    int argc = split_tail();
    int status = main(argc, arguments);
    while (exit_call_count > 0) {
        --exit_call_count;
        exit_calls[exit_call_count].function(exit_calls[exit_call_count].argument);
    }
    console_io::dos::exit(status);
}

} // extern "C"
