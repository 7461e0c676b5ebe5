// Flood fill as BASIC's PAINT does it: from a seed, through every pixel that
// is not of the border colour, four-connected. Scanline fill with its own
// stack, so even the whole screen costs one pass and no deep recursion; rows
// are looked at eight pixels a byte, straight on the planes, and only as far
// as a span and its neighbours reach.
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

// The open pixels (not of the border colour, not taken) of one byte of a
// row, a bit each; at is the byte's place on the planes.
struct OpenBytes {
    const detail::VgaState& v;
    const TakenMap& taken;
    uint8_t ink[4];  // the border colour's bits, spread over each plane's byte

    OpenBytes(const detail::VgaState& vga, const TakenMap& map, int border) : v(vga), taken(map) {
        for (int p = 0; p < 4; ++p) ink[p] = (border >> p) & 1 ? 0xFF : 0x00;
    }

    uint8_t At(int at) const {
        uint8_t same = 0xFF;  // the bits whose colour equals the border's
        for (int p = 0; p < 4; ++p) same &= static_cast<uint8_t>(~(v.planes[p][at] ^ ink[p]));
        return static_cast<uint8_t>(~same & ~taken.bits[at]);
    }
};

// Pushes a seed for each run of open pixels of row y between left and right;
// only the bytes under that stretch are looked at.
void SeedRow(const OpenBytes& bytes, int y, int left, int right,
             std::vector<std::pair<int, int>>& seeds) {
    if (y < 0 || y >= kScreenHeight) return;
    uint8_t open[kRowBytes];
    const int at = y * kRowBytes;
    for (int b = left >> 3; b <= right >> 3; ++b) open[b] = bytes.At(at + b);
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
    const OpenBytes bytes(v, taken, border);
    std::vector<std::pair<int, int>> seeds;
    seeds.reserve(1024);
    seeds.emplace_back(x, y);
    // The open bytes of the seed's row, worked out from the seed's byte
    // outwards as far as the span reaches: bytes first to last.
    uint8_t open[kRowBytes];
    int first = 0, last = -1;
    int at = 0;
    auto openAt = [&](int b) {
        while (b < first) {
            --first;
            open[first] = bytes.At(at + first);
        }
        while (b > last) {
            ++last;
            open[last] = bytes.At(at + last);
        }
        return open[b];
    };
    auto isOpen = [&](int px) { return (openAt(px >> 3) & (0x80 >> (px & 7))) != 0; };
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        at = sy * kRowBytes;
        first = sx >> 3;
        last = first - 1;
        if (!isOpen(sx)) continue;
        int left = sx;
        while (left > 0) {
            if ((left & 7) == 0 && left >= 8 && openAt((left >> 3) - 1) == 0xFF) {
                left -= 8;
            } else if (isOpen(left - 1)) {
                --left;
            } else {
                break;
            }
        }
        int right = sx;
        while (right < kScreenWidth - 1) {
            if ((right & 7) == 7 && right + 8 < kScreenWidth && openAt((right >> 3) + 1) == 0xFF) {
                right += 8;
            } else if (isOpen(right + 1)) {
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
        SeedRow(bytes, sy - 1, left, right, seeds);
        SeedRow(bytes, sy + 1, left, right, seeds);
    }
    ++v.changes;
}

}  // namespace pc
