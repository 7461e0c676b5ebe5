// The screen as host pixels (RenderRgb): every pixel of a graphics screen of
// random planes, and of a text screen of random characters, colours and
// styles, against the picture worked out pixel by pixel from the machine's
// state: the VGA colours, the 8x16 font, the blink bit's two meanings, the
// cursor's two rows, the pointer's reversed cell and arrow.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hub.h"
#include "machine.h"
#include "platform.h"
#include "support.h"

namespace {

#include "text_font.inc"

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t NextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void PlacePointer(bool shown, int x, int y) {
    pc::MouseRegs regs;
    regs.ax = 4;
    regs.cx = static_cast<int16_t>(x);
    regs.dx = static_cast<int16_t>(y);
    pc::MouseInterrupt(regs);
    regs = {};
    regs.ax = shown ? 1 : 2;
    pc::MouseInterrupt(regs);
    ASSERT_EQ(test::PointerShown(), shown);
}

std::vector<uint32_t> Render(bool withPointer, int expectWidth, int expectHeight) {
    std::vector<uint32_t> pixels(static_cast<size_t>(pc::kScreenWidth) * pc::kScreenHeight);
    int width = 0, height = 0;
    pc::detail::RenderRgb(pixels.data(), width, height, withPointer);
    EXPECT_EQ(width, expectWidth);
    EXPECT_EQ(height, expectHeight);
    return pixels;
}

struct GraphicsCase {
    const char* name;
    uint32_t seed;
    int pointerX, pointerY;  // the arrow's tip
};

class RenderGraphics : public testing::TestWithParam<GraphicsCase> {};

// Each pixel is its colour number (a bit of each plane) through the VGA
// palette; the pointer's arrow, when asked for, changes only its own box and
// is clipped at the screen's edges.
TEST_P(RenderGraphics, GivesEachPixelItsPlanesColour) {
    const GraphicsCase& c = GetParam();
    test::StartPlatform();
    pc::GraphicsMode();
    pc::detail::VgaState& v = pc::detail::Vga();
    uint32_t state = c.seed;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < pc::kPlaneBytes; ++i)
            v.planes[p][i] = static_cast<uint8_t>(NextRandom(state));
    PlacePointer(true, c.pointerX, c.pointerY);

    const std::vector<uint32_t> plain = Render(false, 640, 480);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint32_t want = kOpaque | test::VgaRgb(pc::detail::PixelAt(v, x, y));
            if (plain[y * 640 + x] != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << plain[y * 640 + x]
                              << " for " << want;
        }
    }
    EXPECT_EQ(wrong, 0);

    const std::vector<uint32_t> shown = Render(true, 640, 480);
    const uint32_t black = kOpaque | test::VgaRgb(0), white = kOpaque | test::VgaRgb(15);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int dx = x - c.pointerX, dy = y - c.pointerY;
            const uint32_t got = shown[y * 640 + x];
            if (dx >= 0 && dx < 12 && dy >= 0 && dy < 19) {
                EXPECT_TRUE(got == plain[y * 640 + x] || got == black || got == white)
                    << x << "," << y;
            } else {
                ASSERT_EQ(got, plain[y * 640 + x]) << "outside the arrow: " << x << "," << y;
            }
        }
    }
    // The tip is black; the face (one in from the edge, two down) white.
    EXPECT_EQ(shown[c.pointerY * 640 + c.pointerX], black);
    if (c.pointerX + 1 < 640 && c.pointerY + 2 < 480) {
        EXPECT_EQ(shown[(c.pointerY + 2) * 640 + c.pointerX + 1], white);
    }
}

const GraphicsCase kGraphicsCases[] = {
    {"RandomPlanes", 2463534242u, 320, 240},
    {"OtherPlanes", 12345u, 0, 0},
    {"PointerClippedAtTheCorner", 777u, 634, 470},
};
INSTANTIATE_TEST_SUITE_P(Cases, RenderGraphics, testing::ValuesIn(kGraphicsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window that draws again only what changed (RenderChangedRows) ends up
// with the very pixels of a whole frame, after each of these changes, and is
// told of a band that holds every row that changed and, when nothing did, of
// none.
TEST(RenderChangedRows, DrawsAgainWhatChangedAndEndsAsAWholeFrame) {
    test::StartPlatform();
    pc::GraphicsMode();
    pc::detail::VgaState& v = pc::detail::Vga();
    uint32_t state = 99u;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < pc::kPlaneBytes; ++i)
            v.planes[p][i] = static_cast<uint8_t>(NextRandom(state));
    PlacePointer(true, 200, 100);
    pc::detail::ShownScreen shown;
    std::vector<uint32_t> window(640 * 480, 0);
    int first = 0, last = 0;
    ASSERT_TRUE(pc::detail::RenderChangedRows(shown, window.data(), first, last));
    EXPECT_EQ(first, 0) << "the first frame is all of it";
    EXPECT_EQ(last, 479);

    struct Change {
        const char* what;
        int row;                 // a byte of plane 2 in this row changes; -1: none
        int pointerX, pointerY;  // -1: the pointer is hidden
        int first, last;         // the band that must at least be drawn; first > last: none
    };
    const Change changes[] = {
        {"nothing", -1, 200, 100, 1, 0},
        {"one row", 300, 200, 100, 300, 300},
        {"the last row", 479, 200, 100, 479, 479},
        {"the pointer moved down", -1, 200, 150, 100, 168},
        {"the pointer hidden", -1, -1, -1, 150, 168},
        {"the pointer shown at the top, a row below", 400, 5, 0, 0, 400},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        if (c.row >= 0) v.planes[2][c.row * 80 + 17] ^= 0x5A;
        if (c.pointerX >= 0) {
            PlacePointer(true, c.pointerX, c.pointerY);
        } else {
            PlacePointer(false, 0, 0);
        }
        ASSERT_TRUE(pc::detail::RenderChangedRows(shown, window.data(), first, last));
        if (c.first > c.last) {
            EXPECT_GT(first, last) << "nothing to draw again";
        } else {
            EXPECT_LE(first, c.first);
            EXPECT_GE(last, c.last);
        }
        EXPECT_TRUE(window == Render(true, 640, 480)) << "the window is the whole frame";
    }
    pc::TextMode();
    EXPECT_FALSE(pc::detail::RenderChangedRows(shown, window.data(), first, last))
        << "the text screen is drawn whole";
}

struct TextCase {
    const char* name;
    uint32_t seed;
    bool blink;
    bool cursorShown;
    int cursorRow, cursorCol;
    bool pointerShown;
    int pointerX, pointerY;
};

class RenderText : public testing::TestWithParam<TextCase> {};

// Each cell is its glyph in its foreground on its background; bit 7 of the
// attribute brightens the background only with blinking off; an italic cell
// leans its top rows right, an underlined one fills its bottom row, the
// cursor its two lowest rows; the pointer reverses its cell's colours.
TEST_P(RenderText, GivesEachCellItsGlyphColoursAndStyle) {
    const TextCase& c = GetParam();
    test::StartPlatform();
    pc::TextMode();
    pc::TextBlink(c.blink);
    uint8_t chars[25][80], attrs[25][80], styles[25][80];
    uint32_t state = c.seed;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            const uint32_t r = NextRandom(state);
            chars[row][col] = static_cast<uint8_t>(r);
            attrs[row][col] = static_cast<uint8_t>(r >> 8);
            styles[row][col] = static_cast<uint8_t>(r >> 16 & 3);
            pc::SetTextCell(row, col, chars[row][col], attrs[row][col], styles[row][col]);
        }
    }
    pc::SetTextCursor(c.cursorRow, c.cursorCol, c.cursorShown);
    PlacePointer(c.pointerShown, c.pointerX, c.pointerY);

    const std::vector<uint32_t> pixels = Render(true, 640, 400);
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int row = y / 16, col = x / 8, line = y % 16, bit = x % 8;
            uint8_t attr = attrs[row][col];
            if (c.pointerShown && row == c.pointerY / 16 && col == c.pointerX / 8) attr ^= 0x77;
            const uint8_t style = styles[row][col];
            // The glyph's pixel, or its neighbour to the left where it leans.
            const int lean = (style & pc::kTextItalic) ? (line < 4 ? 2 : line < 9 ? 1 : 0) : 0;
            bool ink = bit >= lean && (kTextFont[chars[row][col]][line] & (0x80 >> (bit - lean)));
            if ((style & pc::kTextUnderline) && line == 15) ink = true;
            if (c.cursorShown && row == c.cursorRow && col == c.cursorCol && line >= 14) ink = true;
            const int colour = ink ? attr & 15 : (attr >> 4) & (c.blink ? 7 : 15);
            const uint32_t want = kOpaque | test::VgaRgb(colour);
            if (pixels[y * 640 + x] != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " of cell " << row << "," << col
                              << ": " << std::hex << pixels[y * 640 + x] << " for " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

const TextCase kTextCases[] = {
    {"BlinkingNoCursorNoPointer", 88675123u, true, false, 0, 0, false, 0, 0},
    {"SixteenBackgroundsCursorAndPointer", 521288629u, false, true, 12, 40, true, 100, 50},
    {"CursorInTheLastCellPointerInTheFirst", 5783321u, false, true, 24, 79, true, 3, 7},
    {"BlinkingCursorPointerBottomRight", 362436069u, true, true, 0, 0, true, 639, 399},
};
INSTANTIATE_TEST_SUITE_P(Cases, RenderText, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Each test starts the machine, which a process can do once: more than one
// test selected, each runs in a process of its own.
int main(int argc, char** argv) {
    return test::RunEachTestInAProcess(argc, argv);
}
