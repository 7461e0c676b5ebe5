// Turns the machine's screen into host pixels: the planes through the VGA
// palette, or the text screen through the 8x16 character font, with the
// mouse pointer on top.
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

// The classic arrow: B black edge, W white face.
constexpr const char* kArrow[] = {
    "B...........", "BB..........", "BWB.........", "BWWB........", "BWWWB.......",
    "BWWWWB......", "BWWWWWB.....", "BWWWWWWB....", "BWWWWWWWB...", "BWWWWWWWWB..",
    "BWWWWWWWWWB.", "BWWWWWWBBBBB", "BWWWBWWB....", "BWWBBWWB....", "BWB..BWWB...",
    "BB...BWWB...", "B.....BWWB..", "......BWWB..", ".......BB...",
};

void DrawPointer(uint32_t* pixels, int width, int height) {
    PointerState p = Pointer();
    if (!p.visible) return;
    for (int row = 0; row < static_cast<int>(sizeof(kArrow) / sizeof(kArrow[0])); ++row) {
        for (int col = 0; kArrow[row][col]; ++col) {
            int x = p.x + col, y = p.y + row;
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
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

void RenderRgb(uint32_t* pixels, int& width, int& height, bool withPointer) {
    const VgaState& v = Vga();
    if (v.graphics) {
        width = kScreenWidth;
        height = kScreenHeight;
        // Eight pixels a byte of each plane, the leftmost in the top bit.
        uint32_t* out = pixels;
        for (int byte = 0; byte < kPlaneBytes; ++byte) {
            unsigned p0 = v.planes[0][byte], p1 = v.planes[1][byte];
            unsigned p2 = v.planes[2][byte], p3 = v.planes[3][byte];
            for (int bit = 7; bit >= 0; --bit) {
                unsigned c = (p0 >> bit & 1) | (p1 >> bit & 1) << 1 | (p2 >> bit & 1) << 2 |
                             (p3 >> bit & 1) << 3;
                *out++ = kPalette[c];
            }
        }
        if (withPointer) DrawPointer(pixels, width, height);
        return;
    }
    const TextState& t = Text();
    width = 640;
    height = 400;
    // In text mode the mouse driver's pointer is a cell in reverse.
    const PointerState p = Pointer();
    const int pointerRow = withPointer && p.visible ? p.y / 16 : -1;
    const int pointerCol = p.x / 8;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            const unsigned char* glyph = kTextFont[t.chars[row][col]];
            uint8_t attr = t.attrs[row][col];
            if (row == pointerRow && col == pointerCol) attr ^= 0x77;
            const uint8_t style = t.styles[row][col];
            uint32_t fg = kPalette[attr & 15];
            // Bit 7 blinks (shown steady here) or, with blinking off, makes
            // the background bright.
            uint32_t bg = kPalette[(attr >> 4) & (t.blink ? 7 : 15)];
            bool cursor = t.cursorShown && t.cursorRow == row && t.cursorCol == col;
            for (int line = 0; line < 16; ++line) {
                uint32_t* out = pixels + (row * 16 + line) * width + col * 8;
                unsigned ink = glyph[line];
                // Italic leans the glyph: its top two pixels right, its
                // middle one.
                if (style & kTextItalic) ink >>= line < 4 ? 2 : line < 9 ? 1 : 0;
                if ((style & kTextUnderline) && line == 15) ink = 0xFF;
                // The cursor is the adapter's underline, its two lowest rows.
                if (cursor && line >= 14) ink = 0xFF;
                for (int bit = 0; bit < 8; ++bit) out[bit] = (ink & (0x80 >> bit)) ? fg : bg;
            }
        }
    }
}

}  // namespace pc::detail
