// The mouse: every call goes through MouseCall, which settles once, on its
// first use, whether a driver is there.
#include "library_state.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

// The opcode of IRET: a vector that points at one leads to a handler that returns at once, so it
// counts as no driver.
constexpr uint8_t kInterruptReturn = 0xCF;

// Zeroes the registers first because MouseCall leaves them untouched without a driver; callers
// then see no button and position 0, 0.
int16_t Function3(int16_t& bx, int16_t& cx, int16_t& dx) {
    int16_t ax = 3;
    bx = cx = dx = 0;
    MouseCall(ax, bx, cx, dx);
    return ax;
}

}  // namespace

void MouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) {
    LibraryState& library = Library();
    // Each vector takes four bytes, so 33h starts at 51 * 4 = 204, which is 0xCC.
    if (library.mouseChecked == kFalse) {
        // The vector of interrupt 33h: offset word, then segment word.
        uint16_t offset =
            static_cast<uint16_t>(pc::PeekMemory(0, 0xCC) | pc::PeekMemory(0, 0xCD) << 8);
        uint16_t segment =
            static_cast<uint16_t>(pc::PeekMemory(0, 0xCE) | pc::PeekMemory(0, 0xCF) << 8);
        if ((segment == 0 && offset == 0) || pc::PeekMemory(segment, offset) == kInterruptReturn) {
            library.mousePresent = kFalse;
            library.mouseChecked = kTrue;
        }
    }
    if (library.mouseChecked == kTrue && library.mousePresent == kFalse) return;
    pc::MouseRegs regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    pc::MouseInterrupt(regs);
    ax = regs.ax;
    bx = regs.bx;
    cx = regs.cx;
    dx = regs.dx;
    // Only the first call that reaches the driver gets past here; if AX came back 0, mousePresent
    // stays false and later calls return early.
    if (library.mouseChecked == kTrue) return;
    // A driver leaves AX non-zero for the functions the shell uses.
    if (ax != 0) library.mousePresent = kTrue;
    library.mouseChecked = kTrue;
}

void MouseShow() {
    int16_t ax = 1, bx = 0, cx = 0, dx = 0;
    MouseCall(ax, bx, cx, dx);
}

void MouseHide() {
    int16_t ax = 2, bx = 0, cx = 0, dx = 0;
    MouseCall(ax, bx, cx, dx);
}

int16_t MouseButtons() {
    int16_t bx, cx, dx;
    Function3(bx, cx, dx);
    bool left = bx & 1, right = bx & 2;
    if (left && right) return -3;
    if (left) return -1;
    if (right) return -2;
    return 0;
}

int16_t MouseX() {
    int16_t bx, cx, dx;
    Function3(bx, cx, dx);
    return cx;
}

int16_t MouseY() {
    int16_t bx, cx, dx;
    Function3(bx, cx, dx);
    return dx;
}

// Both edges are excluded: X 10 with Width 5 accepts 11 to 14.
Flag MouseInArea(const AreaType& area) {
    int x1 = MouseX();
    int x2 = MouseX();
    if (area.X < x1 && x2 < area.X + area.Width) {
        int y1 = MouseY();
        int y2 = MouseY();
        if (area.Y < y1 && y2 < area.Y + area.Height) return kTrue;
    }
    return kFalse;
}

// Blocks until every button is up, then tests the position again, so dragging out of the area
// cancels the click. Both buttons together give -3 and don't count.
Flag AreaClicked(const AreaType& area) {
    if (MouseButtons() != -1 || !MouseInArea(area)) return kFalse;
    while (MouseButtons() != 0) {
    }
    return MouseInArea(area);
}
