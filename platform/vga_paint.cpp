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

// The border colour as four plane bytes: all ones where its bit is set.
struct BorderInk {
    uint8_t plane[4];
};

BorderInk InkOf(int border) {
    BorderInk ink;
    for (int p = 0; p < 4; ++p) ink.plane[p] = static_cast<uint8_t>(-((border >> p) & 1));
    return ink;
}

// One row of the four planes and of the taken map.
struct PlaneRow {
    const uint8_t* plane[4];
    const uint8_t* taken;
};

PlaneRow RowOf(const detail::VgaState& v, const TakenMap& taken, int y) {
    const int at = y * kRowBytes;
    return PlaneRow{{v.planes[0] + at, v.planes[1] + at, v.planes[2] + at, v.planes[3] + at},
                    taken.bits.data() + at};
}

// The open pixels of byte b of a row (not of the border colour, not taken),
// a bit each, leftmost pixel in the top bit: a pixel differs from the
// border in some plane.
uint8_t OpenByte(const PlaneRow& row, int b, const BorderInk& ink) {
    const uint8_t differs = (row.plane[0][b] ^ ink.plane[0]) | (row.plane[1][b] ^ ink.plane[1]) |
                            (row.plane[2][b] ^ ink.plane[2]) | (row.plane[3][b] ^ ink.plane[3]);
    return static_cast<uint8_t>(differs & ~row.taken[b]);
}

// The open pixels of row y in bytes first to last of the row.
void OpenRow(const detail::VgaState& v, const TakenMap& taken, int y, const BorderInk& border,
             uint8_t* open, int first, int last) {
    const PlaneRow row = RowOf(v, taken, y);
    for (int b = first; b <= last; ++b) open[b] = OpenByte(row, b, border);
}

// A row's open bytes, each worked out when it is first asked for: a span
// looks only at the bytes it reaches.
class LazyRow {
   public:
    LazyRow(const detail::VgaState& v, const TakenMap& taken, int y, const BorderInk& border)
        : row_(RowOf(v, taken, y)), border_(border) {}
    uint8_t Byte(int b) {
        if (!(known_[b >> 6] >> (b & 63) & 1)) {
            open_[b] = OpenByte(row_, b, border_);
            known_[b >> 6] |= uint64_t{1} << (b & 63);
        }
        return open_[b];
    }
    bool Open(int x) { return Byte(x >> 3) & (0x80 >> (x & 7)); }

   private:
    PlaneRow row_;
    const BorderInk& border_;
    uint64_t known_[2] = {0, 0};
    uint8_t open_[kRowBytes] = {};
};

// Pushes a seed for each run of open pixels of row y between left and right;
// only the bytes under that stretch are looked at.
void SeedRow(const detail::VgaState& v, const TakenMap& taken, int y, int left, int right,
             const BorderInk& border, std::vector<std::pair<int, int>>& seeds) {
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
    const BorderInk ink = InkOf(border);
    std::vector<std::pair<int, int>> seeds;
    seeds.reserve(1024);
    seeds.emplace_back(x, y);
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        LazyRow open(v, taken, sy, ink);
        if (!open.Open(sx)) continue;
        int left = sx;
        while (left > 0) {
            if ((left & 7) == 0 && left >= 8 && open.Byte((left >> 3) - 1) == 0xFF) {
                left -= 8;
            } else if (open.Open(left - 1)) {
                --left;
            } else {
                break;
            }
        }
        int right = sx;
        while (right < kScreenWidth - 1) {
            if ((right & 7) == 7 && right + 8 < kScreenWidth &&
                open.Byte((right >> 3) + 1) == 0xFF) {
                right += 8;
            } else if (open.Open(right + 1)) {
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
        SeedRow(v, taken, sy - 1, left, right, ink, seeds);
        SeedRow(v, taken, sy + 1, left, right, ink, seeds);
    }
    ++v.changes;
}

}  // namespace pc
