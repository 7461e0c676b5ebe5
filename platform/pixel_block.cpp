// Copying rectangles of pixels off the screen and back, as BASIC's GET and
// PUT (with PSET) did, one colour number a byte.
#include <algorithm>
#include <cstdint>

#include "machine.h"
#include "platform.h"
#include "vga_pixels.h"

namespace pc {

// The eight bits of a plane byte as eight bytes of 0 or 1, the leftmost
// pixel (the most significant bit) in the lowest byte.
static uint64_t Spread(uint8_t bits) {
    static const auto table = [] {
        struct Table {
            uint64_t value[256];
        } t{};
        for (int b = 0; b < 256; ++b) {
            for (int k = 0; k < 8; ++k) {
                if (b & (0x80 >> k)) t.value[b] |= uint64_t{1} << (8 * k);
            }
        }
        return t;
    }();
    return table.value[bits];
}

// The opposite of Spread: the lowest bit of each of eight bytes as the bits
// of one plane byte.
static uint8_t Gather(uint64_t eight) {
    return static_cast<uint8_t>(((eight & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56);
}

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
        if (from > to) continue;
        // Eight pixels at a time: each plane byte spread into eight bytes.
        const int64_t rowStart = y * 80;
        for (int64_t b = from >> 3; b <= to >> 3; ++b) {
            const int64_t at = rowStart + b;
            uint64_t eight = Spread(v.planes[0][at]) | Spread(v.planes[1][at]) << 1 |
                             Spread(v.planes[2][at]) << 2 | Spread(v.planes[3][at]) << 3;
            const int64_t first = std::max(from, b * 8);
            const int64_t last = std::min(to, b * 8 + 7);
            for (int64_t x = first; x <= last; ++x) {
                out[x - left] = static_cast<uint8_t>(eight >> (8 * (x - b * 8)));
            }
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
        // A plane byte at a time: the pixels of the block that fall in it
        // replace its bits, the others keep theirs.
        const int64_t rowStart = sy * 80;
        for (int64_t b = from >> 3; b <= to >> 3; ++b) {
            const int64_t first = std::max(from, b * 8);
            const int64_t last = std::min(to, b * 8 + 7);
            // The pixels as eight bytes, the leftmost in the lowest, and which
            // bits of the plane byte they cover.
            uint64_t eight = 0;
            uint8_t mask = 0;
            for (int64_t sx = first; sx <= last; ++sx) {
                eight |= static_cast<uint64_t>(in[sx - x] & 15) << (8 * (sx - b * 8));
                mask |= static_cast<uint8_t>(0x80 >> (sx - b * 8));
            }
            uint8_t bits[4];
            for (int p = 0; p < 4; ++p) bits[p] = Gather(eight >> p);
            for (int p = 0; p < 4; ++p) {
                uint8_t& plane = v.planes[p][rowStart + b];
                plane = static_cast<uint8_t>((plane & ~mask) | bits[p]);
            }
        }
        drawn = true;
    }
    if (drawn) ++v.changes;
}

}  // namespace pc
