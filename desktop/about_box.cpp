// The about box: the shell's name, version and credits on a white panel,
// closed with Enter, Esc, C or its Close button. The caller saves and
// restores the desktop around it.
#include <string>

#include "desktop.h"
#include "platform.h"

namespace {

constexpr int16_t kTextLeft = 168;
constexpr int kPanelRight = 479;
constexpr int16_t kLineStep = 14;

// Draws text at (kTextLeft, y) in font 2; a text too wide for the panel goes
// on over further lines, broken at blanks.
void DrawPanelText(const std::string& text, int16_t y) {
    size_t start = 0;
    for (;;) {
        size_t end = text.size();
        while (kTextLeft + TextWidth(text.substr(start, end - start), 2) > kPanelRight) {
            const size_t blank = text.rfind(' ', end - 1);
            if (blank == std::string::npos || blank <= start) break;
            end = blank;
        }
        DrawText(text.substr(start, end - start), kTextLeft, y, 0, 2);
        if (end >= text.size()) return;
        start = end + 1;
        y = static_cast<int16_t>(y + kLineStep);
    }
}

constexpr const char* kFontCredit = "Fonts made from X11's misc-fixed (public domain).";
constexpr const char* kThanks[] = {
    "Thanks to the people of the DOS era, to the",
    "authors of the X fonts, to the Tango icon",
    "authors, whose public-domain icons served as",
    "tracing templates, and to DOSBox and SDL.",
};

}  // namespace

void AboutBox() {
    WindowType window;
    SetArea(window, 156, 100, 328, 278);
    window.Caption.Store("");
    ButtonType close;
    SetArea(close, 274, 348, 92, 22);
    close.Caption.Store("Close");
    close.HotKey = 1;
    AreaType frame;
    SetArea(frame, 160, 104, 321, 236);
    IconType logo;
    SetArea(logo, 168, 111, -1, -1);
    logo.ImageName.Store("LOGO");

    DrawWindow(window);
    DrawButton(close, kFalse);
    DrawFrame(frame, 15, 8);
    MouseHide();
    pc::FillBox(162, 106, kPanelRight, 338, 15);
    MouseShow();
    DrawIcon(logo);
    DrawText(kShellName, 210, 117, 0, 1);
    DrawText(kShellVersion, 210, 131, 0, 2);
    DrawPanelText(kAuthorCredit, 153);
    DrawPanelText(kFontCredit, 195);
    int16_t y = 279;
    for (const char* line : kThanks) {
        DrawPanelText(line, y);
        y = static_cast<int16_t>(y + kLineStep);
    }

    while (MouseButtons() != 0) {
    }
    for (;;) {
        const std::string key = ReadKey();
        // A click on Close counts as its hot key.
        const bool clicked = ButtonClicked(close);
        if (clicked || key == "\r" || key == "\x1b" || key == "c") return;
    }
}
