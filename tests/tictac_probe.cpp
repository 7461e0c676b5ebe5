// A small program on the shell library and the game, for the end-to-end tests
// of the tic tac toe window. It starts as the shell does (fonts, theme,
// graphics screen), draws a stand-in desktop of coloured bands, saves it as
// "DESKTOP" and waits: the key o opens the game, as "Open/run" does on the
// desktop. When the game has closed it prints "closed" and waits again; Esc
// ends it at any time. The pointer stays hidden, so that screenshots show the
// picture alone, unless NELVO_PROBE_POINTER is 1.
#include <cstdio>
#include <string>

#include "nelvolib.h"
#include "platform.h"
#include "tictac.h"

namespace {

// Something under the window that a restore can get wrong: bands of all
// sixteen colours across the middle of the screen, a line of text and a bar
// of the colours at the bottom.
void Desktop() {
    MouseHide();
    pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
    for (int c = 0; c < 16; ++c) {
        pc::FillBox(100 + c * 28, 100, 100 + c * 28 + 27, 380, c);
        pc::Line(100, 100 + c * 17, 547, 380 - c * 17, 15 - c);
    }
    for (int c = 0; c < 16; ++c) pc::FillBox(c * 40, 456, c * 40 + 39, 479, c);
    MouseShow();
    DrawText("Stand-in desktop", 20, 20, Theme.ClrDesktopText, 1);
    if (pc::Environ("NELVO_PROBE_POINTER") == "1") MouseShow();
}

// Reads keys until the given one; Esc ends the program.
void WaitFor(const std::string& key) {
    for (;;) {
        std::string k = pc::Inkey();
        if (k == "\x1b") pc::End(0);
        if (k == key) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    pc::Start(argc, argv);
    if (!LoadFonts()) {
        std::fprintf(stderr, "tictac_probe: the fonts are missing\n");
        pc::End(1);
    }
    LoadTheme();
    pc::GraphicsMode();
    Desktop();
    SaveScreen("DESKTOP");

    WaitFor("o");
    TicTacToe();
    std::printf("closed\n");
    std::fflush(stdout);
    WaitFor("\x1b");
    pc::End(0);
}
