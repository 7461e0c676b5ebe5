// The console's terminal: what programs write, turned into an 80 x 25 screen
// of code page 437 characters in the PC's colours (libvterm does the
// terminal's work), and keys of the PC's keyboard turned into what a
// terminal sends.
#pragma once

#include <cstdint>
#include <string>

#include "terminal_filter.h"

struct VTerm;
struct VTermScreen;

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
    // One key as the BIOS gives it (a character, or byte 0 and a scan
    // character); what the terminal sends for it is added to Replies().
    void Key(const std::string& key);
    // What the terminal sends to the program: keys, and its answers to
    // questions such as the cursor position. Taking them empties the list.
    std::string TakeReplies();

    // One cell: its code page 437 character and its attribute (foreground
    // colour in bits 0-3, background in 4-6).
    struct Cell {
        uint8_t character = ' ';
        uint8_t attribute = 7;
    };
    Cell At(int row, int col) const;
    int CursorRow() const { return cursorRow_; }
    int CursorCol() const { return cursorCol_; }
    bool CursorShown() const { return cursorShown_; }
    // Something changed since the last call.
    bool TakeChanged();

   private:
    friend struct TerminalCallbacks;

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    TerminalFilter filter_;
    std::string replies_;
    int cursorRow_ = 0;
    int cursorCol_ = 0;
    bool cursorShown_ = true;
    bool changed_ = true;
};

}  // namespace startup
