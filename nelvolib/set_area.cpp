// Placing and sizing a widget: -1 leaves a field as it is.
#include "nelvolib.h"

void SetArea(AreaType& area, int16_t x, int16_t y, int16_t width, int16_t height) {
    if (x != -1) area.X = x;
    if (y != -1) area.Y = y;
    if (width != -1) area.Width = width;
    if (height != -1) area.Height = height;
}
