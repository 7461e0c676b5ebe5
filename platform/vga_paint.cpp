// Flood fill as BASIC's PAINT does it: from a seed, through every pixel that
// is not of the border colour, four-connected. Scanline fill with its own
// stack, so even the whole screen costs one pass and no deep recursion; rows
// are looked at 64 pixels a word, straight on the planes, the rows above and
// below a span only as far as the span reaches.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "machine.h"
#include "platform.h"
#include "vga_pixels.h"

namespace pc {

namespace {

constexpr int kRowBytes = kScreenWidth / 8;
constexpr int kWordPixels = 64;  // a row is ten words

// The pixels already filled, a bit each, laid out as a plane is (leftmost
// pixel in the top bit), so that a fill colour found inside the area does
// not stop the fill.
struct TakenMap {
    std::vector<uint8_t> bits = std::vector<uint8_t>(kPlaneBytes, 0);
};

uint64_t Load(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The border colour as four plane words: all ones where its bit is set.
struct BorderInk {
    uint64_t plane[4];
};

BorderInk InkOf(int border) {
    BorderInk ink;
    for (int p = 0; p < 4; ++p) ink.plane[p] = (border >> p) & 1 ? ~uint64_t{0} : 0;
    return ink;
}

// The open pixels of a row (not of the border colour, not taken), a bit each
// as the planes hold them, worked out a word at a time when first asked for:
// a span looks only at the words it reaches.
class OpenRow {
   public:
    OpenRow(const detail::VgaState& v, const TakenMap& taken, int y, const BorderInk& ink)
        : at_(y * kRowBytes), v_(v), taken_(taken), ink_(ink) {}
    uint8_t Byte(int b) {
        Fetch(b >> 3);
        return bytes_[b];
    }
    bool Open(int x) { return Byte(x >> 3) & (0x80 >> (x & 7)); }
    // The word of pixels 64w to 64w + 63: all open, none open.
    bool AllOpen(int w) {
        Fetch(w);
        return Load(bytes_ + 8 * w) == ~uint64_t{0};
    }
    bool NoneOpen(int w) {
        Fetch(w);
        return Load(bytes_ + 8 * w) == 0;
    }

   private:
    void Fetch(int w) {
        if (known_ >> w & 1) return;
        known_ |= 1u << w;
        const int at = at_ + 8 * w;
        // A pixel is open where it differs from the border in some plane.
        const uint64_t differs =
            (Load(v_.planes[0] + at) ^ ink_.plane[0]) | (Load(v_.planes[1] + at) ^ ink_.plane[1]) |
            (Load(v_.planes[2] + at) ^ ink_.plane[2]) | (Load(v_.planes[3] + at) ^ ink_.plane[3]);
        const uint64_t open = differs & ~Load(taken_.bits.data() + at);
        std::memcpy(bytes_ + 8 * w, &open, sizeof open);
    }

    int at_;
    const detail::VgaState& v_;
    const TakenMap& taken_;
    const BorderInk& ink_;
    unsigned known_ = 0;
    uint8_t bytes_[kRowBytes] = {};
};

// Pushes a seed for each run of open pixels of row y between left and right;
// only the words under that stretch are looked at.
void SeedRow(const detail::VgaState& v, const TakenMap& taken, int y, int left, int right,
             const BorderInk& ink, std::vector<std::pair<int, int>>& seeds) {
    if (y < 0 || y >= kScreenHeight) return;
    OpenRow open(v, taken, y, ink);
    bool inRun = false;
    // A run starts in a stretch of pixels alike at most at its first pixel.
    auto alike = [&](int x, bool allOpen) {
        if (allOpen && !inRun) seeds.emplace_back(x, y);
        inRun = allOpen;
    };
    for (int x = left; x <= right;) {
        if (x % kWordPixels == 0 && x + kWordPixels - 1 <= right) {
            const int w = x / kWordPixels;
            if (open.AllOpen(w) || open.NoneOpen(w)) {
                alike(x, open.AllOpen(w));
                x += kWordPixels;
                continue;
            }
        }
        if ((x & 7) == 0 && x + 7 <= right) {
            const uint8_t byte = open.Byte(x >> 3);
            if (byte == 0 || byte == 0xFF) {
                alike(x, byte == 0xFF);
                x += 8;
                continue;
            }
        }
        alike(x, open.Open(x));
        ++x;
    }
}

// Marks pixels left..right of row y as taken.
void Take(TakenMap& taken, int y, int left, int right) {
    uint8_t* row = taken.bits.data() + y * kRowBytes;
    const int first = left >> 3, last = right >> 3;
    const uint8_t head = static_cast<uint8_t>(0xFF >> (left & 7));
    const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - (right & 7)));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    std::memset(row + first + 1, 0xFF, static_cast<size_t>(last - first - 1));
    row[last] |= tail;
}

// Whether the whole screen is one colour: each plane all set or all clear.
bool OneColour(const detail::VgaState& v) {
    for (int plane = 0; plane < 4; ++plane) {
        const uint8_t* bytes = v.planes[plane];
        if ((bytes[0] != 0 && bytes[0] != 0xFF) ||
            std::memcmp(bytes, bytes + 1, kPlaneBytes - 1) != 0) {
            return false;
        }
    }
    return true;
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
    if (OneColour(v)) {
        // Every pixel is the starting one's colour, not the border's: the
        // whole screen is the area (the desktop's first fill, say).
        for (int row = 0; row < kScreenHeight; ++row) {
            detail::FillSpan(v, row, 0, kScreenWidth - 1, fill);
        }
        ++v.changes;
        return;
    }

    TakenMap taken;
    const BorderInk ink = InkOf(border);
    std::vector<std::pair<int, int>> seeds;
    seeds.reserve(1024);
    seeds.emplace_back(x, y);
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        OpenRow open(v, taken, sy, ink);
        if (!open.Open(sx)) continue;
        int left = sx;
        while (left > 0) {
            if (left % kWordPixels == 0 && open.AllOpen(left / kWordPixels - 1)) {
                left -= kWordPixels;
            } else if ((left & 7) == 0 && open.Byte((left >> 3) - 1) == 0xFF) {
                left -= 8;
            } else if (open.Open(left - 1)) {
                --left;
            } else {
                break;
            }
        }
        int right = sx;
        while (right < kScreenWidth - 1) {
            if (right % kWordPixels == kWordPixels - 1 && right + kWordPixels < kScreenWidth &&
                open.AllOpen(right / kWordPixels + 1)) {
                right += kWordPixels;
            } else if ((right & 7) == 7 && right + 8 < kScreenWidth &&
                       open.Byte((right >> 3) + 1) == 0xFF) {
                right += 8;
            } else if (open.Open(right + 1)) {
                ++right;
            } else {
                break;
            }
        }
        // The span is taken on the map as on the planes.
        Take(taken, sy, left, right);
        detail::FillSpan(v, sy, left, right, fill);
        SeedRow(v, taken, sy - 1, left, right, ink, seeds);
        SeedRow(v, taken, sy + 1, left, right, ink, seeds);
    }
    ++v.changes;
}

}  // namespace pc
