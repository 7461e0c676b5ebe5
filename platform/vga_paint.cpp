// Flood fill as BASIC's PAINT does it: from a seed, through every pixel that
// is not of the border colour, four-connected. Scanline fill with its own
// stack, so even the whole screen costs one pass and no deep recursion; rows
// are looked at eight pixels a byte, straight on the planes, the rows above
// and below a span only as far as the span reaches.
#include <cstdint>
#include <utility>
#include <vector>

#include "machine.h"
#include "platform.h"
#include "vga_pixels.h"

namespace pc {

namespace {

constexpr int kRowBytes = kScreenWidth / 8;

// The pixels already filled, a bit each, laid out as a plane is (leftmost
// pixel in the top bit), so that a fill colour found inside the area does
// not stop the fill.
struct TakenMap {
    std::vector<uint8_t> bits = std::vector<uint8_t>(kPlaneBytes, 0);
};

bool Bit(const uint8_t* row, int x) {
    return row[x >> 3] & (0x80 >> (x & 7));
}

// The open pixels of row y (not of the border colour, not taken), a bit
// each, in bytes first to last of the row.
void OpenRow(const detail::VgaState& v, const TakenMap& taken, int y, int border, uint8_t* open,
             int first = 0, int last = kRowBytes - 1) {
    const int at = y * kRowBytes;
    for (int b = first; b <= last; ++b) {
        uint8_t same = 0xFF;  // the bits whose colour equals the border's
        for (int p = 0; p < 4; ++p) {
            const uint8_t ink = (border >> p) & 1 ? 0xFF : 0x00;
            same &= static_cast<uint8_t>(~(v.planes[p][at + b] ^ ink));
        }
        open[b] = static_cast<uint8_t>(~same & ~taken.bits[at + b]);
    }
}

// Pushes a seed for each run of open pixels of row y between left and right;
// only the bytes under that stretch are looked at.
void SeedRow(const detail::VgaState& v, const TakenMap& taken, int y, int left, int right,
             int border, std::vector<std::pair<int, int>>& seeds) {
    if (y < 0 || y >= kScreenHeight) return;
    uint8_t open[kRowBytes];
    OpenRow(v, taken, y, border, open, left >> 3, right >> 3);
    bool inRun = false;
    for (int x = left; x <= right; ++x) {
        if ((x & 7) == 0 && x + 7 <= right && (open[x >> 3] == 0 || open[x >> 3] == 0xFF)) {
            // A whole byte alike: a run starts in it at most at its first pixel.
            const bool allOpen = open[x >> 3] == 0xFF;
            if (allOpen && !inRun) seeds.emplace_back(x, y);
            inRun = allOpen;
            x += 7;
            continue;
        }
        const bool isOpen = Bit(open, x);
        if (isOpen && !inRun) seeds.emplace_back(x, y);
        inRun = isOpen;
    }
}

}  // namespace

void Paint(int x, int y, int fill, int border) {
    detail::VgaState& v = detail::Vga();
    v.cursorX = x;
    v.cursorY = y;
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    fill &= 15;
    border &= 15;
    if (detail::PixelAt(v, x, y) == border) return;

    TakenMap taken;
    std::vector<std::pair<int, int>> seeds;
    seeds.reserve(1024);
    seeds.emplace_back(x, y);
    uint8_t open[kRowBytes];
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        OpenRow(v, taken, sy, border, open);
        if (!Bit(open, sx)) continue;
        int left = sx;
        while (left > 0) {
            if ((left & 7) == 0 && left >= 8 && open[(left >> 3) - 1] == 0xFF) {
                left -= 8;
            } else if (Bit(open, left - 1)) {
                --left;
            } else {
                break;
            }
        }
        int right = sx;
        while (right < kScreenWidth - 1) {
            if ((right & 7) == 7 && right + 8 < kScreenWidth && open[(right >> 3) + 1] == 0xFF) {
                right += 8;
            } else if (Bit(open, right + 1)) {
                ++right;
            } else {
                break;
            }
        }
        // The span is taken on the map as on the planes.
        uint8_t* row = taken.bits.data() + sy * kRowBytes;
        for (int i = left; i <= right; ++i) {
            if ((i & 7) == 0 && i + 7 <= right) {
                row[i >> 3] = 0xFF;
                i += 7;
            } else {
                row[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
            }
        }
        detail::FillSpan(v, sy, left, right, fill);
        SeedRow(v, taken, sy - 1, left, right, border, seeds);
        SeedRow(v, taken, sy + 1, left, right, border, seeds);
    }
    ++v.changes;
}

}  // namespace pc
