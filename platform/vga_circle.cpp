// Circle outlines, one pixel wide, with square pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "machine.h"
#include "platform.h"
#include "vga_pixels.h"

namespace pc {

// The largest s with s * s <= n.
static uint64_t SquareRootFloor(uint64_t n) {
    uint64_t s = static_cast<uint64_t>(std::sqrt(static_cast<long double>(n)));
    while (s > 0 && static_cast<unsigned __int128>(s) * s > n) --s;
    while (static_cast<unsigned __int128>(s + 1) * (s + 1) <= n) ++s;
    return s;
}

// The midpoint circle algorithm walks the octant from (0, r) while x <= y and
// keeps y as long as the midpoint (x, y - 1/2) lies inside the circle. So for
// column t (0 <= t < r) it ends on the largest y with t^2 + (y - 1/2)^2 < r^2,
// which can be worked out directly.
static int64_t OctantHeight(int64_t r, int64_t t) {
    const uint64_t inside = 4 * (static_cast<uint64_t>(r) * r - static_cast<uint64_t>(t) * t);
    return static_cast<int64_t>((SquareRootFloor(inside - 1) + 1) / 2);
}

// The last column of the octant: the largest t with t <= OctantHeight(t).
static int64_t OctantEnd(int64_t r) {
    int64_t lo = 0;  // always in the octant
    int64_t hi = r - 1;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo + 1) / 2;
        if (mid <= OctantHeight(r, mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

void Circle(int cx, int cy, int radius, int colour) {
    detail::VgaState& v = detail::Vga();
    v.cursorX = cx;
    v.cursorY = cy;
    if (radius < 0) return;
    const int64_t r = radius;
    const int64_t x0 = cx;
    const int64_t y0 = cy;
    if (x0 + r < 0 || x0 - r >= kScreenWidth || y0 + r < 0 || y0 - r >= kScreenHeight) return;
    const int ink = colour & 15;
    if (r == 0) {
        detail::PutPixel(v, cx, cy, ink);
        ++v.changes;
        return;
    }

    const int64_t end = OctantEnd(r);
    bool drawn = false;
    // Each octant is the first one mirrored: along t runs either the screen's
    // x axis (the octants next to the top and bottom) or its y axis (those
    // next to the left and right), in the direction given by step.
    for (int octant = 0; octant < 8; ++octant) {
        const bool alongX = octant < 4;
        const int64_t step = (octant & 1) ? -1 : 1;
        const int64_t across = (octant & 2) ? -1 : 1;
        const int64_t base = alongX ? x0 : y0;
        const int64_t limit = alongX ? kScreenWidth - 1 : kScreenHeight - 1;
        // Columns t whose coordinate base + step * t is on the screen.
        int64_t first = 0;
        int64_t last = end;
        if (step > 0) {
            first = std::max<int64_t>(first, -base);
            last = std::min<int64_t>(last, limit - base);
        } else {
            first = std::max<int64_t>(first, base - limit);
            last = std::min<int64_t>(last, base);
        }
        for (int64_t t = first; t <= last; ++t) {
            const int64_t h = OctantHeight(r, t);
            const int64_t a = base + step * t;
            const int64_t b = (alongX ? y0 : x0) + across * h;
            const int64_t x = alongX ? a : b;
            const int64_t y = alongX ? b : a;
            if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) continue;
            detail::PutPixel(v, static_cast<int>(x), static_cast<int>(y), ink);
            drawn = true;
        }
    }
    if (drawn) ++v.changes;
}

}  // namespace pc
