// The graphics cursor: the last point referenced, where Draw goes on from.
#include "machine.h"
#include "platform.h"

namespace pc {

void MoveTo(int x, int y) {
    detail::VgaState& v = detail::Vga();
    v.cursorX = x;
    v.cursorY = y;
}

int CursorX() {
    return detail::Vga().cursorX;
}

int CursorY() {
    return detail::Vga().cursorY;
}

}  // namespace pc
