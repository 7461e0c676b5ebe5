// Any bytes as a program's output on the console, and keys and the mouse
// between them: the terminal must draw or ignore them, never crash, and keep
// every cell a character of the text font drawn in a way the text screen
// has. Each input gets a terminal of its own, so that no half-read escape
// sequence carries over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startup::TerminalScreen screen;
    // Byte 0xFF followed by two bytes is a key (the first its scan code and
    // whether it is grey, the second its shift keys and what it types);
    // 0xFE and two bytes the mouse (its cell, its buttons, the wheel). The
    // rest is output, fed in pieces as a terminal gets it.
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if ((data[i] != 0xFF && data[i] != 0xFE) || i + 2 >= size) continue;
        screen.Feed(reinterpret_cast<const char*>(data + start), i - start);
        const uint8_t a = data[i + 1], b = data[i + 2];
        if (data[i] == 0xFF) {
            pc::KeyStroke key;
            key.scan = a & 0x7F;
            key.grey = a & 0x80;
            key.shift = b & 1;
            key.ctrl = b & 2;
            key.alt = b & 4;
            if (b & 8) key.text.assign(1, static_cast<char>(0x20 + (b >> 4) * 6));
            screen.Key(key);
        } else {
            screen.Mouse(a % 32 - 3, b, a >> 5, static_cast<int8_t>(b) >> 5, b);
        }
        i += 2;
        start = i + 1;
    }
    if (start < size) screen.Feed(reinterpret_cast<const char*>(data + start), size - start);
    screen.TakeReplies();
    for (int row = 0; row < startup::kConsoleRows; ++row) {
        for (int col = 0; col < startup::kConsoleCols; ++col) {
            if (screen.At(row, col).style & ~(pc::kTextUnderline | pc::kTextItalic)) {
                __builtin_trap();
            }
        }
    }
    if (screen.CursorRow() < 0 || screen.CursorRow() >= startup::kConsoleRows ||
        screen.CursorCol() < 0 || screen.CursorCol() >= startup::kConsoleCols) {
        __builtin_trap();
    }
    return 0;
}
