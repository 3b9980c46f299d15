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

// Reads the rest of a control sequence whose introducer (ESC [ or ESC O)
// has been read: parameter bytes 0x30 to 0x3F, then intermediate bytes 0x20
// to 0x2F, then one final byte 0x40 to 0x7E. A byte outside that grammar,
// or a gap, ends the sequence early; whatever was read stays consumed.
void skip_control_sequence(bool csi) {
    int c = next_in_sequence();
    // The Linux console sends its first five function keys as ESC [ [ and
    // a letter, where the second [ would otherwise pass for the final byte.
    if (csi && c == '[') {
        next_in_sequence();
        return;
    }
    while (in_range(c, 0x30, 0x3F)) c = next_in_sequence();
    while (in_range(c, 0x20, 0x2F)) c = next_in_sequence();
}

void read_character(int lead, bool strays);

// What an escape that has just been read stands for. The Escape key alone
// is 27. Everything else that starts with an escape is one key that has no
// character code of its own, so it is 0: a cursor or function key (a
// control sequence), and Alt held with a key, which sends an escape and
// then that key's own bytes, all of a UTF-8 character. `nested` is set for
// the second escape of Alt with a key that itself sends a sequence, such as
// Alt with a cursor key.
int fold_escape(bool nested) {
    int c = next_in_sequence();
    // Nothing more came within the gap: the input ended, or a hang-up cut
    // the read, which the next reader of the terminal meets in its turn.
    if (c < 0) return escape;
    if (c == '[' || c == 'O') {
        skip_control_sequence(c == '[');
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
