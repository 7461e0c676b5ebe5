// A stand-in desktop for the tests of the calculator window. It starts as the
// shell does (fonts, theme, the graphics screen), paints a picture of every
// colour, shows the pointer and waits: "o" saves the screen as "DESKTOP" and
// opens the calculator, as the desktop's launcher does, as often as it comes;
// Esc ends the program with code 0. Keys and the mouse are polled all the
// time, so that scripts can move the pointer and take shots in between.
#include <cstdio>
#include <string>

#include "calc.h"
#include "nelvolib.h"
#include "platform.h"

// Squares of all sixteen colours in diagonal bands, and a line of text: any
// pixel left wrong after the calculator shows.
static void PaintDesktop() {
    MouseHide();
    for (int y = 0; y < 480; y += 16) {
        for (int x = 0; x < 640; x += 16) pc::FillBox(x, y, x + 15, y + 15, (x / 16 + y / 16) % 16);
    }
    pc::FillBox(8, 8, 260, 30, Theme.ClrDesktop);
    MouseShow();
    DrawText("Calculator probe", 16, 14, Theme.ClrDesktopText, 1);
}

int main(int argc, char** argv) {
    pc::Start(argc, argv);
    if (LoadFonts() == kFalse) {
        std::fprintf(stderr, "calc_probe: the fonts are missing\n");
        pc::End(1);
    }
    LoadTheme();
    pc::GraphicsMode();
    PaintDesktop();
    MouseShow();
    for (;;) {
        const std::string key = pc::Inkey();
        MouseButtons();
        if (key == "o") {
            SaveScreen("DESKTOP");
            Calculator();
        } else if (key == "\x1b") {
            pc::End(0);
        }
    }
}
