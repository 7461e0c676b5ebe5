// Any bytes as a program's output on the console, and keys between them:
// the terminal must draw or ignore them, never crash, and keep every cell
// a character of the text font in the PC's colours. Each input gets a
// terminal of its own, so that no half-read escape sequence carries over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal_screen.h"

namespace {

// The program's output: the input without its keys.
std::string Output(const uint8_t* data, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            i += 2;
            continue;
        }
        out += static_cast<char>(data[i]);
    }
    return out;
}

// Left out until the console guards against them, five faults of libvterm
// 0.1.4 (Debian 12's), all counted generously:
// - a control sequence with 16 or more parameters: they go into an array of
//   16 without a bound, over the output callback that follows it, and the
//   next key or reply calls a wild pointer. Every ; and : since the last
//   final byte (40h to 7Eh) counts, wherever it stands;
// - REP (CSI b) before anything was printed: it repeats a character of width
//   0 and never ends. Every sequence that begins with ESC [ or 9Bh and ends
//   in b counts, whatever stands between (controls, intermediate bytes and
//   bytes above 7Fh between the ESC and the [ too);
// - a C1 control written in UTF-8 (C2h 80h to C2h 9Fh) at the start of a
//   line: it takes the cursor to column -1, and an erase from there (CSI K,
//   CSI J, CSI X) follows a null pointer. Every 80h to 9Fh after a C2h
//   counts, wherever they stand;
// - an OSC or DCS string that holds a control (BEL and DEL too) and an ESC
//   (ESC ] ESC 19h \, ESC P ESC 7Fh \, ESC ] ESC 07h \, or ESC P i 01h ESC
//   with the \ in the next write): it is copied with a length that reaches
//   past the bytes it was given. Every string that begins with ESC ] or
//   ESC P (or X, ^, _) counts until a BEL or a \ after an ESC, whatever
//   stands between;
// - a status request (ESC P $ q) for a setting it does not know (all but
//   m, r, s, SP q: ESC P $ q SP BEL, ESC P $ q ` BEL): the reply is formatted
//   from a pointer that is not one. Every DCS string whose text (its
//   controls left out: ESC P $ CR q _ BEL) begins with $q counts.
bool Unsafe(const std::string& out) {
    int separators = 0;
    enum { kText, kEscape, kSequence } state = kText;
    bool afterC2 = false;  // a C2h came before
    bool string = false;   // in a string command
    std::string request;   // a DCS string's first two bytes
    bool dcs = false;
    bool control = false, escape = false;  // what the string held so far
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // The decoder waits for the rest of a character across controls and
        // escape sequences (and their bytes above 7Fh), so the pair may lie
        // far apart.
        if (afterC2 && c >= 0x80 && c <= 0x9F) return true;
        afterC2 = afterC2 || c == 0xC2;
        if (c == ';' || c == ':') {
            if (++separators >= 16) return true;
        } else if (c >= 0x40 && c <= 0x7E) {
            separators = 0;
        }
        if (string) {
            if (dcs && request == "$q") return true;
            // Controls inside the string do not count as its text.
            if (dcs && request.size() < 2 && c >= 0x20) request += static_cast<char>(c);
            // A control after an ESC counts even when it is the BEL that
            // would end the string.
            if (escape && (c < 0x20 || c == 0x7F) && c != 0x1B) return true;
            if (c == 0x07 || (c == '\\' && escape)) {
                string = false;
            } else if (c == 0x1B) {
                escape = true;
            } else if (c < 0x20 || c == 0x7F) {
                control = true;
            }
            if (control && escape) return true;
        }
        if (c == 0x1B) {
            state = kEscape;
        } else if (c == 0x9B) {
            state = kSequence;
        } else if (state == kEscape) {
            // Controls, intermediate bytes and bytes above 7Fh may come
            // between ESC and [.
            if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
                string = true;
                control = escape = false;
                dcs = c == 'P';
                request.clear();
            }
            if (c == '[') {
                state = kSequence;
            } else if (c >= 0x30 && c <= 0x7E) {
                state = kText;
            }
        } else if (state == kSequence && c >= 0x40 && c <= 0x7E) {
            if (c == 'b') return true;
            state = kText;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Unsafe(Output(data, size))) return 0;
    startup::TerminalScreen screen;
    // Byte 0xFF followed by two bytes is a key; the rest is output, fed in
    // pieces as a terminal gets it.
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFF || i + 2 >= size) continue;
        screen.Feed(reinterpret_cast<const char*>(data + start), i - start);
        screen.Key(data[i + 1] == 0 ? std::string("\0", 1) + static_cast<char>(data[i + 2])
                                    : std::string(1, static_cast<char>(data[i + 1])));
        i += 2;
        start = i + 1;
    }
    if (start < size) screen.Feed(reinterpret_cast<const char*>(data + start), size - start);
    screen.TakeReplies();
    for (int row = 0; row < startup::kConsoleRows; ++row) {
        for (int col = 0; col < startup::kConsoleCols; ++col) {
            if (screen.At(row, col).attribute & 0x80) __builtin_trap();
        }
    }
    if (screen.CursorRow() < 0 || screen.CursorRow() >= startup::kConsoleRows ||
        screen.CursorCol() < 0 || screen.CursorCol() >= startup::kConsoleCols) {
        __builtin_trap();
    }
    return 0;
}
