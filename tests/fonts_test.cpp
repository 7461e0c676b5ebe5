// The three graphics-screen fonts in data/DATA/FONTS: their file layout, and
// every glyph drawn with the platform's macro language compared with the
// misc-fixed bitmap it was made from (xfonts-base, read with tools/fontconv's
// PCF reader), the hand fixes of tools/fontconv/fonts.h applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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
    if (!source) GTEST_SKIP() << "xfonts-base is not installed: " << error;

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
    GTEST_SKIP() << "built without tools/fontconv's fontpcf library";
}

#endif

}  // namespace
