// SPDX-License-Identifier: MIT
// The POSIX key read. At a terminal, a key with no character code of its own (a
// cursor or function key) arrives as an escape sequence; it is read to its
// end and counts as code 0, so that nothing of it is left for whatever reads
// the terminal next. A key that sends a character of several bytes (UTF-8)
// is read whole too, and counts as its first byte. Redirected input is
// taken a byte at a time, as it is.
#include "console_io/utf8.h"
#include "platform/platform.h"
#include "platform/ready_posix.h"
#include "platform/terminal_posix.h"

#include <cerrno>
#include <unistd.h>

namespace console_io::platform {
namespace {

constexpr int escape = 27;

// How long the byte after an escape or a UTF-8 lead byte may take to count
// as part of the same key. A terminal sends a whole sequence at once, so
// this only has to cover a slow line; a person cannot type two keys this
// quickly.
constexpr int sequence_gap_ms = 100;

int next_in_sequence() { return read_input_byte_within(sequence_gap_ms); }

bool in_range(int c, int low, int high) { return c >= low && c <= high; }

// Reads a bracketed paste, whose start (ESC [ 200 ~) has been read, to
// its end (ESC [ 201 ~): a terminal sends all of a pasted text between the
// two when the program before asked for it, and none of it is a key. Its
// length has no bound, since whatever is left of it would reach the shell
// as typed commands; a gap ends it, and since the text may come over a
// slow link in parts, that gap is ten times the one within a key.
void skip_paste() {
    static constexpr char end[] = "\x1b[201~";
    constexpr int end_length = sizeof end - 1;
    for (int matched = 0; matched < end_length;) {
        int c = read_input_byte_within(10 * sequence_gap_ms);
        if (c < 0) return;
        if (c == static_cast<unsigned char>(end[matched])) {
            ++matched;
        } else {
            matched = c == escape ? 1 : 0;
        }
    }
}

// Reads the rest of a control sequence whose introducer (ESC [ or ESC O)
// has been read: parameter bytes 0x30 to 0x3F, then intermediate bytes 0x20
// to 0x2F, then one final byte 0x40 to 0x7E. A byte outside that grammar,
// or a gap, ends the sequence early; whatever was read stays consumed. Two
// that a terminal sends go on beyond their final byte: the start of a
// bracketed paste, and an X10 mouse report (ESC [ M), which three bytes of
// button and position follow.
void skip_control_sequence(bool csi) {
    int c = next_in_sequence();
    // The Linux console sends its first five function keys as ESC [ [ and
    // a letter, where the second [ would otherwise pass for the final byte.
    if (csi && c == '[') {
        next_in_sequence();
        return;
    }
    // The parameter bytes, as a number while they are up to three digits.
    int parameter = 0;
    int parameter_bytes = 0;
    for (; in_range(c, 0x30, 0x3F); c = next_in_sequence(), ++parameter_bytes) {
        bool digit = in_range(c, '0', '9') && in_range(parameter, 0, 99);
        parameter = digit ? parameter * 10 + (c - '0') : -1;
    }
    bool intermediates = false;
    for (; in_range(c, 0x20, 0x2F); c = next_in_sequence()) intermediates = true;
    if (!csi || intermediates) return;
    if (c == '~' && parameter_bytes == 3 && parameter == 200) {
        skip_paste();
    } else if (c == 'M' && parameter_bytes == 0) {
        for (int i = 0; i < 3 && next_in_sequence() >= 0; ++i) {}
    }
}

// Reads the rest of a control string whose introducer has been read: an
// operating system command (ESC ], which a terminal sends in reply, such
// as its colours), ended by BEL or by the string terminator ESC \, or a
// device control, application program command, privacy message or start
// of string (ESC P, ESC _, ESC ^, ESC X), ended by ESC \ alone. A gap ends
// it too.
void skip_control_string(bool bell_ends) {
    for (bool after_escape = false;;) {
        int c = next_in_sequence();
        if (c < 0 || (after_escape && c == '\\') || (bell_ends && c == '\a')) return;
        after_escape = c == escape;
    }
}

bool starts_control_string(int c) { return c == 'P' || c == '_' || c == '^' || c == 'X'; }

void read_character(int lead, bool strays);

// What an escape that has just been read stands for. The Escape key alone
// is 27. Everything else that starts with an escape is one key that has no
// character code of its own, so it is 0: a cursor or function key (a
// control sequence), Alt held with a key, which sends an escape and then
// that key's own bytes, all of a UTF-8 character, and what a terminal
// sends on its own (a paste, a mouse report, a reply), read whole, so that
// none of it reaches the shell. `nested` is set for the second escape of
// Alt with a key that itself sends a sequence, such as Alt with a cursor
// key.
int fold_escape(bool nested) {
    int c = next_in_sequence();
    // Nothing more came within the gap: the input ended, or a hang-up cut
    // the read, which the next reader of the terminal meets in its turn.
    if (c < 0) return escape;
    if (c == '[' || c == 'O') {
        skip_control_sequence(c == '[');
    } else if (c == ']' || starts_control_string(c)) {
        skip_control_string(c == ']');
    } else if (c == escape && !nested) {
        fold_escape(true);
    } else {
        read_character(c, false);
    }
    return 0;
}

// Reads the continuation bytes (0x80 to 0xBF) that a UTF-8 lead byte
// announces: one after 0xC2 to 0xDF, two after 0xE0 to 0xEF, three after
// 0xF0 to 0xF4. The first of them has a narrower range after the leads
// whose full range would give an overlong form, a surrogate or a code
// beyond U+10FFFF. Any other byte is no lead. A gap ends a cut character
// with what has arrived. A byte that comes within the gap but cannot
// continue the character is part of the same key press all the same, as
// the byte after an escape is: it is read and dropped, and with `strays`
// set, a key that it starts (an escape or a lead) is read whole too, so
// that none of it is left for whatever reads the terminal next.
void read_character(int lead, bool strays) {
    const utf8_lead bounds = utf8_lead_of(static_cast<unsigned char>(lead));
    int count = bounds.length > 1 ? static_cast<int>(bounds.length) - 1 : 0;
    int low = bounds.second_low;
    int high = bounds.second_high;
    for (; count > 0; --count, low = 0x80, high = 0xBF) {
        int c = next_in_sequence();
        if (c < 0) return;
        if (in_range(c, low, high)) continue;
        if (strays && c == escape) {
            fold_escape(true);
        } else if (strays) {
            read_character(c, false);
        }
        return;
    }
}

} // namespace

key_press read_key() noexcept {
    single_key_mode mode;
    int c = read_input_byte();
    // A terminal has no end of input: a read that finds one met a terminal
    // that hung up, before the wait or during it, and fails as a read
    // already waiting then does, with EIO. Redirected, at the end of the
    // input there is no key to report: 0, as for a key without a code. A
    // failed read is no key either, and says why.
    if (c == no_byte) return {0, terminal_hung_up(STDIN_FILENO) ? EIO : 0};
    if (c == read_failed) return {0, errno != 0 ? errno : EIO};
    if (mode.active() && c == escape) {
        c = fold_escape(false);
    } else if (mode.active()) {
        read_character(c, true);
    }
    return {static_cast<std::int16_t>(c), 0};
}

} // namespace console_io::platform
