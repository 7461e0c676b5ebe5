// Turns the machine's screen into host pixels: the planes through the VGA
// palette, or the text screen through the 8x16 character font, with the
// mouse pointer on top.
#include <algorithm>
#include <array>
#include <cstring>

#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc::detail {

namespace {

#include "text_font.inc"

// The standard palette of the 16-colour mode, six bits a channel widened to
// eight.
constexpr uint32_t Rgb(int r, int g, int b) {
    return 0xFF000000u | static_cast<uint32_t>((r * 255 + 31) / 63) << 16 |
           static_cast<uint32_t>((g * 255 + 31) / 63) << 8 |
           static_cast<uint32_t>((b * 255 + 31) / 63);
}
constexpr uint32_t kPalette[16] = {
    Rgb(0, 0, 0),    Rgb(0, 0, 42),   Rgb(0, 42, 0),   Rgb(0, 42, 42),
    Rgb(42, 0, 0),   Rgb(42, 0, 42),  Rgb(42, 21, 0),  Rgb(42, 42, 42),
    Rgb(21, 21, 21), Rgb(21, 21, 63), Rgb(21, 63, 21), Rgb(21, 63, 63),
    Rgb(63, 21, 21), Rgb(63, 21, 63), Rgb(63, 63, 21), Rgb(63, 63, 63),
};

// The planes become pixels a byte of each plane at a time. kSpread puts
// each bit of a plane's byte in its pixel's nibble of a 32-bit word, the
// leftmost pixel (the byte's top bit) in the lowest nibble; shifted by the
// plane's number and ORed together, the four planes give the colour numbers
// of eight pixels.
constexpr std::array<uint32_t, 256> kSpread = [] {
    std::array<uint32_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned pixel = 0; pixel < 8; ++pixel)
            if (b & (0x80u >> pixel)) t[b] |= 1u << (4 * pixel);
    return t;
}();

// Two neighbouring pixels' colours from a byte of those colour numbers, the
// left one in the low nibble, so that each byte of kSpread's word is one
// look-up and one store.
struct PixelPair {
    uint32_t left, right;
};
constexpr std::array<PixelPair, 256> kPairs = [] {
    std::array<PixelPair, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = {kPalette[b & 15], kPalette[b >> 4]};
    return t;
}();

// For the text screen: a row of a glyph as eight masks, all ones where the
// row has ink, so that a pixel is its background with the masked difference
// of the two colours laid over it.
struct InkRow {
    uint32_t mask[8];
};
constexpr std::array<InkRow, 256> kInkRows = [] {
    std::array<InkRow, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned pixel = 0; pixel < 8; ++pixel)
            t[b].mask[pixel] = (b & (0x80u >> pixel)) ? ~0u : 0u;
    return t;
}();

// The classic arrow: B black edge, W white face.
constexpr const char* kArrow[] = {
    "B...........", "BB..........", "BWB.........", "BWWB........", "BWWWB.......",
    "BWWWWB......", "BWWWWWB.....", "BWWWWWWB....", "BWWWWWWWB...", "BWWWWWWWWB..",
    "BWWWWWWWWWB.", "BWWWWWWBBBBB", "BWWWBWWB....", "BWWBBWWB....", "BWB..BWWB...",
    "BB...BWWB...", "B.....BWWB..", "......BWWB..", ".......BB...",
};

constexpr int kArrowRows = static_cast<int>(sizeof(kArrow) / sizeof(kArrow[0]));

// The pointer over the picture, in its rows first to last only.
void DrawPointer(uint32_t* pixels, int width, int height, int first = 0, int last = 1 << 20) {
    PointerState p = Pointer();
    if (!p.visible) return;
    for (int row = 0; row < kArrowRows; ++row) {
        for (int col = 0; kArrow[row][col]; ++col) {
            int x = p.x + col, y = p.y + row;
            if (x < 0 || y < first || x >= width || y >= height || y > last) continue;
            char c = kArrow[row][col];
            if (c == 'B') pixels[y * width + x] = kPalette[0];
            if (c == 'W') pixels[y * width + x] = kPalette[15];
        }
    }
}

}  // namespace

uint32_t PaletteColour(int colour) {
    return kPalette[colour & 15];
}

// Rows first to last of the graphics screen into pixels (640 a row), the
// pointer over them.
void RenderGraphicsRows(uint32_t* pixels, int first, int last, bool withPointer) {
    const VgaState& v = Vga();
    // Eight pixels a byte of each plane, the leftmost in the top bit.
    const uint8_t* p0 = v.planes[0];
    const uint8_t* p1 = v.planes[1];
    const uint8_t* p2 = v.planes[2];
    const uint8_t* p3 = v.planes[3];
    constexpr int kRowBytes = kScreenWidth / 8;
    uint32_t* out = pixels + static_cast<size_t>(first) * kScreenWidth;
    for (int byte = first * kRowBytes; byte < (last + 1) * kRowBytes; ++byte, out += 8) {
        const uint32_t colours = kSpread[p0[byte]] | kSpread[p1[byte]] << 1 |
                                 kSpread[p2[byte]] << 2 | kSpread[p3[byte]] << 3;
        std::memcpy(out, &kPairs[colours & 0xFF], sizeof(PixelPair));
        std::memcpy(out + 2, &kPairs[colours >> 8 & 0xFF], sizeof(PixelPair));
        std::memcpy(out + 4, &kPairs[colours >> 16 & 0xFF], sizeof(PixelPair));
        std::memcpy(out + 6, &kPairs[colours >> 24], sizeof(PixelPair));
    }
    if (withPointer) DrawPointer(pixels, kScreenWidth, kScreenHeight, first, last);
}

bool RenderChangedRows(ShownScreen& shown, uint32_t* pixels, int& first, int& last) {
    const VgaState& v = Vga();
    const PointerState p = Pointer();
    if (!v.graphics) return false;
    constexpr int kRowBytes = kScreenWidth / 8;
    const bool valid = shown.valid && shown.planes.size() == 4u * kPlaneBytes;
    shown.planes.resize(4u * kPlaneBytes);
    first = valid ? kScreenHeight : 0;
    last = valid ? -1 : kScreenHeight - 1;
    for (int row = 0; valid && row < kScreenHeight; ++row) {
        for (int plane = 0; plane < 4; ++plane) {
            const size_t at = static_cast<size_t>(plane) * kPlaneBytes + row * kRowBytes;
            if (std::memcmp(&shown.planes[at], v.planes[plane] + row * kRowBytes, kRowBytes) != 0) {
                first = std::min(first, row);
                last = std::max(last, row);
                break;
            }
        }
    }
    // The pointer's rows where it was and where it is, when it moved.
    if (valid &&
        (p.x != shown.pointer.x || p.y != shown.pointer.y || p.visible != shown.pointer.visible)) {
        for (const PointerState& at : {shown.pointer, p}) {
            if (!at.visible) continue;
            first = std::min(first, std::max(0, at.y));
            last = std::max(last, std::min(kScreenHeight - 1, at.y + kArrowRows - 1));
        }
    }
    shown.valid = true;
    shown.pointer = p;
    if (first > last) return true;  // nothing to draw again
    for (int plane = 0; plane < 4; ++plane) {
        const size_t at = static_cast<size_t>(first) * kRowBytes;
        std::memcpy(&shown.planes[plane * static_cast<size_t>(kPlaneBytes) + at],
                    v.planes[plane] + at, static_cast<size_t>(last - first + 1) * kRowBytes);
    }
    RenderGraphicsRows(pixels, first, last, true);
    return true;
}

void RenderRgb(uint32_t* pixels, int& width, int& height, bool withPointer) {
    const VgaState& v = Vga();
    if (v.graphics) {
        width = kScreenWidth;
        height = kScreenHeight;
        RenderGraphicsRows(pixels, 0, kScreenHeight - 1, withPointer);
        return;
    }
    const TextState& t = Text();
    width = 640;
    height = 400;
    // In text mode the mouse driver's pointer is a cell in reverse.
    const PointerState p = Pointer();
    const int pointerRow = withPointer && p.visible ? p.y / 16 : -1;
    const int pointerCol = p.x / 8;
    // A row of cells at a time: each cell's colours and the ink of its 16
    // lines first, then the row's pixels line by line, left to right.
    struct Cell {
        uint32_t bg, change;  // the background, and how the foreground differs
        uint8_t ink[16];
    };
    Cell cells[80];
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            Cell& cell = cells[col];
            std::memcpy(cell.ink, kTextFont[t.chars[row][col]], sizeof(cell.ink));
            uint8_t attr = t.attrs[row][col];
            if (row == pointerRow && col == pointerCol) attr ^= 0x77;
            const uint32_t fg = kPalette[attr & 15];
            // Bit 7 blinks (shown steady here) or, with blinking off, makes
            // the background bright.
            cell.bg = kPalette[(attr >> 4) & (t.blink ? 7 : 15)];
            cell.change = fg ^ cell.bg;
            const uint8_t style = t.styles[row][col];
            if (style & kTextItalic) {
                // Italic leans the glyph: its top four lines two pixels
                // right, the five below them one.
                for (int line = 0; line < 4; ++line) cell.ink[line] >>= 2;
                for (int line = 4; line < 9; ++line) cell.ink[line] >>= 1;
            }
            if (style & kTextUnderline) cell.ink[15] = 0xFF;
            // The cursor is the adapter's underline, its two lowest lines.
            if (t.cursorShown && t.cursorRow == row && t.cursorCol == col)
                cell.ink[14] = cell.ink[15] = 0xFF;
        }
        uint32_t* out = pixels + row * 16 * width;
        for (int line = 0; line < 16; ++line) {
            for (const Cell& cell : cells) {
                const InkRow& masks = kInkRows[cell.ink[line]];
                for (int bit = 0; bit < 8; ++bit)
                    out[bit] = cell.bg ^ (cell.change & masks.mask[bit]);
                out += 8;
            }
        }
    }
}

}  // namespace pc::detail
