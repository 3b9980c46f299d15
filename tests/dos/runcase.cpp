// SPDX-License-Identifier: MIT
// RUNCASE.COM: runs one program in DOS the way the DOSBox tests need it,
// with what DOS's command interpreter cannot do itself.
//
//   RUNCASE [/C:handle] [/S] [/W:file] report errors keys program [arguments]
//
// - /C:handle: the program starts with that standard handle (0, 1 or 2)
//   closed, which RUNCASE puts back after it;
// - /S: the program starts in a short block of memory, 32 KiB, less than
//   the segment that a .COM program counts on;
// - /W:file: the bytes of the program's writes to handles 1 and 2, in the
//   order it made them and as it handed them to DOS, go to that file too
//   (the first 8 KiB of them), so that what reaches a device is seen as
//   the program sent it, whatever the device makes of it;
// - errors: a file that the program's standard error (handle 2) is
//   duplicated onto (functions 45h and 46h), or - to leave handle 2 alone;
// - keys: - or keys in hexadecimal, scan code and character, separated by
//   commas (1C0D is Enter, 4800 the cursor key Up), put into the BIOS
//   keyboard buffer before the program starts (INT 16h function 05h);
// - program: the program to run (function 4Bh), given the rest of the
//   command tail as its own, blanks and all.
// Standard input and output are RUNCASE's own, which the program inherits.
// The report file gets one line: the program's exit status and how it
// ended (function 4Dh), the number of writes it made to handle 1, how many
// of them came before its first key read (function 07h; 65535 when it read
// none), the number of bytes it wrote to handles 1 and 2, the number of
// bytes that DOS still held for the next reader of the console (functions
// 0Bh and 06h, which see what DOS has taken from the keyboard as well as
// the keyboard buffer; 0 when standard input is not the console), and the
// number of keys it left in the keyboard buffer.
#include "platform/dos_call.h"

#include <cstddef>
#include <cstdint>

using console_io::dos::call;
using console_io::dos::offset_of;
using console_io::dos::registers;

extern "C" {
extern const volatile unsigned char __dos_prefix[256];
// For the interrupt handler and the program's start, which change the
// segment registers and the stack.
[[gnu::used]] std::uint32_t runcase_saved_esp;
[[gnu::used]] std::uint16_t runcase_old_int21[2];
[[gnu::used]] std::uint16_t runcase_writes;
[[gnu::used]] std::uint16_t runcase_writes_before_key = 0xFFFF;
// The bytes written to handles 1 and 2, and where the next of them goes
// with room for how many more (none unless /W asks for them).
[[gnu::used]] std::uint16_t runcase_written;
[[gnu::used]] std::uint16_t runcase_kept_at;
[[gnu::used]] std::uint16_t runcase_kept_room;
void runcase_int21();
}

// Counts the writes to handle 1 (function 40h with BX = 1) and notes the
// count at the first key read; keeps the bytes of the writes to handles 1
// and 2 while there is room for them; then goes on to DOS.
asm(R"(
    .pushsection .text.runcase_int21, "ax", @progbits
    .code16
    .globl runcase_int21
runcase_int21:
    cmpb $0x07, %ah
    jne 2f
    cmpw $0xFFFF, %cs:runcase_writes_before_key
    jne 1f
    pushw %ax
    movw %cs:runcase_writes, %ax
    movw %ax, %cs:runcase_writes_before_key
    popw %ax
    jmp 1f
2:
    cmpb $0x40, %ah
    jne 1f
    cmpw $1, %bx
    jne 3f
    incw %cs:runcase_writes
    jmp 4f
3:
    cmpw $2, %bx
    jne 1f
4:
    addw %cx, %cs:runcase_written
    pushf
    pushw %ax
    pushw %cx
    pushw %si
    pushw %di
    pushw %es
    movw %cs:runcase_kept_room, %ax
    cmpw %ax, %cx
    jbe 5f
    movw %ax, %cx
5:
    subw %cx, %cs:runcase_kept_room
    movw %cs:runcase_kept_at, %di
    addw %cx, %cs:runcase_kept_at
    movw %dx, %si
    pushw %cs
    popw %es
    cld
    rep movsb
    popw %es
    popw %di
    popw %si
    popw %cx
    popw %ax
    popf
1:
    ljmp *%cs:runcase_old_int21
    .code16gcc
    .popsection
)");

namespace {

// The command tail, split into the words that RUNCASE reads; the rest of
// it, from the blank after the program's name, is the program's tail.
char tail[128];
std::size_t tail_size = 0;
std::size_t tail_at = 0;

void read_tail() {
    std::size_t n = __dos_prefix[0x80];
    if (n > 127) n = 127;
    for (std::size_t i = 0; i < n && __dos_prefix[0x81 + i] != '\r'; ++i) {
        tail[tail_size++] = static_cast<char>(__dos_prefix[0x81 + i]);
    }
}

// The next word of the tail, ended by a NUL in place of the blank after it.
char* next_word() {
    while (tail_at < tail_size && tail[tail_at] == ' ') ++tail_at;
    char* word = tail + tail_at;
    while (tail_at < tail_size && tail[tail_at] != ' ') ++tail_at;
    if (tail_at < tail_size) {
        tail[tail_at++] = '\0';
    } else {
        tail[tail_size] = '\0';
        tail_at = tail_size;
    }
    return word;
}

bool is_dash(const char* word) { return word[0] == '-' && word[1] == '\0'; }

void say(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    call({.ax = 0x4000, .bx = 2, .cx = static_cast<std::uint16_t>(n), .dx = offset_of(text)});
}

[[noreturn]] void fail(const char* why) {
    say("RUNCASE: ");
    say(why);
    say("\r\n");
    console_io::dos::exit(255);
}

std::uint16_t create(const char* name) {
    registers r = call({.ax = 0x3C00, .cx = 0, .dx = offset_of(name)});
    if (r.carry) fail("cannot create a file");
    return r.ax;
}

// INT 16h: function 01h tells whether a key is waiting, 00h takes it, 05h
// puts one into the buffer.
bool key_waiting() {
    std::uint16_t ax = 0x0100;
    bool none = false;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
    return !none;
}

void take_key() {
    std::uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory");
}

void put_key(std::uint16_t key) {
    std::uint16_t ax = 0x0500;
    asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "memory");
    if ((ax & 0xFF) != 0) fail("the keyboard buffer is full");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    fail("a key is not in hexadecimal");
}

void put_keys(const char* keys) {
    while (*keys != '\0') {
        std::uint16_t key = 0;
        for (; *keys != '\0' && *keys != ','; ++keys) {
            key = static_cast<std::uint16_t>(key * 16 + hex_digit(*keys));
        }
        put_key(key);
        if (*keys == ',') ++keys;
    }
}

// Whether standard input is the console's input (function 44h/00h: a
// character device, with bit 0 of its device word set).
bool input_is_console() {
    registers r = call({.ax = 0x4400, .bx = 0});
    return !r.carry && (r.dx & 0x81) == 0x81;
}

// Takes what DOS holds for the next reader of the console, which function
// 0Bh tells and function 06h reads: a byte that DOS has already taken from
// the keyboard, such as the second byte of a key without a character code,
// as well as the keys in the keyboard buffer. Returns how many bytes there
// were; a console that never runs dry stops it after more than the
// keyboard buffer can hold.
unsigned take_console_bytes() {
    if (!input_is_console()) return 0;
    unsigned taken = 0;
    for (; taken < 64 && (call({.ax = 0x0B00}).ax & 0xFF) != 0; ++taken) {
        call({.ax = 0x0600, .dx = 0xFF});
    }
    return taken;
}

// The bytes of the program's writes that /W keeps.
char kept[8192];

// Function 4Bh's parameter block: the environment (0, a copy of RUNCASE's),
// the command tail and the two file control blocks, as far pointers.
struct exec_block {
    std::uint16_t environment;
    std::uint16_t tail_offset, tail_segment;
    std::uint16_t fcb1_offset, fcb1_segment;
    std::uint16_t fcb2_offset, fcb2_segment;
};

char child_tail[128];
exec_block block;

std::uint16_t segment() {
    std::uint16_t cs = 0;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// Runs the program; DOS may change every register on the way, the stack
// and the segment registers too, which all come back from what they were.
bool execute(const char* program) {
    std::uint16_t ax = 0x4B00;
    std::uint16_t bx = offset_of(&block);
    std::uint16_t dx = offset_of(program);
    bool failed = false;
    asm volatile(R"(
        pushl %%ebp
        movl %%esp, %%cs:runcase_saved_esp
        int $0x21
        movw %%cs, %%bx
        movw %%bx, %%ds
        movw %%bx, %%es
        movw %%bx, %%ss
        movl %%cs:runcase_saved_esp, %%esp
        popl %%ebp
    )"
                 : "+a"(ax), "+b"(bx), "+d"(dx), "=@ccc"(failed)
                 :
                 : "ecx", "esi", "edi", "memory");
    return !failed;
}

void hook_int21() {
    std::uint16_t ax = 0x3521;
    std::uint16_t bx = 0;
    std::uint16_t es = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %2\n\tpopw %%es"
                 : "+a"(ax), "=b"(bx), "=r"(es)
                 :
                 : "memory");
    runcase_old_int21[0] = bx;
    runcase_old_int21[1] = es;
    call({.ax = 0x2521, .dx = offset_of(reinterpret_cast<const void*>(&runcase_int21))});
}

void unhook_int21() {
    std::uint16_t ds = runcase_old_int21[1];
    std::uint16_t ax = 0x2521;
    asm volatile("pushw %%ds\n\tmovw %2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax)
                 : "d"(runcase_old_int21[0]), "r"(ds)
                 : "memory");
}

// Function 49h, which takes the block's segment in ES.
void free_block(std::uint16_t block_segment) {
    std::uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(block_segment)
                 : "memory", "cc");
}

// A number in decimal at text, returning the end.
char* put_number(char* text, unsigned value) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *text++ = digits[--n];
    return text;
}

void write_file(const char* name, const char* bytes, std::size_t n) {
    std::uint16_t file = create(name);
    call({.ax = 0x4000, .bx = file, .cx = static_cast<std::uint16_t>(n), .dx = offset_of(bytes)});
    call({.ax = 0x3E00, .bx = file});
}

char* put_text(char* text, const char* what) {
    while (*what != '\0') *text++ = *what++;
    return text;
}

} // namespace

int main(int, char**) {
    read_tail();
    char* report = next_word();
    bool close_one = false;
    bool short_memory = false;
    std::uint16_t closed = 0;
    std::uint16_t saved_closed = 0;
    const char* writes_file = nullptr;
    for (; report[0] == '/'; report = next_word()) {
        char option = static_cast<char>(report[1] & ~0x20);
        if (option == 'S' && report[2] == '\0') {
            short_memory = true;
        } else if (option == 'C' && report[2] == ':' && report[3] >= '0' && report[3] <= '2' &&
                   report[4] == '\0') {
            close_one = true;
            closed = static_cast<std::uint16_t>(report[3] - '0');
        } else if (option == 'W' && report[2] == ':' && report[3] != '\0') {
            writes_file = report + 3;
        } else {
            fail("the options are /C:0, /C:1, /C:2, /S and /W:file");
        }
    }
    if (writes_file != nullptr) {
        runcase_kept_at = offset_of(kept);
        runcase_kept_room = sizeof kept;
    }
    char* errors = next_word();
    char* keys = next_word();
    char* program = next_word();
    if (*program == '\0') fail("usage: RUNCASE report errors keys program [arguments]");

    // The program's tail: what follows its name, with the blank before it.
    std::size_t n = 0;
    if (tail_at < tail_size) {
        child_tail[1 + n++] = ' ';
        for (std::size_t i = tail_at; i < tail_size; ++i) child_tail[1 + n++] = tail[i];
    }
    child_tail[0] = static_cast<char>(n);
    child_tail[1 + n] = '\r';
    std::uint16_t cs = segment();
    block = {0, offset_of(child_tail), cs, 0x5C, cs, 0x6C, cs};

    std::uint16_t saved_error = 0;
    bool redirect = !is_dash(errors);
    if (redirect) {
        std::uint16_t file = create(errors);
        saved_error = call({.ax = 0x4500, .bx = 2}).ax;
        if (call({.ax = 0x4600, .bx = file, .cx = 2}).carry) fail("cannot duplicate onto handle 2");
        call({.ax = 0x3E00, .bx = file});
    }
    take_console_bytes();
    while (key_waiting()) take_key();
    if (!is_dash(keys)) put_keys(keys);
    if (close_one) {
        saved_closed = call({.ax = 0x4500, .bx = closed}).ax;
        call({.ax = 0x3E00, .bx = closed});
    }

    // All the free memory but 32 KiB is taken, and given back after.
    std::uint16_t taken = 0;
    if (short_memory) {
        std::uint16_t largest = call({.ax = 0x4800, .bx = 0xFFFF}).bx;
        constexpr std::uint16_t left_free = 0x800;
        if (largest <= left_free) fail("there is not enough memory to make short");
        registers r = call({.ax = 0x4800, .bx = static_cast<std::uint16_t>(largest - left_free)});
        if (r.carry) fail("cannot take memory");
        taken = r.ax;
    }

    hook_int21();
    bool started = execute(program);
    unhook_int21();

    if (short_memory) free_block(taken);
    if (close_one) {
        call({.ax = 0x4600, .bx = saved_closed, .cx = closed});
        call({.ax = 0x3E00, .bx = saved_closed});
    }
    unsigned held = take_console_bytes();
    unsigned left = 0;
    for (; key_waiting(); ++left) take_key();
    if (redirect) {
        call({.ax = 0x4600, .bx = saved_error, .cx = 2});
        call({.ax = 0x3E00, .bx = saved_error});
    }
    if (!started) fail("cannot start the program");
    std::uint16_t how = call({.ax = 0x4D00}).ax;

    char line[80];
    char* end = put_text(line, "status ");
    end = put_number(end, how & 0xFF);
    end = put_text(end, " ended ");
    end = put_number(end, how >> 8);
    end = put_text(end, " writes ");
    end = put_number(end, runcase_writes);
    end = put_text(end, " before_key ");
    end = put_number(end, runcase_writes_before_key);
    end = put_text(end, " written ");
    end = put_number(end, runcase_written);
    end = put_text(end, " held ");
    end = put_number(end, held);
    end = put_text(end, " left ");
    end = put_number(end, left);
    end = put_text(end, "\r\n");
    write_file(report, line, static_cast<std::size_t>(end - line));
    if (writes_file != nullptr) {
        write_file(writes_file, kept, static_cast<std::size_t>(runcase_kept_at - offset_of(kept)));
    }
    return 0;
}
