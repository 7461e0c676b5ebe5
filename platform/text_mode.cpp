// The 80 x 25 colour text screen. What is printed also goes to standard
// output, so messages can be read in the terminal as well.
#include <cstdio>
#include <cstring>

#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

// Moves rows 1 to 24 up by one and blanks the last in the current colours, not those of the row
// above it. NewLine calls it with row at 25, so row must be put back to 24 before anything is
// written.
void Scroll(detail::TextState& t) {
    std::memmove(t.chars[0], t.chars[1], sizeof(t.chars[0]) * 24);
    std::memmove(t.attrs[0], t.attrs[1], sizeof(t.attrs[0]) * 24);
    std::memmove(t.styles[0], t.styles[1], sizeof(t.styles[0]) * 24);
    std::memset(t.styles[24], 0, 80);
    std::memset(t.chars[24], ' ', 80);
    std::memset(t.attrs[24], static_cast<uint8_t>(t.bg << 4 | t.fg), 80);
    t.row = 24;
}

void NewLine(detail::TextState& t) {
    t.col = 0;
    if (++t.row > 24) Scroll(t);
}

}  // namespace

void TextMode() {
    detail::Vga().graphics = false;
    detail::TextState& t = detail::Text();
    // The colours come first, because ClearText fills the screen with them.
    t.fg = 7;
    t.bg = 0;
    t.cursorShown = false;
    t.blink = true;
    std::memset(t.styles, 0, sizeof(t.styles));
    ClearText();
}

void TextColor(int fg, int bg) {
    detail::TextState& t = detail::Text();
    // The masks keep fg in 0..15 and bg in 0..7, so that both fit the attribute byte bg << 4 | fg:
    // 7 on 1 gives 0x17.
    t.fg = fg & 15;
    t.bg = bg & 7;
}

void ClearText() {
    detail::TextState& t = detail::Text();
    std::memset(t.chars, ' ', sizeof(t.chars));
    std::memset(t.attrs, static_cast<uint8_t>(t.bg << 4 | t.fg), sizeof(t.attrs));
    std::memset(t.styles, 0, sizeof(t.styles));
    t.row = 0;
    t.col = 0;
    ++t.changes;
}

void Print(const std::string& s) {
    detail::TextState& t = detail::Text();
    for (char ch : s) {
        if (ch == '\n') {
            // A row filled to column 79 has already moved on, so a newline right after it is
            // swallowed: 80 characters and a newline take one row, not two. The flag lives in the
            // shared state, so this also holds for PrintLine's separate second call.
            if (!t.justWrapped) NewLine(t);
            t.justWrapped = false;
            continue;
        }
        t.justWrapped = false;
        if (ch == '\r') {
            t.col = 0;
            continue;
        }
        t.chars[t.row][t.col] = static_cast<uint8_t>(ch);
        t.attrs[t.row][t.col] = static_cast<uint8_t>(t.bg << 4 | t.fg);
        t.styles[t.row][t.col] = 0;
        // Wrapping at once keeps col within 0..79 for the next character.
        if (++t.col >= 80) {
            NewLine(t);
            t.justWrapped = true;
        }
    }
    ++t.changes;
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

void PrintLine(const std::string& s) {
    Print(s);
    Print("\n");
}

void SetTextCell(int row, int col, uint8_t character, uint8_t attribute, uint8_t style) {
    if (row < 0 || row > 24 || col < 0 || col > 79) return;
    detail::TextState& t = detail::Text();
    // Masked before the comparison, or a cell given other style bits would count as changed every
    // time.
    style &= kTextUnderline | kTextItalic;
    if (t.chars[row][col] == character && t.attrs[row][col] == attribute &&
        t.styles[row][col] == style) {
        return;
    }
    t.chars[row][col] = character;
    t.attrs[row][col] = attribute;
    t.styles[row][col] = style;
    ++t.changes;
}

void TextBlink(bool on) {
    detail::TextState& t = detail::Text();
    if (t.blink == on) return;
    t.blink = on;
    ++t.changes;
}

// Out-of-range positions are clamped, where SetTextCell ignores them. This cursor is separate from
// the row and col at which Print writes.
void SetTextCursor(int row, int col, bool shown) {
    detail::TextState& t = detail::Text();
    row = row < 0 ? 0 : row > 24 ? 24 : row;
    col = col < 0 ? 0 : col > 79 ? 79 : col;
    if (t.cursorShown == shown && t.cursorRow == row && t.cursorCol == col) return;
    t.cursorShown = shown;
    t.cursorRow = row;
    t.cursorCol = col;
    ++t.changes;
}

std::string TextRow(int row) {
    if (row < 0 || row > 24) return std::string();
    const detail::TextState& t = detail::Text();
    std::string line(reinterpret_cast<const char*>(t.chars[row]), 80);
    for (char& c : line) {
        // Zero cells become spaces first, so that the trim below drops them too at the end of the
        // row.
        if (c == '\0') c = ' ';
    }
    size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

}  // namespace pc
