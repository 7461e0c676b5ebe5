// Pixel writes on the four bit planes for the graphics routines of this
// folder. Nothing here clips or counts changes: callers do both.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine.h"

namespace pc::detail {

// Sets pixel (x, y), which must lie on the screen, to colour (0..15).
static inline void PutPixel(VgaState& v, int x, int y, int colour) {
    const int byte = y * 80 + (x >> 3);
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    for (int p = 0; p < 4; ++p) {
        if (colour & (1 << p)) {
            v.planes[p][byte] |= bit;
        } else {
            v.planes[p][byte] &= static_cast<uint8_t>(~bit);
        }
    }
}

// Sets the pixels x0..x1 of row y to colour (0..15); 0 <= x0 <= x1 < 640.
static inline void FillSpan(VgaState& v, int y, int x0, int x1, int colour) {
    const int first = x0 >> 3;
    const int last = x1 >> 3;
    const uint8_t headMask = static_cast<uint8_t>(0xFF >> (x0 & 7));
    const uint8_t tailMask = static_cast<uint8_t>(0xFF << (7 - (x1 & 7)));
    for (int p = 0; p < 4; ++p) {
        uint8_t* row = v.planes[p] + y * 80;
        const uint8_t ink = (colour & (1 << p)) ? 0xFF : 0x00;
        if (first == last) {
            const uint8_t mask = headMask & tailMask;
            row[first] = static_cast<uint8_t>((row[first] & ~mask) | (ink & mask));
            continue;
        }
        row[first] = static_cast<uint8_t>((row[first] & ~headMask) | (ink & headMask));
        std::memset(row + first + 1, ink, static_cast<size_t>(last - first - 1));
        row[last] = static_cast<uint8_t>((row[last] & ~tailMask) | (ink & tailMask));
    }
}

}  // namespace pc::detail
