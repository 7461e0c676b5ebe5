// Switching to 640 x 480 in 16 colours.
#include <cstring>

#include "machine.h"
#include "platform.h"

namespace pc {

void GraphicsMode() {
    detail::VgaState& v = detail::Vga();
    v.planes.Clear();
    v.graphics = true;
    v.gcIndex = 0;
    v.seqIndex = 0;
    v.readMap = 0;
    v.mapMask = 0xF;
    // Setting a mode puts the graphics cursor in the middle of the screen and
    // the macro language back to its defaults.
    v.cursorX = kScreenWidth / 2;
    v.cursorY = kScreenHeight / 2;
    v.drawColour = 15;
    v.drawAngle = 0;
    v.drawScale = 4;
    ++v.changes;
}

bool IsGraphicsMode() {
    return detail::Vga().graphics;
}

}  // namespace pc
