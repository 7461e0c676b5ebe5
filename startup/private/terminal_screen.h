// The console's terminal: what programs write, turned into an 80 x 25 screen
// of code page 437 characters in the PC's sixteen colours (libvterm does the
// terminal's work, behind the filter of terminal_filter.h), and the keys and
// the mouse of the window turned into what xterm sends for them. The terminal
// is an xterm as its terminfo entry describes one.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"
#include "terminal_filter.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace startup {

constexpr int kConsoleRows = 25;
constexpr int kConsoleCols = 80;

class TerminalScreen {
   public:
    TerminalScreen();
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // A fresh screen: blank, the cursor in the top left corner, every mode
    // back to its default.
    void Reset();
    // Output of a program (UTF-8, escape sequences and all).
    void Feed(const char* bytes, size_t size);
    void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }
    // One key from the keyboard; what the terminal sends for it is added to
    // the replies, as xterm sends it (Alt sends ESC first).
    void Key(const pc::KeyStroke& key);
    // The mouse at a cell with these buttons held (bit 0 left, 1 right,
    // 2 middle), the wheel turned by steps since the last call (negative
    // up) and the shift keys as the BIOS keeps them: reported to the
    // program as it asked, if it asked.
    void Mouse(int row, int col, int buttons, int wheel, uint8_t shiftFlags);
    // The program wants the mouse reported.
    bool WantsMouse() const;
    // What the terminal sends to the program: keys, and its answers to
    // questions such as the cursor position. Taking them empties the list.
    std::string TakeReplies();

    // One cell: its code page 437 character, its attribute (foreground
    // colour in bits 0-3, background in 4-7) and how it is drawn
    // (pc::kTextUnderline, pc::kTextItalic).
    struct Cell {
        uint8_t character = ' ';
        uint8_t attribute = 7;
        uint8_t style = 0;
    };
    Cell At(int row, int col) const;
    int CursorRow() const { return cursorRow_; }
    int CursorCol() const { return cursorCol_; }
    bool CursorShown() const { return cursorShown_; }
    // Something changed since the last call (a flash of the bell ends with
    // the time: now is seconds on any steady clock).
    bool TakeChanged(double now = 0);
    // Seconds from now until the bell's flash ends (negative: none shows).
    double FlashLeft(double now) const { return flashUntil_ < 0 ? -1 : flashUntil_ - now; }

   private:
    friend struct TerminalCallbacks;
    void Answer(const TerminalFilter::Piece& piece);
    std::string StatusOf(const std::string& setting) const;
    void MoveTop(int top);
    void Send(const std::string& bytes) { replies_ += bytes; }

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermState* state_ = nullptr;
    TerminalFilter filter_;
    std::string replies_;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
    bool cursorShown_ = true;
    bool changed_ = true;
    int mouseMode_ = 0;  // the library's reporting (VTERM_PROP_MOUSE)
    int mouseRow_ = -1, mouseCol_ = -1, mouseButtons_ = 0;
    bool bell_ = false;       // rung: the screen flashes
    double flashUntil_ = -1;  // when the flash ends, once it is seen
};

}  // namespace startup
