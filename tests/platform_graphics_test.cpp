// The 640 x 480 x 16 graphics of the platform layer: pixels, lines, boxes,
// circles, flood fill, the macro language, pixel blocks and the VGA planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform.h"

namespace {

using Picture = std::vector<std::string>;

// The pixels of a rectangle, one character each: '.' for colour 0, then
// 1..9 and A..F; '#' for a pixel off the screen.
Picture Area(int x, int y, int width, int height) {
    // The position in the string is the colour number, so colour 10 prints as 'A' and colour 15 as
    // 'F'.
    static const char kDigits[] = ".123456789ABCDEF";
    Picture rows;
    for (int row = 0; row < height; ++row) {
        std::string line;
        for (int col = 0; col < width; ++col) {
            const int c = pc::Point(x + col, y + row);
            // The sign is tested before the lookup because pc::Point gives -1 off the screen,
            // which would index in front of the table.
            line += c < 0 ? '#' : kDigits[c];
        }
        rows.push_back(line);
    }
    return rows;
}

using PixelSet = std::set<std::pair<int, int>>;

// Every pixel of the screen that is not colour 0.
PixelSet LitPixels() {
    // The result is a set of positions without colours, so two pictures compare equal when they
    // cover the same pixels. A pixel drawn in colour 0 does not show up here.
    PixelSet lit;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            if (pc::Point(x, y) != 0) lit.insert({x, y});
        }
    }
    return lit;
}

// The classic midpoint circle, the reference the outlines are held to.
PixelSet ReferenceCircle(int64_t cx, int64_t cy, int64_t r) {
    // A set merges the pixels that the eight reflections produce twice, at x = 0 and on the
    // diagonals. The plot helper drops positions off the screen, so the result can be compared
    // directly with LitPixels.
    PixelSet pixels;
    auto plot = [&](int64_t x, int64_t y) {
        if (x >= 0 && x < pc::kScreenWidth && y >= 0 && y < pc::kScreenHeight) {
            pixels.insert({static_cast<int>(x), static_cast<int>(y)});
        }
    };
    int64_t x = 0;
    int64_t y = r;
    // The sign of d decides whether the next step stays in the row or moves one row in. For r = 3,
    // d starts at -2: (0, 3) is plotted, d becomes 1, (1, 3) is plotted, y drops to 2 and (2, 2)
    // is plotted; then x = 3 passes y = 1 and the loop ends.
    int64_t d = 1 - r;
    while (x <= y) {
        plot(cx + x, cy + y);
        plot(cx - x, cy + y);
        plot(cx + x, cy - y);
        plot(cx - x, cy - y);
        plot(cx + y, cy + x);
        plot(cx - y, cy + x);
        plot(cx + y, cy - x);
        plot(cx - y, cy - x);
        ++x;
        if (d < 0) {
            d += 2 * x + 1;
        } else {
            --y;
            d += 2 * (x - y) + 1;
        }
    }
    return pixels;
}

// Reads one byte of one plane by selecting graphics controller register 4, the read map select,
// and then peeking. The selection stays behind after the call, so a test that wants to see the
// register's earlier value must read it before calling this.
uint8_t PlaneByte(int plane, int offset) {
    pc::OutPort(0x3CE, 4);
    pc::OutPort(0x3CF, static_cast<uint8_t>(plane));
    return pc::PeekVideo(static_cast<uint16_t>(offset));
}

// ---------------------------------------------------------------------------
// Mode, pixels, planes and registers

TEST(GraphicsModeTest, ClearsThePlanesAndResetsTheState) {
    // The first half moves each piece of state away from its default: lit planes, read plane 2,
    // write mask 1, and colour, scale and angle of the macro language. Without that the checks
    // after the second GraphicsMode could pass with no reset at all.
    pc::GraphicsMode();
    pc::FillBox(0, 0, 639, 479, 15);
    pc::OutPort(0x3CE, 4);
    pc::OutPort(0x3CF, 2);
    pc::OutPort(0x3C4, 2);
    pc::OutPort(0x3C5, 1);
    ASSERT_TRUE(pc::Draw("C4S8TA45"));

    pc::GraphicsMode();
    EXPECT_TRUE(pc::IsGraphicsMode());
    // The index port is written again before the data port is read, so the check does not depend
    // on which index the mode change leaves selected. The register checks also come before
    // PlaneByte, which overwrites the read map.
    pc::OutPort(0x3CE, 4);
    EXPECT_EQ(pc::InPort(0x3CF), 0);
    pc::OutPort(0x3C4, 2);
    EXPECT_EQ(pc::InPort(0x3C5), 0x0F);
    EXPECT_EQ(pc::CursorX(), 320);
    EXPECT_EQ(pc::CursorY(), 240);
    for (int p = 0; p < 4; ++p) {
        // A row takes 640 / 8 = 80 bytes, so a plane has 80 * 480 = 38400 bytes and 38399 is the
        // last offset.
        for (int offset : {0, 12345, 38399}) EXPECT_EQ(PlaneByte(p, offset), 0) << p;
    }
    // The macro language is back to colour 15, no rotation, one pixel a unit.
    ASSERT_TRUE(pc::Draw("R2"));
    // R2 from (320, 240) lights three pixels, 320 to 322, because a line includes both ends. A
    // leftover S8 would give five pixels, and a leftover TA45 a slanted line.
    EXPECT_EQ(Area(319, 239, 5, 3), (Picture{".....", ".FFF.", "....."}));
}

// Colours are taken modulo 16, so 17 becomes 1 and 255 becomes 15. Coordinates off the screen read
// as -1 and draw nothing, which the comparison of all lit pixels at the end confirms.
TEST(PixelTest, SetAndReadWithLowFourBitsAndClipping) {
    pc::GraphicsMode();
    pc::PSet(3, 4, 9);
    pc::PSet(5, 4, 17);  // colour 1
    pc::PSet(639, 479, 255);
    EXPECT_EQ(pc::Point(3, 4), 9);
    EXPECT_EQ(pc::Point(5, 4), 1);
    EXPECT_EQ(pc::Point(639, 479), 15);
    EXPECT_EQ(pc::Point(-1, 0), -1);
    EXPECT_EQ(pc::Point(640, 0), -1);
    EXPECT_EQ(pc::Point(0, 480), -1);
    EXPECT_EQ(pc::Point(INT_MIN, INT_MAX), -1);
    pc::PSet(-1, 5, 15);
    pc::PSet(INT_MAX, INT_MIN, 15);
    EXPECT_EQ(pc::CursorX(), INT_MAX);  // the cursor goes there all the same
    EXPECT_EQ(pc::CursorY(), INT_MIN);
    EXPECT_EQ(LitPixels(), (PixelSet{{3, 4}, {5, 4}, {639, 479}}));
}

// Pixel (x, y) lives in byte y * 80 + x / 8 under the mask 0x80 >> (x % 8), with bit p of its
// colour in plane p. So (9, 0) is byte 1 with mask 0x40, and (7, 1) is byte 80 with mask 0x01.
TEST(PlaneTest, PixelsAreBitsOfTheFourPlanes) {
    pc::GraphicsMode();
    pc::PSet(0, 0, 5);   // planes 0 and 2, leftmost bit of byte 0
    pc::PSet(9, 0, 8);   // plane 3, second bit of byte 1
    pc::PSet(7, 1, 15);  // every plane, last bit of byte 80
    EXPECT_EQ(PlaneByte(0, 0), 0x80);
    EXPECT_EQ(PlaneByte(1, 0), 0x00);
    EXPECT_EQ(PlaneByte(2, 0), 0x80);
    EXPECT_EQ(PlaneByte(3, 0), 0x00);
    EXPECT_EQ(PlaneByte(3, 1), 0x40);
    EXPECT_EQ(PlaneByte(0, 1), 0x00);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(PlaneByte(p, 80), 0x01) << p;
    // The read map select uses only its low two bits.
    pc::OutPort(0x3CE, 4);
    // 6 is 110 in binary and its low two bits are 10, so plane 2 is read. The next peek finds 0x80
    // there because the pixel at (0, 0) has colour 5, which includes plane 2.
    pc::OutPort(0x3CF, 6);
    EXPECT_EQ(pc::InPort(0x3CF), 2);
    EXPECT_EQ(pc::PeekVideo(0), 0x80);
    // 38400 is the first offset past the picture; from there up to the largest 16-bit offset,
    // reads give 0.
    EXPECT_EQ(pc::PeekVideo(38400), 0);
    EXPECT_EQ(pc::PeekVideo(65535), 0);
}

TEST(PlaneTest, PokeWritesThePlanesOfTheMapMask) {
    pc::GraphicsMode();
    pc::OutPort(0x3C4, 2);
    pc::OutPort(0x3C5, 0xF6);  // low four bits: planes 1 and 2
    EXPECT_EQ(pc::InPort(0x3C5), 0x06);
    // 0xF0 sets the left four pixels in planes 1 and 2, which makes colour 2 + 4 = 6.
    pc::PokeVideo(80, 0xF0);
    EXPECT_EQ(Area(0, 1, 8, 1), (Picture{"6666...."}));
    pc::OutPort(0x3C5, 0x01);
    // With just plane 0 enabled, 0x3C covers pixels 2 to 5. Pixels 2 and 3 keep their 6 and gain
    // bit 0, giving 7; pixels 4 and 5 were black and become 1. Pixels 0 and 1 stay 6 because
    // planes 1 and 2 are not touched.
    pc::PokeVideo(80, 0x3C);
    EXPECT_EQ(Area(0, 1, 8, 1), (Picture{"667711.."}));
    pc::OutPort(0x3C5, 0x00);  // no plane enabled
    pc::PokeVideo(80, 0xFF);
    EXPECT_EQ(Area(0, 1, 8, 1), (Picture{"667711.."}));
    pc::PokeVideo(38400, 0xFF);  // beyond the planes: ignored
    pc::PokeVideo(65535, 0xFF);
    // The mask has to be opened again here: it is still 0, and the write to the last byte would
    // otherwise leave no pixel to check.
    pc::OutPort(0x3C5, 0x0F);
    pc::PokeVideo(38399, 0xFF);
    EXPECT_EQ(Area(632, 479, 8, 1), (Picture{"FFFFFFFF"}));
    // Eight pixels from the last byte and six from byte 80. A write beyond the planes that wrapped
    // round would raise the count.
    EXPECT_EQ(LitPixels().size(), 8u + 6u);
}

TEST(PlaneTest, OtherRegistersAndPortsAreInert) {
    pc::GraphicsMode();
    pc::OutPort(0x3CE, 5);  // another graphics controller register
    // This data write belongs to register 5, so it must not reach the read map select. The check
    // comes at the end, when register 4 is selected again and still reads 0; the sequencer's map
    // mask is tested the same way.
    pc::OutPort(0x3CF, 3);
    EXPECT_EQ(pc::InPort(0x3CE), 5);
    pc::OutPort(0x3C4, 4);  // another sequencer register
    pc::OutPort(0x3C5, 1);
    EXPECT_EQ(pc::InPort(0x3C4), 4);
    pc::OutPort(0x3C0, 0x12);
    pc::OutPort(0x60, 0x34);
    // Ports outside the two register pairs accept writes without keeping them and read as 0xFF.
    EXPECT_EQ(pc::InPort(0x3C0), 0xFF);
    EXPECT_EQ(pc::InPort(0x60), 0xFF);
    pc::OutPort(0x3CE, 4);
    EXPECT_EQ(pc::InPort(0x3CF), 0);
    pc::OutPort(0x3C4, 2);
    EXPECT_EQ(pc::InPort(0x3C5), 0x0F);
}

// ---------------------------------------------------------------------------
// Lines and boxes

TEST(LineTest, IncludesBothEndsAndLeavesTheCursorAtTheSecond) {
    pc::GraphicsMode();
    pc::Line(1, 1, 6, 1, 2);
    pc::Line(1, 3, 1, 5, 3);
    pc::Line(3, 3, 5, 5, 4);
    // A line advances one pixel at a time along its longer axis. This one has six rows and a
    // single step in x, so three pixels fall in column 8 and three in column 9; the shallow line
    // below splits its ten columns five and five.
    pc::Line(8, 0, 9, 5, 5);  // steep
    pc::Line(0, 7, 9, 8, 6);  // shallow
    EXPECT_EQ(pc::CursorX(), 9);
    EXPECT_EQ(pc::CursorY(), 8);
    EXPECT_EQ(Area(0, 0, 10, 9), (Picture{
                                     "........5.",
                                     ".222222.5.",
                                     "........5.",
                                     ".3.4.....5",
                                     ".3..4....5",
                                     ".3...4...5",
                                     "..........",
                                     "66666.....",
                                     ".....66666",
                                 }));
}

TEST(LineTest, CoversTheSamePixelsFromEitherEnd) {
    // The first case has a tie: at x = 1 the true line from (0, 0) to (2, 1) is at y = 0.5.
    // Rounding that depended on the drawing direction would pick a different pixel from the other
    // end.
    for (const auto& [x1, y1, x2, y2] : std::vector<std::tuple<int, int, int, int>>{
             {0, 0, 2, 1}, {10, 10, 20, 13}, {5, 40, 9, 2}, {100, 100, 37, 250}, {0, 0, 6, 6}}) {
        pc::GraphicsMode();
        pc::Line(x1, y1, x2, y2, 7);
        const PixelSet forward = LitPixels();
        pc::GraphicsMode();
        pc::Line(x2, y2, x1, y1, 7);
        EXPECT_EQ(LitPixels(), forward) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
}

TEST(LineTest, PatternGovernsPixelsMostSignificantBitFirst) {
    pc::GraphicsMode();
    // The background is colour 2 rather than black to show that a 0 bit in the pattern leaves the
    // old pixel alone instead of erasing it.
    pc::FillBox(0, 0, 19, 2, 2);
    pc::Line(0, 0, 19, 0, 12, 0xAAAA);
    pc::Line(0, 1, 19, 1, 12, 0x8001);
    // The pattern starts at the first end and repeats every 16 pixels.
    pc::Line(19, 2, 0, 2, 12, 0xF000);
    // In the second row 0x8001 lights pixels 0 and 15, and pixel 16 starts the pattern over, hence
    // the pair. The third row is drawn from the right: 0xF000 lights x = 19 to 16, skips twelve
    // pixels and lights x = 3 to 0.
    EXPECT_EQ(Area(0, 0, 20, 3), (Picture{
                                     "C2C2C2C2C2C2C2C2C2C2",
                                     "C22222222222222CC222",
                                     "CCCC222222222222CCCC",
                                 }));
    EXPECT_EQ(pc::CursorX(), 0);
    EXPECT_EQ(pc::CursorY(), 2);
}

TEST(LineTest, DottedColumnsMakeACheckerboard) {
    pc::GraphicsMode();
    pc::FillBox(0, 0, 7, 5, 1);
    // Odd columns begin one row lower. The pattern starts afresh with each line's first pixel, so
    // their dots land on odd rows while the even columns' dots land on even rows.
    for (int x = 0; x < 8; ++x) pc::Line(x, x % 2, x, 5, 8, 0xAAAA);
    EXPECT_EQ(Area(0, 0, 8, 6), (Picture{
                                    "81818181",
                                    "18181818",
                                    "81818181",
                                    "18181818",
                                    "81818181",
                                    "18181818",
                                }));
}

TEST(LineTest, PatternPhaseCountsPixelsOffTheScreen) {
    pc::GraphicsMode();
    // Clipping must move the pattern on by the pixels it skips. x = 0 is the fourth pixel of the
    // line and meets a 0 bit, so it stays black; restarting the pattern at the screen's edge would
    // light it.
    pc::Line(-3, 0, 8, 0, 9, 0xAAAA);  // pixels -3, -1, 1, 3 ... are drawn
    EXPECT_EQ(Area(0, 0, 10, 1), (Picture{".9.9.9.9.."}));
}

TEST(LineTest, ClipsHugeAndFarCoordinates) {
    pc::GraphicsMode();
    // The distance between these ends is 4294967295, more than an int can hold, so the line
    // routine needs wider arithmetic for its differences and products.
    pc::Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 3);  // exactly the diagonal x = y
    pc::Line(-1000000, 479, 1000000, 479, 4);
    pc::Line(-5, -5, -1, -1, 5);  // wholly off the screen
    pc::Line(700, 0, 900, 479, 5);
    pc::Line(INT_MAX, 0, INT_MAX, 479, 5);
    EXPECT_EQ(pc::CursorX(), INT_MAX);
    PixelSet expected;
    // The diagonal is listed to (478, 478) because its last visible pixel, (479, 479), is also
    // part of the horizontal line, which the next loop adds.
    for (int i = 0; i < 479; ++i) expected.insert({i, i});
    for (int x = 0; x < 640; ++x) expected.insert({x, 479});
    EXPECT_EQ(LitPixels(), expected);
    EXPECT_EQ(pc::Point(100, 100), 3);
    EXPECT_EQ(pc::Point(300, 479), 4);
}

TEST(LineTest, ClippedLineKeepsThePixelsOfTheWholeLine) {
    // An odd run along the major axis has no ties: every pixel is the one
    // nearest to the true line.
    const int64_t x1 = -301, y1 = -50, x2 = 700, y2 = 420;
    PixelSet expected;
    for (int64_t i = 0; i <= x2 - x1; ++i) {
        const int64_t x = x1 + i;
        // Adding half the divisor before the integer division rounds to the nearest row. At x = 0,
        // i is 301: (2 * 301 * 470 + 1001) / 2002 = 141, so y = -50 + 141 = 91. The numerator is
        // never negative here, so truncation is the same as rounding down.
        const int64_t y = y1 + (2 * i * (y2 - y1) + (x2 - x1)) / (2 * (x2 - x1));
        if (x >= 0 && x < 640 && y >= 0 && y < 480) expected.insert({int(x), int(y)});
    }
    pc::GraphicsMode();
    // The routine gets the full ends. One that cut the line at the screen's edge and started again
    // from the rounded cut point would have a slightly different slope, and some pixels would
    // move.
    pc::Line(x1, y1, x2, y2, 15);
    EXPECT_EQ(LitPixels(), expected);
}

TEST(BoxTest, OutlineAndFillTakeCornersInAnyOrder) {
    pc::GraphicsMode();
    pc::Box(5, 4, 1, 1, 10);
    pc::FillBox(9, 1, 7, 3, 20);  // colour 4
    // The cursor ends at the second corner as it was passed, (7, 3), not at the lower right corner
    // of the sorted box.
    EXPECT_EQ(pc::CursorX(), 7);
    EXPECT_EQ(pc::CursorY(), 3);
    pc::Box(12, 2, 12, 2, 6);  // a single pixel
    EXPECT_EQ(Area(0, 0, 14, 6), (Picture{
                                     "..............",
                                     ".AAAAA.444....",
                                     ".A...A.444..6.",
                                     ".A...A.444....",
                                     ".AAAAA........",
                                     "..............",
                                 }));
}

TEST(BoxTest, ClipsAtTheEdges) {
    pc::GraphicsMode();
    // Of this box just the right edge at x = 3 and the bottom edge at y = 2 are visible. Clipping
    // must not draw new edges along x = 0 or y = 0.
    pc::Box(-2, -2, 3, 2, 7);
    pc::FillBox(636, 477, 700, 1000, 9);
    // The right edge is at x = -1 and the bottom edge at y = 500, so nothing of it may appear
    // although the box spans most of the screen's height.
    pc::Box(-10, -10, -1, 500, 7);  // only off-screen edges
    EXPECT_EQ(Area(-1, -1, 6, 5), (Picture{
                                      "######",
                                      "#...7.",
                                      "#...7.",
                                      "#7777.",
                                      "#.....",
                                  }));
    EXPECT_EQ(Area(635, 476, 6, 5), (Picture{
                                        ".....#",
                                        ".9999#",
                                        ".9999#",
                                        ".9999#",
                                        "######",
                                    }));
    // Width and height of this box do not fit an int, so the corners have to be clipped to the
    // screen before sizes are computed.
    pc::FillBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 11);
    EXPECT_EQ(pc::Point(0, 0), 11);
    EXPECT_EQ(pc::Point(639, 479), 11);
    EXPECT_EQ(pc::Point(320, 240), 11);
}

// ---------------------------------------------------------------------------
// Circles

TEST(CircleTest, SmallOutline) {
    pc::GraphicsMode();
    pc::Circle(3, 3, 3, 14);
    pc::Circle(9, 1, 1, 2);
    // Radius 0 is a valid circle of one pixel, its centre. The cursor ends at the centre of the
    // last circle, not on its outline.
    pc::Circle(9, 5, 0, 5);
    EXPECT_EQ(pc::CursorX(), 9);
    EXPECT_EQ(pc::CursorY(), 5);
    EXPECT_EQ(Area(0, 0, 11, 7), (Picture{
                                     "..EEE....2.",
                                     ".E...E..2.2",
                                     "E.....E..2.",
                                     "E.....E....",
                                     "E.....E....",
                                     ".E...E...5.",
                                     "..EEE......",
                                 }));
}

TEST(CircleTest, MatchesTheMidpointCircleAndIsSymmetric) {
    // The largest radius reaches from 40 to 160 in both directions, so the whole outline is on the
    // screen and no reflection is lost to clipping.
    for (int r = 0; r <= 60; ++r) {
        pc::GraphicsMode();
        pc::Circle(100, 100, r, 15);
        const PixelSet lit = LitPixels();
        ASSERT_EQ(lit, ReferenceCircle(100, 100, r)) << "radius " << r;
        for (const auto& [x, y] : lit) {
            const int dx = x - 100;
            const int dy = y - 100;
            for (const auto& [sx, sy] : std::vector<std::pair<int, int>>{{dx, -dy},
                                                                         {-dx, dy},
                                                                         {-dx, -dy},
                                                                         {dy, dx},
                                                                         {-dy, dx},
                                                                         {dy, -dx},
                                                                         {-dy, -dx}}) {
                ASSERT_EQ(pc::Point(100 + sx, 100 + sy), 15) << "radius " << r;
            }
        }
    }
}

TEST(CircleTest, ThreeRingsStayInsideTheirCell) {
    // A ring of radii 19, 18 and 17 around (30, 30) of a 60-pixel cell.
    const int cellX = 200, cellY = 100;
    pc::GraphicsMode();
    for (int r : {19, 18, 17}) pc::Circle(cellX + 30, cellY + 30, r, 15);
    // The limits start inverted, beyond the cell on the opposite side, so the first lit pixel
    // replaces all four.
    int minX = 60, maxX = -1, minY = 60, maxY = -1;
    for (const auto& [x, y] : LitPixels()) {
        minX = std::min(minX, x - cellX);
        maxX = std::max(maxX, x - cellX);
        minY = std::min(minY, y - cellY);
        maxY = std::max(maxY, y - cellY);
    }
    // 30 - 19 = 11 and 30 + 19 = 49: the outer ring sets the limits and leaves 11 free pixels on
    // the left and top and 10 on the right and bottom.
    EXPECT_EQ(minX, 11);
    EXPECT_EQ(maxX, 49);
    EXPECT_EQ(minY, 11);
    EXPECT_EQ(maxY, 49);
    // The outlines leave sixteen single gaps between them, and the
    // diagonals; closing those makes the ring solid.
    const std::vector<std::pair<int, int>> gaps = {
        {14, 23}, {15, 21}, {21, 15}, {23, 14}, {14, 37}, {15, 39}, {21, 45}, {23, 46},
        {37, 46}, {39, 45}, {45, 39}, {46, 37}, {46, 23}, {45, 21}, {39, 15}, {37, 14}};
    // Each gap is checked to be black before it is closed. If circle rounding changed and filled
    // one, this loop would report it, while the solid-ring check below would still pass.
    for (const auto& [x, y] : gaps) {
        EXPECT_EQ(pc::Point(cellX + x, cellY + y), 0) << x << "," << y;
        pc::PSet(cellX + x, cellY + y, 15);
    }
    // This pixel is 13 left of and 13 above the centre, at squared distance 338. That lies between
    // 18 * 18 = 324 and 19 * 19 = 361, and none of the three outlines lights it.
    EXPECT_EQ(pc::Point(cellX + 17, cellY + 17), 0);
    // Each of the four lines lays three pixels across one diagonal of the ring. This one covers
    // (16, 18), (17, 17) and (18, 16).
    pc::Line(cellX + 16, cellY + 18, cellX + 18, cellY + 16, 15);
    pc::Line(cellX + 42, cellY + 16, cellX + 44, cellY + 18, 15);
    pc::Line(cellX + 44, cellY + 42, cellX + 42, cellY + 44, 15);
    pc::Line(cellX + 16, cellY + 42, cellX + 18, cellY + 44, 15);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            // Squared distances avoid a square root. A pixel from 289 to 361 belongs to the ring
            // and must be lit by now; pixels outside that band are not checked.
            const int d2 = (x - 30) * (x - 30) + (y - 30) * (y - 30);
            if (d2 >= 17 * 17 && d2 <= 19 * 19) {
                EXPECT_EQ(pc::Point(cellX + x, cellY + y), 15) << x << "," << y;
            }
        }
    }
}

TEST(CircleTest, ClipsAtTheEdgesAndHandlesHugeRadii) {
    pc::GraphicsMode();
    // With the centre in the screen's corner one quarter is visible: (2, 0), (2, 1), (1, 2) and
    // (0, 2).
    pc::Circle(0, 0, 2, 6);
    EXPECT_EQ(Area(-1, -1, 4, 4), (Picture{
                                      "####",
                                      "#..6",
                                      "#..6",
                                      "#66.",
                                  }));
    pc::GraphicsMode();
    pc::Circle(639, 479, 1, 6);
    pc::Circle(-50, -50, 10, 6);  // wholly off the screen
    pc::Circle(320, 240, -5, 6);  // no such circle
    // From the centre of the screen this outline lies far outside it. Centre plus radius also
    // exceeds an int, so the sums need wider arithmetic. The two pixels expected below both come
    // from the circle at (639, 479).
    pc::Circle(320, 240, INT_MAX, 6);
    pc::Circle(INT_MIN, INT_MAX, INT_MAX, 6);
    EXPECT_EQ(LitPixels(), (PixelSet{{638, 479}, {639, 478}}));

    // A circle far larger than the screen, passing through it near x = 10.
    pc::GraphicsMode();
    // The rightmost point is -99990 + 100000 = 10. The visible arc is a tiny part of the outline,
    // yet it must match the reference pixel for pixel, so an approximation by a straight line
    // would not do.
    pc::Circle(-99990, 240, 100000, 13);
    EXPECT_EQ(LitPixels(), ReferenceCircle(-99990, 240, 100000));
    EXPECT_EQ(pc::Point(10, 240), 13);
}

// ---------------------------------------------------------------------------
// Flood fill

TEST(PaintTest, FillsTheAreaInsideABorder) {
    pc::GraphicsMode();
    pc::Box(0, 0, 9, 5, 15);
    pc::Line(4, 1, 4, 3, 4);  // already the fill colour: the fill goes on through
    pc::PSet(7, 2, 9);        // another colour: painted over
    pc::Paint(2, 2, 4, 15);
    EXPECT_EQ(pc::CursorX(), 2);
    EXPECT_EQ(pc::CursorY(), 2);
    EXPECT_EQ(Area(0, 0, 11, 7), (Picture{
                                     "FFFFFFFFFF.",
                                     "F44444444F.",
                                     "F44444444F.",
                                     "F44444444F.",
                                     "F44444444F.",
                                     "FFFFFFFFFF.",
                                     "...........",
                                 }));
}

TEST(PaintTest, LeaksThroughAGapButNotThroughADiagonal) {
    pc::GraphicsMode();
    pc::Box(10, 10, 20, 20, 15);
    // One black pixel in the edge is enough: the fill leaves the box and takes the rest of the
    // screen, while the remaining outline keeps colour 15.
    pc::PSet(20, 15, 0);  // a gap in the right edge
    pc::Paint(15, 15, 2, 15);
    EXPECT_EQ(pc::Point(0, 0), 2);
    EXPECT_EQ(pc::Point(639, 479), 2);
    EXPECT_EQ(pc::Point(10, 10), 15);

    // A diamond of diagonal lines holds: the fill moves only across edges.
    pc::GraphicsMode();
    // F, G, H and E run down-right, down-left, up-left and up-right, so the outline goes from (20,
    // 10) through (25, 15), (20, 20) and (15, 15) back to the start. Its pixels touch at corners,
    // so a fill that also stepped diagonally would escape.
    ASSERT_TRUE(pc::Draw("C15BM20,10F5G5H5E5"));
    pc::Paint(20, 15, 3, 15);
    EXPECT_EQ(Area(14, 9, 13, 13), (Picture{
                                       ".............",
                                       "......F......",
                                       ".....F3F.....",
                                       "....F333F....",
                                       "...F33333F...",
                                       "..F3333333F..",
                                       ".F333333333F.",
                                       "..F3333333F..",
                                       "...F33333F...",
                                       "....F333F....",
                                       ".....F3F.....",
                                       "......F......",
                                       ".............",
                                   }));
    EXPECT_EQ(pc::Point(0, 0), 0);
}

TEST(PaintTest, FillsTheWholeScreen) {
    pc::GraphicsMode();
    pc::Paint(0, 0, 3, 15);
    // Colour 3 is planes 0 and 1, so these read 0xFF throughout and planes 2 and 3 read 0. The
    // offsets take the first two bytes, the start of row 240 and the last byte.
    for (int offset : {0, 1, 19200, 38399}) {
        EXPECT_EQ(PlaneByte(0, offset), 0xFF);
        EXPECT_EQ(PlaneByte(1, offset), 0xFF);
        EXPECT_EQ(PlaneByte(2, offset), 0x00);
        EXPECT_EQ(PlaneByte(3, offset), 0x00);
    }
    EXPECT_EQ(pc::Point(639, 479), 3);
    // A screen of one colour, from anywhere: all of it, unless it is the
    // border's colour; with one pixel of the border's colour on it, the fill
    // goes round that pixel.
    struct Case {
        // A pixel value of -1 means that no extra pixel is set. The wanted colour is that of the
        // two far corners after the fill; in the second and third case the seed already has the
        // border's colour, so the screen must stay as it was.
        int screen, x, y, fill, border, pixel, want;
    } cases[] = {
        {5, 320, 240, 2, 15, -1, 2},
        {15, 0, 0, 2, 15, -1, 15},
        {0, 639, 479, 9, 0, -1, 0},
        {7, 10, 10, 1, 4, 4, 1},
    };
    for (const Case& c : cases) {
        pc::GraphicsMode();
        pc::FillBox(0, 0, 639, 479, c.screen);
        if (c.pixel >= 0) pc::PSet(600, 400, c.pixel);
        pc::Paint(c.x, c.y, c.fill, c.border);
        EXPECT_EQ(pc::Point(0, 0), c.want) << c.screen << " " << c.fill << " " << c.border;
        EXPECT_EQ(pc::Point(639, 479), c.want);
        if (c.pixel >= 0) {
            EXPECT_EQ(pc::Point(600, 400), c.pixel);
        }
    }
}

TEST(PaintTest, FollowsAWindingPathAcrossTheScreen) {
    // Walls in every other column, open alternately at the bottom and the
    // top: one path that runs through the whole screen.
    pc::GraphicsMode();
    for (int x = 1; x < 640; x += 2) {
        // x / 2 numbers the walls from 0. Wall 0 at x = 1 ends at row 478 and is open at the
        // bottom; wall 1 at x = 3 starts at row 1 and is open at the top.
        if ((x / 2) % 2 == 0) {
            pc::Line(x, 0, x, 478, 12);
        } else {
            pc::Line(x, 1, x, 479, 12);
        }
    }
    pc::Paint(0, 240, 5, 12);
    EXPECT_EQ(pc::Point(638, 0), 5);
    EXPECT_EQ(pc::Point(638, 479), 5);
    EXPECT_EQ(pc::Point(1, 479), 5);  // the first opening
    // The last column is a wall with nothing beyond it, so it must keep its colour.
    EXPECT_EQ(pc::Point(639, 100), 12);
    int unfilled = 0;
    for (int y = 0; y < 480; ++y) {
        // Even columns are the corridors. The comparison adds 1 for each pixel the fill missed,
        // which gives one failure with a count instead of thousands.
        for (int x = 0; x < 640; x += 2) unfilled += pc::Point(x, y) != 5;
    }
    EXPECT_EQ(unfilled, 0);
}

// The fill against the plain definition, pixel by pixel from the seed
// through four-connected pixels not of the border colour, on scenes of
// random lines, boxes and circles in a few colours (the fill colour among
// them, which must not stop the fill).
TEST(PaintTest, FillsWhatAPlainPixelFillFillsOnRandomScenes) {
    // The fixed seed gives the same scenes on each run of one build, so a scene number in a
    // failure message can be looked up again.
    std::mt19937 random(1989);
    auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int scene = 0; scene < 60; ++scene) {
        pc::GraphicsMode();
        // The loop draws 0 to 39 shapes, so a scene may also be an empty screen.
        for (int i = any(40); i-- > 0;) {
            const int c = any(4) + 1;
            switch (any(3)) {
                case 0:
                    pc::Line(any(640), any(480), any(640), any(480), c);
                    break;
                case 1:
                    pc::Box(any(640), any(480), any(640), any(480), c);
                    break;
                default:
                    pc::Circle(any(640), any(480), any(200), c);
            }
        }
        // Border colours are 1 to 4, the same as the shapes'. The fill can be 1 to 5, so it may
        // equal the border, match a shape, or be a colour the scene does not contain.
        const int border = any(4) + 1, fill = any(5) + 1, sx = any(640), sy = any(480);
        // The screen is copied before Paint runs. The simple fill then works on the copy and never
        // draws, so its border tests below still see the original scene.
        std::vector<int> expected(640 * 480);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) expected[y * 640 + x] = pc::Point(x, y);
        }
        // A seed on the border leaves the copy unchanged, which is the expected result: Paint must
        // do nothing.
        if (expected[sy * 640 + sx] != border) {
            std::vector<char> seen(640 * 480, 0);
            std::vector<std::pair<int, int>> todo = {{sx, sy}};
            seen[sy * 640 + sx] = 1;
            while (!todo.empty()) {
                // The pair is copied out, not referenced, because the next line removes it from
                // the vector.
                auto [x, y] = todo.back();
                todo.pop_back();
                expected[y * 640 + x] = fill;
                const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& n : next) {
                    // The range is tested before the index is computed; x = -1 would otherwise
                    // point at the last pixel of the row above.
                    if (n[0] < 0 || n[0] >= 640 || n[1] < 0 || n[1] >= 480) continue;
                    const int at = n[1] * 640 + n[0];
                    if (seen[at] || pc::Point(n[0], n[1]) == border) continue;
                    // Pixels are marked when they are added, not when they are taken out. A pixel
                    // therefore enters the list at most once, however many neighbours reach it.
                    seen[at] = 1;
                    todo.push_back({n[0], n[1]});
                }
            }
        }
        pc::Paint(sx, sy, fill, border);
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) wrong += pc::Point(x, y) != expected[y * 640 + x];
        }
        ASSERT_EQ(wrong, 0) << "scene " << scene;
    }
}

TEST(PaintTest, StartOnTheBorderOrOffTheScreenDoesNothing) {
    pc::GraphicsMode();
    pc::Box(0, 0, 5, 5, 15);
    // The three calls here start on the outline, left of the screen and far below it. Painting
    // from any of them would show in the checks at (2, 2), (0, 0) and (6, 6), which follow the one
    // valid fill.
    pc::Paint(0, 0, 4, 15);
    pc::Paint(-1, 3, 4, 15);
    pc::Paint(3, INT_MAX, 4, 15);
    pc::Paint(2, 2, 4, 31);  // border 31 is colour 15: only the inside fills
    EXPECT_EQ(pc::Point(2, 2), 4);
    EXPECT_EQ(pc::Point(0, 0), 15);
    EXPECT_EQ(pc::Point(6, 6), 0);
    // Fill and border alike: the area takes the border's colour.
    pc::Paint(10, 10, 15, 15);
    EXPECT_EQ(pc::Point(639, 479), 15);
    // The inside of the box keeps 4 because the outline stops the second fill, which started
    // outside.
    EXPECT_EQ(pc::Point(2, 2), 4);
}

// ---------------------------------------------------------------------------
// The macro language

TEST(DrawTest, MovementCommandsDrawFromTheCursor) {
    pc::GraphicsMode();
    // BM goes to (1, 1) without drawing; the four moves then pass (4, 1), (4, 3) and (1, 3) and
    // end where they began.
    ASSERT_TRUE(pc::Draw("C5 BM1,1 R3 D2 L3 U2"));
    EXPECT_EQ(pc::CursorX(), 1);
    EXPECT_EQ(pc::CursorY(), 1);
    // From (9, 3) the diagonals pass (11, 1), (13, 3) and (11, 5) and return to (9, 3). A diagonal
    // of 2 goes two pixels in both directions.
    ASSERT_TRUE(pc::Draw("C6 BM9,3 E2 F2 G2 H2"));
    ASSERT_TRUE(pc::Draw("C7 BM1,6 R D"));  // a missing number is 1
    ASSERT_TRUE(pc::Draw("C8 BM5,6 R0"));   // just the current pixel
    EXPECT_EQ(Area(0, 0, 14, 8), (Picture{
                                     "..............",
                                     ".5555......6..",
                                     ".5..5.....6.6.",
                                     ".5555....6...6",
                                     "..........6.6.",
                                     "...........6..",
                                     ".77..8........",
                                     "..7...........",
                                 }));
}

TEST(DrawTest, BlankAndReturnPrefixes) {
    pc::GraphicsMode();
    ASSERT_TRUE(pc::Draw("BM2,2"));
    EXPECT_TRUE(LitPixels().empty());
    // N draws and then puts the cursor back, so NR3 and ND2 both start at (2, 2). BR2 and BD1 then
    // move to (4, 3) without drawing, and NL1 lights (4, 3) and (3, 3) and returns there.
    ASSERT_TRUE(pc::Draw("NR3 ND2 BR2 BD1 NL1"));
    EXPECT_EQ(pc::CursorX(), 4);
    EXPECT_EQ(pc::CursorY(), 3);
    // A prefix waits for the next movement, whatever comes between.
    ASSERT_TRUE(pc::Draw("B C9 R2 N C10 D2 R1"));
    // The pending B makes R2 a silent move to (6, 3) although C9 stands between them, so no 9
    // appears. N survives C10 in the same way: D2 draws down to (6, 5), returns, and R1 ends at
    // (7, 3).
    EXPECT_EQ(Area(0, 0, 8, 6), (Picture{
                                    "........",
                                    "........",
                                    "..FFFF..",
                                    "..FFF.AA",
                                    "..F...A.",
                                    "......A.",
                                }));
    EXPECT_EQ(pc::CursorX(), 7);
    EXPECT_EQ(pc::CursorY(), 3);
}

TEST(DrawTest, MoveAbsoluteAndRelative) {
    pc::GraphicsMode();
    // A sign on the first number makes both numbers relative, with or without a sign on the
    // second: M-3,0 goes from (4, 4) to (1, 4), and M+1,3 from (6, 1) to (7, 4). M4,1 without a
    // sign is a position on the screen.
    ASSERT_TRUE(pc::Draw("BM1,1 M4,1 M+0,+3 M-3,0 M+0,-2 BM+5,-1 M+1,3"));
    EXPECT_EQ(pc::CursorX(), 7);
    EXPECT_EQ(pc::CursorY(), 4);
    EXPECT_EQ(Area(0, 0, 8, 6), (Picture{
                                    "........",
                                    ".FFFF.F.",
                                    ".F..F.F.",
                                    ".F..F..F",
                                    ".FFFF..F",
                                    "........",
                                }));
}

TEST(DrawTest, GlyphLikeStringFromTheTextOrigin) {
    pc::GraphicsMode();
    pc::MoveTo(10, 20);
    ASSERT_TRUE(pc::Draw("C12"));
    // From (10, 20) the moves go to (11, 11), draw to (13, 11), then put single dots with R0 at
    // (10, 12) and (14, 12). The last move ends at (15, 20), back on the starting row and five
    // pixels on, ready for the next string.
    ASSERT_TRUE(pc::Draw("BM+1,-9R2BM-3,+1R0BM+4,+0R0BM+1,+8"));
    EXPECT_EQ(pc::CursorX(), 15);
    EXPECT_EQ(pc::CursorY(), 20);
    EXPECT_EQ(Area(9, 10, 7, 4), (Picture{
                                     ".......",
                                     "..CCC..",
                                     ".C...C.",
                                     ".......",
                                 }));
    EXPECT_EQ(LitPixels().size(), 5u);
}

TEST(DrawTest, RightAngleRotation) {
    pc::GraphicsMode();
    // A counts quarter turns anticlockwise, so R points up under A1, left under A2 and down under
    // A3. N brings the cursor back to (5, 5) each time.
    ASSERT_TRUE(pc::Draw("BM5,5 A1 C1 NR3 A2 C2 NR3 A3 C3 NR3 A0 C4 NR3"));
    // The last line drawn covers the centre.
    EXPECT_EQ(Area(1, 2, 8, 7), (Picture{
                                    "....1...",
                                    "....1...",
                                    "....1...",
                                    ".2224444",
                                    "....3...",
                                    "....3...",
                                    "....3...",
                                }));
    // Rotation turns relative moves too, and the diagonals.
    pc::GraphicsMode();
    ASSERT_TRUE(pc::Draw("A1 BM20,20 M+3,+0 BM30,20 E2"));
    // Under A1 the move +3,+0 goes up from (20, 20) to (20, 17), and E, normally up-right, goes
    // up-left from (30, 20) to (28, 18). The BM positions themselves are absolute and are not
    // turned.
    EXPECT_EQ(Area(20, 17, 1, 4), (Picture{"F", "F", "F", "F"}));
    EXPECT_EQ(Area(28, 18, 3, 3), (Picture{"F..", ".F.", "..F"}));
}

TEST(DrawTest, TurnAngleInDegrees) {
    pc::GraphicsMode();
    ASSERT_TRUE(pc::Draw("BM10,10 TA90 R3"));  // the same as A1
    EXPECT_EQ(pc::CursorX(), 10);
    EXPECT_EQ(pc::CursorY(), 7);
    // An angle replaces the one before and is not added to it. TA-90 after TA90 therefore points
    // straight down, from y = 7 to 9; a sum would be 0 and would move right.
    ASSERT_TRUE(pc::Draw("TA-90 R2"));
    EXPECT_EQ(pc::CursorX(), 10);
    EXPECT_EQ(pc::CursorY(), 9);
    ASSERT_TRUE(pc::Draw("TA45 BR4"));  // 2.83 and 2.83 round to 3
    EXPECT_EQ(pc::CursorX(), 13);
    EXPECT_EQ(pc::CursorY(), 6);
    ASSERT_TRUE(pc::Draw("TA30 BM+10,+0"));  // 8.66 and 5 round to 9 and 5
    EXPECT_EQ(pc::CursorX(), 22);
    EXPECT_EQ(pc::CursorY(), 1);
    ASSERT_TRUE(pc::Draw("TA1000 BR5"));  // clamped to 360: no turn
    EXPECT_EQ(pc::CursorX(), 27);
    EXPECT_EQ(pc::CursorY(), 1);
    // Half a turn makes "up" go down, from y = 1 to 3. Lower-case commands are accepted too.
    ASSERT_TRUE(pc::Draw("ta180 bu2"));
    EXPECT_EQ(pc::CursorX(), 27);
    EXPECT_EQ(pc::CursorY(), 3);
}

TEST(DrawTest, ScaleAppliesToUnitsAndRelativeMoves) {
    pc::GraphicsMode();
    // The scale counts in quarters of a pixel per unit, so S8 makes a unit two pixels and BR3
    // moves from 10 to 16.
    ASSERT_TRUE(pc::Draw("BM10,10 S8 BR3"));
    EXPECT_EQ(pc::CursorX(), 16);
    ASSERT_TRUE(pc::Draw("BM+1,+2"));
    EXPECT_EQ(pc::CursorX(), 18);
    EXPECT_EQ(pc::CursorY(), 14);
    ASSERT_TRUE(pc::Draw("BM5,5"));  // absolute coordinates are not scaled
    EXPECT_EQ(pc::CursorX(), 5);
    EXPECT_EQ(pc::CursorY(), 5);
    // From (5, 5): 4 units at S2 are 2 pixels, x = 7; 8 units at S1 are 2 pixels, y = 7; 1 unit
    // back at S4 is 1 pixel, x = 6.
    ASSERT_TRUE(pc::Draw("S2 BR4 S1 BD8 S4 BL1"));
    EXPECT_EQ(pc::CursorX(), 6);
    EXPECT_EQ(pc::CursorY(), 7);
    ASSERT_TRUE(pc::Draw("S0 BR8"));  // the smallest scale is 1
    EXPECT_EQ(pc::CursorX(), 8);
    ASSERT_TRUE(pc::Draw("S4 BM1,1 S8 R1"));
    EXPECT_EQ(Area(0, 0, 5, 3), (Picture{".....", ".FFF.", "....."}));
}

TEST(DrawTest, ColourNumbersUseTheirLowFourBits) {
    pc::GraphicsMode();
    // The numbers reduce to 3, 15, 0 and 15. Each R1 covers two pixels and so repaints the end of
    // the one before: x = 1 turns from 3 to 15, and x = 3 from black to 15, while x = 2 stays
    // black.
    ASSERT_TRUE(pc::Draw("BM0,0 C19 R1 C255 R1 C16 R1 C-1 R1"));
    EXPECT_EQ(Area(0, 0, 6, 1), (Picture{"3F.FF."}));  // C16 draws in black
}

TEST(DrawTest, StatePersistsBetweenCalls) {
    pc::GraphicsMode();
    ASSERT_TRUE(pc::Draw("C6"));
    ASSERT_TRUE(pc::Draw("A1"));
    ASSERT_TRUE(pc::Draw("S8"));
    ASSERT_TRUE(pc::Draw("BM5,10"));
    ASSERT_TRUE(pc::Draw("R1"));  // up two pixels in colour 6
    // Commands need no separators. The line starts at (5, 8), where the previous one ended, and
    // paints that pixel over in colour 7.
    ASSERT_TRUE(pc::Draw("A0S4C7R1"));
    EXPECT_EQ(Area(4, 7, 4, 4), (Picture{"....", ".77.", ".6..", ".6.."}));
    pc::MoveTo(30, 30);  // the cursor is shared with the other routines
    ASSERT_TRUE(pc::Draw("R1"));
    EXPECT_EQ(Area(29, 30, 4, 1), (Picture{".77."}));
    // Line leaves the cursor at its second end, (3, 40), so D1 continues from there to (3, 41).
    pc::Line(0, 40, 3, 40, 1);
    ASSERT_TRUE(pc::Draw("D1"));
    EXPECT_EQ(pc::Point(3, 41), 7);
}

TEST(DrawTest, PaintCommandFillsFromTheCursor) {
    pc::GraphicsMode();
    ASSERT_TRUE(pc::Draw("C15 BM0,0 R4 D3 L4 U3 BM+2,+1 P 2 , 15"));
    EXPECT_EQ(pc::CursorX(), 2);
    EXPECT_EQ(pc::CursorY(), 1);
    // This fill starts outside the box and covers the rest of the screen. The inside was filled by
    // the first P, and the outline keeps its 15.
    ASSERT_TRUE(pc::Draw("BM10,10 P18,31"));  // colours 2 and 15 again
    EXPECT_EQ(Area(0, 0, 6, 5), (Picture{
                                    "FFFFF2",
                                    "F222F2",
                                    "F222F2",
                                    "FFFFF2",
                                    "222222",
                                }));
}

TEST(DrawTest, XIsRefusedAndStopsThere) {
    pc::GraphicsMode();
    // Commands before the refused one have taken effect: the first R2 is drawn and the cursor is
    // at 2. The second R2 is not run.
    EXPECT_FALSE(pc::Draw("BM0,0 R2 X; R2"));
    EXPECT_EQ(Area(0, 0, 6, 1), (Picture{"FFF..."}));
    EXPECT_EQ(pc::CursorX(), 2);
    EXPECT_FALSE(pc::Draw("xVAR$;"));
}

TEST(DrawTest, MalformedStringsStopWithFalse) {
    pc::GraphicsMode();
    // The strings cover unknown letters, a stray character after a valid command, missing numbers
    // and commas, and a sign with no digits after it. R, U and the like may stand without a
    // number, but not with a bare sign.
    for (const char* bad : {"Q", "R2?", "M10", "M10,", "M,5", "M+", "U-", "T5", "TR", "P1", "P1,",
                            "C+", "R=I;", "A-", "S+"}) {
        pc::MoveTo(100, 100);
        EXPECT_FALSE(pc::Draw(bad)) << bad;
    }
    // The length is passed explicitly so that the string keeps its zero byte and the text after
    // it. A zero byte counts as an unknown character, not as the end.
    EXPECT_FALSE(pc::Draw(std::string("R1\0R1", 5)));
    EXPECT_TRUE(pc::Draw(""));
    EXPECT_TRUE(pc::Draw(" ;; ;"));
    EXPECT_TRUE(pc::Draw("B"));  // a prefix with nothing after it
    EXPECT_TRUE(pc::Draw("bm10,10 nr2 c2 TA 0 A 0 s4"));
    // Huge numbers are clamped and never overflow.
    pc::MoveTo(INT_MAX, INT_MIN);
    EXPECT_TRUE(pc::Draw("R99999999999999999999999 D99999999 M-99999999999,+99999999999"));
    EXPECT_TRUE(pc::Draw("S255 U999999 TA-360 BM+999999999,-999999999 E999999 H999999"));
    EXPECT_TRUE(pc::Draw("BM-99999999999,-99999999999 BM999999999,0 TA33 BR999999 BR999999"));
    // The calls above leave a large scale and an angle behind. They are reset here, and an
    // absolute move brings the cursor back from its clamped position to a known one.
    EXPECT_TRUE(pc::Draw("S4 A0 TA0 BM5,5"));
    EXPECT_EQ(pc::CursorX(), 5);
}

TEST(DrawTest, ClipsLinesThatLeaveTheScreen) {
    pc::GraphicsMode();
    pc::MoveTo(-10, -10);
    // The first line ends at (3, 3) and its part from (0, 0) on is visible. R10 from x = 636
    // lights four pixels up to the edge, but the cursor goes on to 646, so later moves start from
    // the unclipped position.
    ASSERT_TRUE(pc::Draw("M+13,+13 BM636,2 R10"));
    EXPECT_EQ(Area(0, 0, 4, 4), (Picture{"F...", ".F..", "..F.", "...F"}));
    EXPECT_EQ(Area(634, 2, 6, 1), (Picture{"..FFFF"}));
    EXPECT_EQ(pc::CursorX(), 646);
}

// ---------------------------------------------------------------------------
// Pixel blocks

TEST(BlockTest, GetTakesCornersInAnyOrderAndReadsZeroOffTheScreen) {
    pc::GraphicsMode();
    pc::PSet(2, 1, 7);
    pc::PSet(5, 5, 12);
    pc::Block block;
    // Whatever the order of the corners, the block is stored row by row from the upper left. (2,
    // 1) is index 0, and (5, 5) is row 4, column 3, which is 4 * 4 + 3 = 19.
    pc::GetBlock(5, 5, 2, 1, block);
    ASSERT_EQ(block.width, 4);
    ASSERT_EQ(block.height, 5);
    ASSERT_EQ(block.pixels.size(), 20u);
    EXPECT_EQ(block.pixels[0], 7);
    EXPECT_EQ(block.pixels[19], 12);

    pc::PSet(0, 0, 9);
    pc::GetBlock(-2, -1, 1, 0, block);
    ASSERT_EQ(block.width, 4);
    ASSERT_EQ(block.height, 2);
    // The block covers x = -2 to 1 and y = -1 to 0, so (0, 0) is in the second row, third column,
    // at index 6. The other positions are black or off the screen and read 0.
    EXPECT_EQ(block.pixels, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 9, 0}));

    // The same block object is used again, so the checks also show that its earlier size and
    // pixels are cleared.
    pc::GetBlock(INT_MIN, 0, INT_MAX, 0, block);  // absurd sizes give an empty block
    EXPECT_EQ(block.width, 0);
    EXPECT_EQ(block.height, 0);
    EXPECT_TRUE(block.pixels.empty());
}

TEST(BlockTest, RoundTripKeepsAllSixteenColours) {
    pc::GraphicsMode();
    // Each colour gets a bar three pixels wide that reaches one row lower than the one before, so
    // mixed-up rows or columns would change the picture.
    for (int c = 0; c < 16; ++c) pc::FillBox(100 + c * 3, 50, 102 + c * 3, 52 + c, c);
    const Picture before = Area(100, 50, 48, 16);
    pc::Block block;
    pc::GetBlock(100, 50, 147, 65, block);
    pc::GraphicsMode();
    // The target starts at another position within a byte than the source: 301 % 8 is 5 and 100 %
    // 8 is 4. The pixels therefore have to be shifted between the plane bytes.
    pc::PutBlock(301, 203, block);
    EXPECT_EQ(Area(301, 203, 48, 16), before);
    EXPECT_EQ(Area(300, 202, 1, 1), (Picture{"."}));
    pc::Block again;
    pc::GetBlock(301, 203, 348, 218, again);
    EXPECT_EQ(again.pixels, block.pixels);
}

TEST(BlockTest, PutClipsAndUsesLowFourBits) {
    pc::GraphicsMode();
    pc::Block block;
    block.width = 3;
    block.height = 2;
    block.pixels = {1, 2, 3, 4, 5, 0x1F};
    pc::PutBlock(-1, -1, block);
    pc::PutBlock(638, 479, block);
    pc::PutBlock(INT_MAX, INT_MIN, block);
    pc::PutBlock(100, 100, block);
    // With its corner at (-1, -1) the block loses its first row and first column, leaving 5 and
    // 0x1F, which is drawn as 15. At (638, 479) just the 1 and 2 of the first row fit.
    EXPECT_EQ(Area(0, 0, 3, 2), (Picture{"5F.", "..."}));
    EXPECT_EQ(Area(637, 478, 3, 2), (Picture{"...", ".12"}));
    EXPECT_EQ(Area(100, 100, 3, 2), (Picture{"123", "45F"}));

    pc::Block broken;  // fewer pixels than its size says: nothing is drawn
    broken.width = 4;
    broken.height = 4;
    broken.pixels = {1, 2, 3};
    pc::PutBlock(200, 200, broken);
    EXPECT_EQ(pc::Point(200, 200), 0);
    pc::Block empty;
    pc::PutBlock(0, 0, empty);
    // Two pixels in each screen corner and six at (100, 100). The total shows that the far-off,
    // short and empty blocks drew nothing anywhere.
    EXPECT_EQ(LitPixels().size(), 2u + 2u + 6u);
}

}  // namespace
