// Points, lines and rectangles on the 640 x 480 screen.
#include <algorithm>
#include <cstdint>

#include "machine.h"
#include "platform.h"
#include "vga_pixels.h"

namespace pc {

static bool OnScreen(int64_t x, int64_t y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// Fills the rectangle between two corners (inclusive, any order) after
// clipping it. Returns whether any pixel was set.
static bool FillClipped(detail::VgaState& v, int x1, int y1, int x2, int y2, int colour) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) return false;
    for (int y = top; y <= bottom; ++y) detail::FillSpan(v, y, left, right, colour & 15);
    return true;
}

void PSet(int x, int y, int colour) {
    detail::VgaState& v = detail::Vga();
    v.cursorX = x;
    v.cursorY = y;
    if (!OnScreen(x, y)) return;
    detail::PutPixel(v, x, y, colour & 15);
    ++v.changes;
}

int Point(int x, int y) {
    if (!OnScreen(x, y)) return -1;
    return detail::PixelAt(detail::Vga(), x, y);
}

// Bresenham's line, written in closed form: along the major axis step i puts
// the pixel nearest to the true line on the minor axis. A tie goes to the
// smaller coordinate, so a line covers the same pixels whichever end it is
// drawn from. The closed form lets the loop start at the first step on the
// screen, so far-away end points cost nothing and nothing overflows.
void Line(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
    detail::VgaState& v = detail::Vga();
    v.cursorX = x2;
    v.cursorY = y2;
    if (pattern == 0) return;

    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t majorDelta = xMajor ? dx : dy;
    const int64_t minorDelta = xMajor ? dy : dx;
    const int64_t major = majorDelta < 0 ? -majorDelta : majorDelta;
    const int64_t minor = minorDelta < 0 ? -minorDelta : minorDelta;
    const int64_t majorStep = majorDelta < 0 ? -1 : 1;
    const int64_t minorStep = minorDelta < 0 ? -1 : 1;
    const int64_t majorStart = xMajor ? x1 : y1;
    const int64_t minorStart = xMajor ? y1 : x1;
    const int64_t majorLast = xMajor ? kScreenWidth - 1 : kScreenHeight - 1;
    const int64_t minorLast = xMajor ? kScreenHeight - 1 : kScreenWidth - 1;

    // Steps whose major coordinate is on the screen.
    int64_t first = 0;
    int64_t last = major;
    if (majorStep > 0) {
        first = std::max<int64_t>(first, -majorStart);
        last = std::min<int64_t>(last, majorLast - majorStart);
    } else {
        first = std::max<int64_t>(first, majorStart - majorLast);
        last = std::min<int64_t>(last, majorStart);
    }
    if (first > last) return;

    // Minor offset at step i: floor((2 i minor + bias) / (2 major)), which
    // rounds i * minor / major to the nearest integer; the bias settles ties.
    const int64_t twiceMajor = 2 * (major > 0 ? major : 1);
    const int64_t bias = major - (minorStep > 0 && major > 0 ? 1 : 0);
    const __int128 numerator = static_cast<__int128>(2) * first * minor + bias;
    int64_t offset = static_cast<int64_t>(numerator / twiceMajor);
    int64_t remainder = static_cast<int64_t>(numerator % twiceMajor);

    bool drawn = false;
    const int ink = colour & 15;
    for (int64_t i = first; i <= last; ++i) {
        const int64_t m = minorStart + minorStep * offset;
        if (minorStep > 0 ? m > minorLast : m < 0) break;  // left the screen for good
        if (m >= 0 && m <= minorLast && ((pattern >> (15 - (i & 15))) & 1)) {
            const int64_t a = majorStart + majorStep * i;
            const int x = static_cast<int>(xMajor ? a : m);
            const int y = static_cast<int>(xMajor ? m : a);
            detail::PutPixel(v, x, y, ink);
            drawn = true;
        }
        remainder += 2 * minor;
        if (remainder >= twiceMajor) {
            remainder -= twiceMajor;
            ++offset;
        }
    }
    if (drawn) ++v.changes;
}

void Box(int x1, int y1, int x2, int y2, int colour) {
    detail::VgaState& v = detail::Vga();
    v.cursorX = x2;
    v.cursorY = y2;
    bool drawn = FillClipped(v, x1, y1, x2, y1, colour);
    drawn |= FillClipped(v, x1, y2, x2, y2, colour);
    drawn |= FillClipped(v, x1, y1, x1, y2, colour);
    drawn |= FillClipped(v, x2, y1, x2, y2, colour);
    if (drawn) ++v.changes;
}

void FillBox(int x1, int y1, int x2, int y2, int colour) {
    detail::VgaState& v = detail::Vga();
    v.cursorX = x2;
    v.cursorY = y2;
    if (FillClipped(v, x1, y1, x2, y2, colour)) ++v.changes;
}

}  // namespace pc
