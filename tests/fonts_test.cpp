// The three graphics-screen fonts in data/DATA/FONTS: their file layout, and
// every glyph drawn with the platform's macro language compared with the
// misc-fixed bitmap it was made from (xfonts-base, read with tools/fontconv's
// PCF reader), the hand fixes of tools/fontconv/fonts.h applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "support.h"

#if __has_include("pcf.h")
#include "fonts.h"
#include "pcf.h"
#define NELVO_HAVE_FONTPCF 1
#endif

namespace {

const std::string kFontDir = std::string(NELVO_SOURCE_DIR) + "/data/DATA/FONTS/";
const std::string kPcfDir = "/usr/share/fonts/X11/misc/";

// The file's lines without their CR LF; fails the test on any other line end.
std::vector<std::string> Lines(const std::string& name) {
    std::string bytes = test::ReadFile(kFontDir + name);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t lf = bytes.find('\n', at);
        if (lf == std::string::npos) {
            ADD_FAILURE() << name << ": last line has no line end";
            break;
        }
        EXPECT_TRUE(lf > at && bytes[lf - 1] == '\r') << name << ": line " << lines.size() + 1;
        std::string line = bytes.substr(at, lf - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_EQ(line.find('\r'), std::string::npos) << name << ": line " << lines.size() + 1;
        lines.push_back(line);
        at = lf + 1;
    }
    return lines;
}

bool IsNumber(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(FontFilesTest, HaveTheirLinesAndWidths) {
    for (const char* name : {"HEADING.FNT", "NORMAL.FNT"}) {
        auto lines = Lines(name);
        ASSERT_EQ(lines.size(), 190u) << name;
        for (size_t i = 0; i < 190; i += 2) {
            EXPECT_FALSE(lines[i].empty()) << name << ": glyph " << 32 + i / 2;
            EXPECT_TRUE(IsNumber(lines[i + 1])) << name << ": width " << lines[i + 1];
        }
    }
    auto lines = Lines("SYSTEM.FNT");
    ASSERT_EQ(lines.size(), 95u);
    for (const auto& line : lines) EXPECT_FALSE(line.empty());
}

#ifdef NELVO_HAVE_FONTPCF

using Pixels = std::set<std::pair<int, int>>;  // x, y from the glyph's origin

struct Drawn {
    bool ok = false;
    Pixels ink;
    int endX = 0;
    int endY = 0;
};

// Runs a glyph string with the real interpreter from an origin well inside the
// screen and reads back what it drew around it.
Drawn DrawGlyph(const std::string& macro) {
    constexpr int kX = 320, kY = 240, kReach = 40;
    pc::GraphicsMode();
    Drawn d;
    d.ok = pc::Draw("C15");
    pc::MoveTo(kX, kY);
    d.ok = d.ok && pc::Draw(macro);
    d.endX = pc::CursorX() - kX;
    d.endY = pc::CursorY() - kY;
    for (int y = kY - kReach; y <= kY + kReach; ++y) {
        for (int x = kX - kReach; x <= kX + kReach; ++x) {
            if (pc::Point(x, y) != 0) d.ink.insert({x - kX, y - kY});
        }
    }
    return d;
}

const fontconv::HandFix* FixFor(const fontconv::ShellFont& font, int code) {
    for (const auto& fix : fontconv::kHandFixes) {
        if (std::string(fix.file) == font.file && fix.code == code) return &fix;
    }
    return nullptr;
}

// The source glyph's ink less what its hand fix clears, on the source's own
// base line and columns.
Pixels SourceInk(const pcf::Glyph& g, const fontconv::HandFix* fix) {
    Pixels ink;
    for (int y = -g.ascent; y < g.descent; ++y) {
        for (int x = g.left; x < g.right; ++x) {
            if (g.Ink(x, y)) ink.insert({x, y});
        }
    }
    if (fix) {
        std::istringstream list(fix->clear);
        int x, y;
        char comma;
        while (list >> x >> comma >> y) EXPECT_EQ(ink.erase({x, y}), 1u) << x << "," << y;
    }
    return ink;
}

Pixels Shifted(const Pixels& p, int dx) {
    Pixels out;
    for (auto [x, y] : p) out.insert({x + dx, y});
    return out;
}

class FontGlyphsTest : public ::testing::TestWithParam<int> {};

TEST_P(FontGlyphsTest, DrawTheSourceBitmaps) {
    const fontconv::ShellFont& font = fontconv::kShellFonts[GetParam()];
    std::string error;
    auto source = pcf::Load(kPcfDir + font.source, &error);
    ASSERT_TRUE(source) << "xfonts-base is not installed (scripts/install-deps.sh installs it): "
                        << error;

    auto lines = Lines(font.file);
    ASSERT_EQ(lines.size(), font.widths ? 190u : 95u);
    for (int code = 32; code <= 126; ++code) {
        SCOPED_TRACE(std::string(font.file) + " '" + static_cast<char>(code) + "'");
        size_t i = static_cast<size_t>(code - 32);
        const std::string& macro = lines[font.widths ? 2 * i : i];
        int advance = font.widths ? std::stoi(lines[2 * i + 1]) : 7;

        const pcf::Glyph* g = source->Find(static_cast<uint32_t>(code));
        ASSERT_NE(g, nullptr);
        const fontconv::HandFix* fix = FixFor(font, code);
        Pixels want = SourceInk(*g, fix);

        Drawn got = DrawGlyph(macro);
        ASSERT_TRUE(got.ok) << macro;
        // It ends on the next character's origin.
        EXPECT_EQ(got.endX, advance) << macro;
        EXPECT_EQ(got.endY, 0) << macro;

        if (want.empty()) {
            EXPECT_TRUE(got.ink.empty()) << macro;
            if (font.proportional) {
                EXPECT_EQ(advance, font.blank);
            }
            EXPECT_GE(advance, 3);
            EXPECT_LE(advance, font.proportional ? 4 : 7);
            continue;
        }
        int minX = INT_MAX, maxX = INT_MIN;
        for (auto [x, y] : want) minX = std::min(minX, x), maxX = std::max(maxX, x);
        int left = fix ? fix->left : 0;
        int right = fix ? fix->right : 0;
        if (font.proportional) {
            // Trimmed to the ink, moved to the origin's column (or the fix's).
            EXPECT_EQ(got.ink, Shifted(want, left - minX)) << macro;
            EXPECT_EQ(advance, left + (maxX - minX + 1) + 1 + right) << macro;
        } else {
            EXPECT_EQ(got.ink, want) << macro;  // in the source's own cell
        }
        // The ink stays inside the text line (top row -11, base line 0) and
        // leaves the last column free, so no two characters ever touch.
        for (auto [x, y] : got.ink) {
            EXPECT_GE(x, 0) << macro;
            EXPECT_LE(x, advance - 2) << macro;
            EXPECT_GE(y, -11) << macro;
            EXPECT_LE(y, 1) << macro;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFonts, FontGlyphsTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) {
                             std::string name = fontconv::kShellFonts[info.param].file;
                             return name.substr(0, name.find('.'));
                         });

// The capitals stand on the base line: rows -9..-1 in the 7x13 fonts, -10..-1
// in 7x14.
TEST(FontMetricsTest, CapitalsStandOnTheBaseLine) {
    for (const char* name : {"HEADING.FNT", "NORMAL.FNT", "SYSTEM.FNT"}) {
        auto file = Lines(name);
        bool widths = file.size() == 190;
        int top = widths ? -9 : -10;
        for (char c : std::string("EHMZ")) {
            size_t i = static_cast<size_t>(c - 32);
            Drawn d = DrawGlyph(file[widths ? 2 * i : i]);
            ASSERT_FALSE(d.ink.empty()) << name << " " << c;
            int minY = INT_MAX, maxY = INT_MIN;
            for (auto [x, y] : d.ink) minY = std::min(minY, y), maxY = std::max(maxY, y);
            EXPECT_EQ(minY, top) << name << " " << c;
            EXPECT_EQ(maxY, -1) << name << " " << c;
        }
    }
}

#else

TEST(FontGlyphsTest, DrawTheSourceBitmaps) {
    FAIL() << "built without tools/fontconv's fontpcf library (tests/CMakeLists.txt links it)";
}

#endif

// ---------------------------------------------------------------------------
// The text screen's font, as the screen renderer includes it

#include "../platform/private/text_font.inc"

// A column of a text cell, one bit a row from the top.
int TextColumn(int code, int x) {
    int bits = 0;
    for (int row = 0; row < 16; ++row) {
        if (kTextFont[code][row] & (0x80 >> x)) bits |= 1 << row;
    }
    return bits;
}

// The rows of a text cell that have ink, one bit a row from the top.
int InkRows(int code) {
    int bits = 0;
    for (int row = 0; row < 16; ++row) {
        if (kTextFont[code][row]) bits |= 1 << row;
    }
    return bits;
}

std::string Hex(int code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", code);
    return buf;
}

// Code page 437's lines and blocks (0xB0-0xDF) tile: side by side or one
// above the other, their ink meets along the shared edge. The letters keep to
// the 8x13 glyph's rows, so text rows never touch.
TEST(TextFontTest, LinesAndBlocksTileWhereLettersKeepTheirRows) {
    struct Join {
        int first, second;
        bool below;  // second under first, else to its right
    };
    const Join joins[] = {
        {0xB3, 0xB3, true},  {0xBA, 0xBA, true},  {0xC9, 0xBA, true},  {0xBA, 0xBC, true},
        {0xD1, 0xB3, true},  {0xC2, 0xC5, true},  {0xC5, 0xC1, true},  {0xC4, 0xC4, false},
        {0xCD, 0xCD, false}, {0xC9, 0xCD, false}, {0xCD, 0xBB, false}, {0xC7, 0xC4, false},
        {0xC4, 0xB6, false}, {0xDA, 0xC2, false},
    };
    for (const Join& j : joins) {
        SCOPED_TRACE(Hex(j.first) + (j.below ? " over " : " before ") + Hex(j.second));
        int edge = j.below ? kTextFont[j.first][15] : TextColumn(j.first, 7);
        EXPECT_NE(edge, 0);
        EXPECT_EQ(edge, j.below ? kTextFont[j.second][0] : TextColumn(j.second, 0));
    }

    // The solid blocks: each row of the upper and of the lower 8.
    struct Fill {
        int code, upper, lower;
    };
    const Fill fills[] = {
        {0xDB, 0xFF, 0xFF}, {0xDC, 0x00, 0xFF}, {0xDF, 0xFF, 0x00},
        {0xDD, 0xF0, 0xF0}, {0xDE, 0x0F, 0x0F},
    };
    for (const Fill& f : fills) {
        for (int row = 0; row < 16; ++row) {
            EXPECT_EQ(kTextFont[f.code][row], row < 8 ? f.upper : f.lower)
                << Hex(f.code) << " row " << row;
        }
    }
    // The shades repeat every 4 rows, over the cell and on into the next.
    for (int code = 0xB0; code <= 0xB2; ++code) {
        for (int row = 0; row < 16; ++row) {
            EXPECT_EQ(kTextFont[code][row], kTextFont[code][(row + 4) % 16])
                << Hex(code) << " row " << row;
        }
    }

    constexpr int kCellEdges = 1 << 0 | 1 << 14 | 1 << 15;
    for (int code = 0; code < 256; ++code) {
        // Only 0, the blank and the no-break space are blank.
        EXPECT_EQ(InkRows(code) == 0, code == 0 || code == ' ' || code == 0xFF) << Hex(code);
        if (code < 0xB0 || code > 0xDF) {
            EXPECT_EQ(InkRows(code) & kCellEdges, 0) << Hex(code);
        }
    }
    // The capitals stand on the base line, row 12.
    EXPECT_EQ(InkRows('A'), 0x0FF8);  // rows 3-11
}

}  // namespace
