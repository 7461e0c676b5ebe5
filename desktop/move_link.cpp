// Moving a link: a copy of its icon follows the pointer, which the mouse or
// the arrow keys move, until Enter or a click puts it down (and the new place
// is saved) or Esc gives up. Only the 32 x 32 block under the moving copy is
// touched, once a frame, in the vertical retrace.
#include <algorithm>
#include <string>

#include "desktop.h"
#include "platform.h"

namespace {

constexpr int kStep = 15;
// The icon's centre stays inside these, below the menu bar.
constexpr int kLeftmost = 16, kRightmost = 624, kTopmost = 46, kBottommost = 464;

// Puts the pointer on one coordinate by narrowing the driver's range for it
// (function 7 across, 8 down) to that value, then opens the range again.
void PointerTo(int16_t function, int value, int16_t highest) {
    int16_t ax = function, bx = 0, cx = static_cast<int16_t>(value), dx = cx;
    MouseCall(ax, bx, cx, dx);
    ax = function;
    bx = 0;
    cx = 0;
    dx = highest;
    MouseCall(ax, bx, cx, dx);
}

void WaitForRetrace() {
    while ((pc::InPort(0x3DA) & 8) == 0) {
    }
}

void WaitForNoButton() {
    while (MouseButtons() != 0) {
    }
}

}  // namespace

void MoveLink(int index) {
    if (index < 0 || index >= static_cast<int>(Desktop().Links.size())) return;
    WaitForNoButton();

    int cx = Desktop().Links[index].X + 16;
    int cy = Desktop().Links[index].Y + 16;
    pc::Block image, background;
    MouseHide();
    pc::GetBlock(cx - 16, cy - 16, cx + 15, cy + 15, image);
    pc::GetBlock(cx - 16, cy - 16, cx + 15, cy + 15, background);
    MouseShow();
    int seenX = 0, seenY = 0;

    for (bool placed = false; !placed;) {
        const std::string key = ReadKey();
        if (key == "\x1b") return;
        if (key == "\r") break;
        if (key == kLeft) PointerTo(7, std::max(MouseX() - kStep, kLeftmost), 639);
        if (key == kRight) PointerTo(7, std::min(MouseX() + kStep, kRightmost), 639);
        if (key == kUp) PointerTo(8, std::max(MouseY() - kStep, kTopmost), 479);
        if (key == kDown) PointerTo(8, std::min(MouseY() + kStep, kBottommost), 479);

        Pause(0.01f);
        WaitForRetrace();
        const int x = MouseX(), y = MouseY();
        if (x != seenX || y != seenY) {
            MouseHidden hidden;
            pc::PutBlock(cx - 16, cy - 16, background);
            seenX = x;
            seenY = y;
            cx = std::clamp(x, kLeftmost, kRightmost);
            cy = std::clamp(y, kTopmost, kBottommost);
            pc::GetBlock(cx - 16, cy - 16, cx + 15, cy + 15, background);
            pc::PutBlock(cx - 16, cy - 16, image);
        }
        placed = MouseButtons() != 0;
    }

    Desktop().Links[index].X = static_cast<int16_t>(cx - 16);
    Desktop().Links[index].Y = static_cast<int16_t>(cy - 16);
    SaveLinks();
    WaitForNoButton();
}
