// Copying rectangles of pixels off the screen and back, as BASIC's GET and
// PUT (with PSET) did, one colour number a byte.
#include <algorithm>
#include <cstdint>

#include "machine.h"
#include "platform.h"
#include "vga_pixels.h"

namespace pc {

// Larger blocks are refused: no screen area needs them, and the size of a
// block between two arbitrary corners could exhaust memory.
static constexpr int64_t kMaxBlockSide = 4096;

void GetBlock(int x1, int y1, int x2, int y2, Block& block) {
    const detail::VgaState& v = detail::Vga();
    const int64_t left = std::min(x1, x2);
    const int64_t top = std::min(y1, y2);
    const int64_t width = static_cast<int64_t>(std::max(x1, x2)) - left + 1;
    const int64_t height = static_cast<int64_t>(std::max(y1, y2)) - top + 1;
    block.pixels.clear();
    if (width > kMaxBlockSide || height > kMaxBlockSide) {
        block.width = 0;
        block.height = 0;
        return;
    }
    block.width = static_cast<int>(width);
    block.height = static_cast<int>(height);
    block.pixels.assign(static_cast<size_t>(width * height), 0);  // off the screen reads 0
    for (int64_t row = 0; row < height; ++row) {
        const int64_t y = top + row;
        if (y < 0 || y >= kScreenHeight) continue;
        const int64_t from = std::max<int64_t>(left, 0);
        const int64_t to = std::min<int64_t>(left + width - 1, kScreenWidth - 1);
        uint8_t* out = block.pixels.data() + row * width;
        for (int64_t x = from; x <= to; ++x) {
            out[x - left] =
                static_cast<uint8_t>(detail::PixelAt(v, static_cast<int>(x), static_cast<int>(y)));
        }
    }
}

void PutBlock(int x, int y, const Block& block) {
    detail::VgaState& v = detail::Vga();
    if (block.width <= 0 || block.height <= 0) return;
    const int64_t width = block.width;
    const int64_t height = block.height;
    if (block.pixels.size() < static_cast<size_t>(width * height)) return;  // not a whole block
    const int64_t from = std::max<int64_t>(x, 0);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(x) + width - 1, kScreenWidth - 1);
    bool drawn = false;
    for (int64_t row = 0; row < height; ++row) {
        const int64_t sy = static_cast<int64_t>(y) + row;
        if (sy < 0 || sy >= kScreenHeight || from > to) continue;
        const uint8_t* in = block.pixels.data() + row * width;
        for (int64_t sx = from; sx <= to; ++sx) {
            detail::PutPixel(v, static_cast<int>(sx), static_cast<int>(sy), in[sx - x] & 15);
        }
        drawn = true;
    }
    if (drawn) ++v.changes;
}

}  // namespace pc
