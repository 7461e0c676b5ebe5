// Any bytes as a program's output on the console, and keys between them:
// the terminal must draw or ignore them, never crash, and keep every cell
// a character of the text font in the PC's colours. Each input gets a
// terminal of its own, so that no half-read escape sequence carries over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
