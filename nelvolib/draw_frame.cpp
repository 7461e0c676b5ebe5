// An etched frame: two outlines one pixel apart.
#include "nelvolib.h"
#include "platform.h"

void DrawFrame(const AreaType& area, int16_t colour1, int16_t colour2) {
    const int x1 = area.X, y1 = area.Y;
    const int x2 = x1 + area.Width, y2 = y1 + area.Height;
    MouseHidden hidden;
    pc::Box(x1 + 1, y1 + 1, x2, y2, colour1);
    pc::Box(x1, y1, x2 - 1, y2 - 1, colour2);
}
