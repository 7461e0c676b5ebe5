// Flood fill as BASIC's PAINT does it: from a seed, through every pixel that
// is not of the border colour, four-connected. Scanline fill with its own
// stack, so even the whole screen costs one pass and no deep recursion.
#include <cstdint>
#include <utility>
#include <vector>

#include "machine.h"
#include "platform.h"
#include "vga_pixels.h"

namespace pc {

namespace {

// The pixels already taken, one bit each, so a fill colour that is present
// inside the area does not stop the fill.
class TakenMap {
   public:
    TakenMap() : bits_(kScreenWidth * kScreenHeight / 8, 0) {}
    bool Has(int x, int y) const { return bits_[Index(x, y) >> 3] & (1u << (Index(x, y) & 7)); }
    void Add(int x, int y) {
        bits_[Index(x, y) >> 3] |= static_cast<uint8_t>(1u << (Index(x, y) & 7));
    }

   private:
    static int Index(int x, int y) { return y * kScreenWidth + x; }
    std::vector<uint8_t> bits_;
};

}  // namespace

static bool Open(const detail::VgaState& v, const TakenMap& taken, int x, int y, int border) {
    return !taken.Has(x, y) && detail::PixelAt(v, x, y) != border;
}

// Pushes a seed for each run of open pixels of row y between left and right.
static void SeedRow(const detail::VgaState& v, const TakenMap& taken, int y, int left, int right,
                    int border, std::vector<std::pair<int, int>>& seeds) {
    if (y < 0 || y >= kScreenHeight) return;
    bool inRun = false;
    for (int x = left; x <= right; ++x) {
        const bool open = Open(v, taken, x, y, border);
        if (open && !inRun) seeds.emplace_back(x, y);
        inRun = open;
    }
}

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
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        if (!Open(v, taken, sx, sy, border)) continue;
        int left = sx;
        while (left > 0 && Open(v, taken, left - 1, sy, border)) --left;
        int right = sx;
        while (right < kScreenWidth - 1 && Open(v, taken, right + 1, sy, border)) ++right;
        for (int i = left; i <= right; ++i) taken.Add(i, sy);
        detail::FillSpan(v, sy, left, right, fill);
        SeedRow(v, taken, sy - 1, left, right, border, seeds);
        SeedRow(v, taken, sy + 1, left, right, border, seeds);
    }
    ++v.changes;
}

}  // namespace pc
