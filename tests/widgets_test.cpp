// The widgets, text and icons drawn in the test's own process. A widget's
// drawing is compared with its reference picture in tests/golden (the widget
// and a small margin; the rest of the screen must stay the background), an
// icon's with the values of its file, pixel for pixel; the texts' strokes
// are taken from DrawText on an empty screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nelvolib.h"
#include "platform.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBackground = 9;

using Ink = std::set<std::pair<int, int>>;

// The screen as it should be, for drawings that follow from data.
class Picture {
   public:
    explicit Picture(int background) : pixels_(640 * 480, background) {}

    void Set(int x, int y, int c) {
        if (x >= 0 && x < 640 && y >= 0 && y < 480) pixels_[y * 640 + x] = c & 15;
    }
    void Fill(int x1, int y1, int x2, int y2, int c) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) Set(x, y, c);
        }
    }
    int At(int x, int y) const { return pixels_[y * 640 + x]; }

   private:
    std::vector<int> pixels_;
};

// What DrawText puts on the screen for a text, as a set of pixels; the
// screen is left as it was.
Ink TextInk(const std::string& text, int x, int y, int font) {
    pc::Block saved;
    pc::GetBlock(0, 0, 639, 479, saved);
    pc::FillBox(0, 0, 639, 479, 0);
    DrawText(text, static_cast<int16_t>(x), static_cast<int16_t>(y), 15,
             static_cast<int16_t>(font));
    Ink ink;
    for (int py = 0; py < 480; ++py) {
        for (int px = 0; px < 640; ++px) {
            if (pc::Point(px, py) != 0) ink.insert({px, py});
        }
    }
    pc::PutBlock(0, 0, saved);
    return ink;
}

// Every pixel of the screen against the picture; the message names the
// first few that differ.
testing::AssertionResult ScreenIs(const Picture& want) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            int got = pc::Point(x, y);
            if (got == want.At(x, y)) continue;
            if (++wrong <= 8) {
                first << " (" << x << "," << y << ") is " << got << " not " << want.At(x, y);
            }
        }
    }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels differ:" << first.str();
}

// The screen: the box from (x1,y1) to (x2,y2) and a margin of four pixels
// around it as the reference picture NAME shows them, the rest in the
// background colour.
testing::AssertionResult ScreenShows(const std::string& name, int x1, int y1, int x2, int y2) {
    x1 -= 4, y1 -= 4, x2 += 4, y2 += 4;
    int outside = 0;
    std::ostringstream first;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if ((x >= x1 && x <= x2 && y >= y1 && y <= y2) || pc::Point(x, y) == kBackground)
                continue;
            if (outside++ == 0) first << " (" << x << "," << y << ") is " << pc::Point(x, y);
        }
    }
    testing::AssertionResult golden = test::ScreenMatchesGolden(name, x1, y1, x2, y2);
    if (outside == 0) return golden;
    return testing::AssertionFailure()
           << (golden ? "" : golden.message()) << (golden ? "" : "; ") << outside
           << " pixels outside " << name << "'s region are not the background:" << first.str();
}

// The nearest integer to n / 2, a half going to the even neighbour.
int HalfOf(int n) {
    int down = n >= 0 ? n / 2 : -((-n + 1) / 2);
    if (n % 2 == 0) return down;
    return down % 2 == 0 ? down : down + 1;
}

int W(const std::string& s) {
    return TextWidth(s, 1);
}

// An install with the shipped fonts and icons, and a graphics screen in the
// background colour.
class Widgets : public testing::Test {
   protected:
    void SetUp() override {
        test::LayOutData(drive_.path(), {"FONTS", "IMAGES"});
        setenv("NELVO_DRIVE_C", drive_.path().c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        test::StartPlatform();
        ASSERT_EQ(LoadFonts(), kTrue);
        test::DistinctRoles();
        pc::GraphicsMode();
        pc::FillBox(0, 0, 639, 479, kBackground);
        // The pointer shown, so that an unbalanced hide shows up below.
        pc::MouseRegs show;
        show.ax = 1;
        pc::MouseInterrupt(show);
    }
    void TearDown() override {
        EXPECT_TRUE(test::PointerShown()) << "hides and shows do not pair up";
    }

    std::string Images() const { return drive_ / "NELVO/DATA/IMAGES"; }
    test::TempDir drive_;
};

// ---------------------------------------------------------------------------
// SetArea

TEST_F(Widgets, SetAreaKeepsTheFieldsGivenAsMinusOne) {
    struct Case {
        int16_t x, y, w, h;
        AreaType want;
    };
    const Case cases[] = {
        {10, 20, 30, 40, {10, 20, 30, 40}},
        {-1, -1, -1, -1, {1, 2, 3, 4}},
        {-1, 7, -1, 0, {1, 7, 3, 0}},
        {0, -1, -2, -1, {0, 2, -2, 4}},
    };
    for (const Case& c : cases) {
        ButtonType b;
        SetArea(b, 1, 2, 3, 4);
        SetArea(b, c.x, c.y, c.w, c.h);
        EXPECT_EQ(b.X, c.want.X);
        EXPECT_EQ(b.Y, c.want.Y);
        EXPECT_EQ(b.Width, c.want.Width);
        EXPECT_EQ(b.Height, c.want.Height);
    }
}

// ---------------------------------------------------------------------------
// DrawWindow

TEST_F(Widgets, WindowIsDrawnPixelForPixel) {
    struct Case {
        const char* golden;
        int x, y, w, h;
        const char* caption;
    };
    const Case cases[] = {
        {"window-main", 50, 40, 300, 200, "Main Window"},  // even room either side
        {"window-tip", 101, 77, 257, 120, "Tip of the Day"},
        {"window-whole-screen", 0, 0, 639, 478, ""},         // shadow just off the screen's edge
        {"window-blank-caption", 400, 300, 120, 60, "   "},  // blanks only: no caption
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        WindowType win;
        SetArea(win, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y),
                static_cast<int16_t>(c.w), static_cast<int16_t>(c.h));
        win.Caption.Store(c.caption);

        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawWindow(win);
        EXPECT_TRUE(ScreenShows(c.golden, c.x, c.y, c.x + c.w + 1, c.y + c.h + 1));  // the shadow
    }
}

// ---------------------------------------------------------------------------
// DrawButton

struct ButtonCase {
    const char* name;
    const char* golden;
    int x, y, w, h;
    const char* caption;
    int hotKey;
    Flag pressed;
    Flag transparent;
};

// The screen shows the case's button as its reference does; the region
// takes in a caption wider than the button.
testing::AssertionResult ShowsButton(const ButtonCase& c) {
    const int over = std::max(0, W(c.caption) - c.w);
    return ScreenShows(c.golden, c.x - over, c.y, c.x + c.w + over, c.y + c.h);
}

TEST_F(Widgets, ButtonIsDrawnPixelForPixel) {
    const ButtonCase cases[] = {
        {"raised, hot key 1", "button-ok-raised", 100, 50, 92, 22, "OK", 1, 0, 0},
        {"pressed, hot key in the middle", "button-cancel-pressed", 200, 120, 80, 22, "Cancel", 3,
         -1, 0},
        {"pressed by another value: edges only, no sinking", "button-cancel-pressed-by-1", 200, 120,
         80, 22, "Cancel", 2, 1, 0},
        {"raised, last letter", "button-continue-last-letter", 30, 300, 101, 31, "Continue", 8, 0,
         0},
        {"transparent face", "button-transparent", 300, 300, 40, 40, "", 0, -1, -1},
        {"hot key past the caption", "button-ok-hot-key-past-caption", 100, 200, 92, 22, "OK", 3, 0,
         0},
        {"hot key 0", "button-ok-hot-key-0", 100, 200, 92, 22, "OK", 0, -1, 0},
        {"caption wider than the button", "button-caption-wider", 10, 10, 20, 22, "Wider", 1, 0, 0},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonType b;
        SetArea(b, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.w),
                static_cast<int16_t>(c.h));
        b.Caption.Store(c.caption);
        b.HotKey = static_cast<int16_t>(c.hotKey);
        b.Transparent = c.transparent;
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawButton(b, c.pressed);
        EXPECT_TRUE(ShowsButton(c));
    }
}

TEST_F(Widgets, ButtonCaptionIsCentredWithHalvesToEven) {
    // 92 - 39 = 53: 26.5 goes to 26; 22 - 9 = 13: 6.5 goes to 6. Pressed, the
    // caption sinks one pixel right and down.
    ASSERT_EQ(W("Hi! Bye"), 39) << "the heading font changed; pick another caption";
    const Ink raisedAt = TextInk("Hi! Bye", 126, 56, 1);
    const Ink pressedAt = TextInk("Hi! Bye", 127, 57, 1);
    for (Flag pressed : {kFalse, kTrue}) {
        SCOPED_TRACE(pressed);
        ButtonType b;
        SetArea(b, 100, 50, 92, 22);
        b.Caption.Store("Hi! Bye");
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawButton(b, pressed);
        for (const auto& [x, y] : pressed ? pressedAt : raisedAt) {
            ASSERT_EQ(pc::Point(x, y), Theme.ClrWindowText) << x << "," << y;
        }
        const ButtonCase c = {"",        pressed ? "button-hi-bye-pressed" : "button-hi-bye-raised",
                              100,       50,
                              92,        22,
                              "Hi! Bye", 0,
                              pressed,   0};
        EXPECT_TRUE(ShowsButton(c));
    }
}

TEST_F(Widgets, ButtonOfNoSizeBecomes92By22) {
    ButtonType b;
    SetArea(b, 10, 10, 0, 0);
    DrawButton(b, kFalse);
    EXPECT_EQ(b.Width, 92);
    EXPECT_EQ(b.Height, 22);
    EXPECT_EQ(pc::Point(102, 32), 0);  // the outer bottom-right corner
    EXPECT_EQ(pc::Point(103, 32), kBackground);
    SetArea(b, -1, -1, 0, 30);
    DrawButton(b, kFalse);
    EXPECT_EQ(b.Width, 92);
    EXPECT_EQ(b.Height, 30);
}

TEST_F(Widgets, HotKeyUnderlinesFromJustBeforeItsLetter) {
    // "OK" with hot key 1: the line on the row 11 below the caption's top,
    // from one pixel left of the caption to the end of the "O".
    ButtonType b;
    SetArea(b, 100, 50, 92, 22);
    b.Caption.Store("OK");
    b.HotKey = 1;
    DrawButton(b, kFalse);
    const int tx = 100 + HalfOf(92 - W("OK")), ty = 50 + 6;
    EXPECT_EQ(pc::Point(tx - 2, ty + 11), Theme.ClrButton);
    for (int x = tx - 1; x <= tx + W("O"); ++x)
        EXPECT_EQ(pc::Point(x, ty + 11), Theme.ClrWindowText);
    EXPECT_EQ(pc::Point(tx + W("O") + 1, ty + 11), Theme.ClrButton);
}

// ---------------------------------------------------------------------------
// DrawCheckBox

TEST_F(Widgets, CheckBoxIsDrawnSixteenSquareWithItsTick) {
    struct Case {
        const char* name;
        const char* golden;
        int w, h;
        Flag checked;
        int wantW, wantH;
    };
    const Case cases[] = {
        {"ticked, size defaults", "checkbox-ticked", 0, 0, -1, 14, 14},
        {"empty, sizes kept", "checkbox-empty", 40, 3, 0, 40, 3},
        {"1 is not ticked", "checkbox-flag-1", 0, 20, 1, 14, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int x1 = 300, y1 = 200;
        CheckBoxType box;
        SetArea(box, x1, y1, static_cast<int16_t>(c.w), static_cast<int16_t>(c.h));
        box.Checked = c.checked;
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawCheckBox(box);
        EXPECT_TRUE(ScreenShows(c.golden, x1, y1, x1 + 15, y1 + 15));  // whatever the size
        EXPECT_EQ(box.Width, c.wantW);
        EXPECT_EQ(box.Height, c.wantH);
    }
}

// ---------------------------------------------------------------------------
// DrawTextBox

TEST_F(Widgets, TextBoxIsDrawnPixelForPixel) {
    struct Case {
        const char* name;
        const char* golden;
        int w, h;
        const char* text;
        Flag caret;
        int wantW, wantH;
    };
    const Case cases[] = {
        {"with caret, size defaults", "textbox-caret", 0, 0, "Hello", -1, 120, 19},
        {"empty with caret", "textbox-empty-caret", 150, 25, "", -1, 150, 25},
        {"no caret", "textbox-no-caret", 200, 19, "Some text", 0, 200, 19},
        {"caret flag 1 draws none", "textbox-caret-flag-1", 200, 19, "Some text", 1, 200, 19},
        // 100 wide: the text shown, NOPQRSTUVWXYZ, measures less than 90.
        {"too long: its end", "textbox-too-long", 100, 19, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1, 100,
         19},
        // 106 wide: a text of exactly the room (96) loses its first letter and
        // shows NOPQRSTUVWXYZ.
        {"exactly the room", "textbox-exactly-the-room", 106, 19, "MNOPQRSTUVWXYZ", 0, 106, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int x1 = 150, y1 = 100;
        TextBoxType box;
        SetArea(box, x1, y1, static_cast<int16_t>(c.w), static_cast<int16_t>(c.h));
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawTextBox(box, c.text, c.caret);
        EXPECT_TRUE(ScreenShows(c.golden, x1, y1, x1 + c.wantW, y1 + c.wantH));
        EXPECT_EQ(box.Width, c.wantW);
        EXPECT_EQ(box.Height, c.wantH);
    }
    // The cut of the long case is where the rule puts it.
    EXPECT_LT(W("NOPQRSTUVWXYZ"), 90);
    EXPECT_EQ(W("MNOPQRSTUVWXYZ"), 96);
}

// ---------------------------------------------------------------------------
// DrawFrame

TEST_F(Widgets, FrameIsTwoOutlinesOnePixelApart) {
    struct Case {
        const char* golden;
        int x, y, w, h, c1, c2;
    };
    const Case cases[] = {
        {"frame-white-grey", 20, 30, 200, 100, 15, 8},
        {"frame-two-by-two", 300, 300, 2, 2, 4, 5},
        {"frame-off-the-screen", 630, 470, 20, 20, 15, 0},
    };
    for (const Case& c : cases) {
        AreaType area;
        SetArea(area, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y),
                static_cast<int16_t>(c.w), static_cast<int16_t>(c.h));
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawFrame(area, static_cast<int16_t>(c.c1), static_cast<int16_t>(c.c2));
        EXPECT_TRUE(ScreenShows(c.golden, c.x, c.y, c.x + c.w, c.y + c.h));
    }
}

// ---------------------------------------------------------------------------
// TextWidth and DrawText

// The advance of a character as the font file gives it.
int Advance(const char* file, char c) {
    std::istringstream lines(
        test::ReadFile(std::string(NELVO_SOURCE_DIR) + "/data/DATA/FONTS/" + file));
    std::string line;
    for (int i = 0; i <= 2 * (c - 32) + 1; ++i) std::getline(lines, line);
    return std::atoi(line.c_str());
}

TEST_F(Widgets, TextWidthSumsAdvancesLessTwo) {
    const int a1 = Advance("HEADING.FNT", 'A'), b1 = Advance("HEADING.FNT", 'B');
    const int a2 = Advance("NORMAL.FNT", 'A'), i2 = Advance("NORMAL.FNT", 'i');
    ASSERT_GT(a1, 0);
    struct Case {
        const char* text;
        int font;
        int want;
    };
    const Case cases[] = {
        {"", 1, 0},
        {"", 2, 0},
        {"A", 1, a1 - 2},
        {"AB", 1, a1 + b1 - 2},
        {"A", 2, a2 - 2},
        {"Ai", 2, a2 + i2 - 2},
        {"A\tB", 1, a1 + b1 - 2},  // a control character measures nothing
        {"\t", 1, -2},
        {"\x7f\x80\xff", 2, -2},
        {"ABC", 3, 0},
        {"ABC", 0, 0},
        {"ABC", 4, 0},
        {"ABC", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextWidth(c.text, static_cast<int16_t>(c.font)), c.want)
            << "\"" << c.text << "\" in font " << c.font;
    }
}

TEST_F(Widgets, DrawTextDrawsControlCharactersAsBlanksAndDropsTrailingBlanks) {
    for (int font = 1; font <= 3; ++font) {
        SCOPED_TRACE(font);
        const Ink plain = TextInk("A B", 100, 100, font);
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(TextInk("A\tB", 100, 100, font), plain);
        EXPECT_EQ(TextInk("A\x01"
                          "B",
                          100, 100, font),
                  plain);
        EXPECT_EQ(TextInk("A B   ", 100, 100, font), plain);

        // Trailing blanks do not move the drawing position either.
        DrawText("A", 100, 100, 15, static_cast<int16_t>(font));
        const int endX = pc::CursorX(), endY = pc::CursorY();
        DrawText("A   ", 100, 100, 15, static_cast<int16_t>(font));
        EXPECT_EQ(pc::CursorX(), endX);
        EXPECT_EQ(pc::CursorY(), endY);
    }
}

TEST_F(Widgets, DrawTextOfNothingStillMovesAndSetsTheColour) {
    struct Case {
        const char* text;
        int font;
    };
    const Case cases[] = {{"", 1}, {"    ", 2}, {"Hello", 0}, {"Hello", 4}, {"Hello", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" font " + std::to_string(c.font));
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawText(c.text, 200, 50, 13, static_cast<int16_t>(c.font));
        EXPECT_TRUE(ScreenIs(Picture(kBackground)));
        EXPECT_EQ(pc::CursorX(), 200);
        EXPECT_EQ(pc::CursorY(), 61);
        // The macro colour is set: the next stroke comes out in colour 13.
        ASSERT_TRUE(pc::Draw("R3"));
        EXPECT_EQ(pc::Point(203, 61), 13);
    }
}

TEST_F(Widgets, DrawTextPutsTheBaseLineElevenBelowY) {
    // The glyphs' ink lies above the base line y + 11 and reaches close to it.
    for (int font = 1; font <= 3; ++font) {
        const Ink ink = TextInk("Hello", 100, 100, font);
        ASSERT_FALSE(ink.empty());
        int lowest = 0, highest = 479;
        for (const auto& p : ink)
            lowest = std::max(lowest, p.second), highest = std::min(highest, p.second);
        EXPECT_LE(lowest, 111) << font;
        EXPECT_GE(lowest, 108) << font;
        EXPECT_GE(highest, 100) << font;
    }
}

// ---------------------------------------------------------------------------
// DrawIcon

// A .BIF file: the 9-byte header, then the values, then whatever follows.
std::string Bif(const std::vector<int>& values, const std::string& tail = "") {
    std::string bytes = std::string("NBIF\x01\x20\x20\x00\x00", 9);
    for (int v : values) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
    }
    return bytes + tail;
}

TEST_F(Widgets, IconDrawsItsValuesAndLeavesNegativeOnesTransparent) {
    // A pattern of every colour with holes, values above 15 and large ones.
    std::vector<int> values(1024);
    for (int i = 0; i < 1024; ++i) {
        const int r = i / 32, c = i % 32;
        values[i] = (r + c) % 7 == 0 ? -1 - i : (r * 3 + c) % 16;
    }
    values[0] = 0x7FF3;  // low four bits 3
    values[31] = -32768;
    values[32] = 0x0120;  // low four bits 0
    test::WriteFile(Images() + "/TEST.BIF", Bif(values, "and bytes after the picture"));

    IconType icon;
    SetArea(icon, 600, 460, 100, -5);  // partly off the screen
    icon.ImageName.Store("TEST");
    for (int pass = 0; pass < 2; ++pass) {
        Picture want(kBackground);
        for (int i = 0; i < 1024; ++i) {
            if (values[i] >= 0) want.Set(icon.X + i % 32, icon.Y + i / 32, values[i]);
        }
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawIcon(icon);
        EXPECT_TRUE(ScreenIs(want));
        EXPECT_EQ(icon.Width, 31);
        EXPECT_EQ(icon.Height, 31);
        SetArea(icon, 20, 30, -1, -1);
    }
}

// The icon is kept between drawings while its file stays the same file; a
// file changed in place within the same second or with its times put back,
// or replaced by rename with the same length and time, is drawn as it is now.
TEST_F(Widgets, AnIconIsDrawnAsItsFileIsNow) {
    const std::string file = Images() + "/KEPT.BIF";
    const timespec same[2] = {{1000000000, 100}, {1000000000, 100}};
    const timespec later[2] = {{1000000000, 200}, {1000000000, 200}};
    IconType icon;
    SetArea(icon, 100, 100, 0, 0);
    icon.ImageName.Store("KEPT");
    auto drawn = [&](int colour) {
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawIcon(icon);
        Picture want(kBackground);
        want.Fill(100, 100, 131, 131, colour);
        return ScreenIs(want);
    };
    test::WriteFile(file, Bif(std::vector<int>(1024, 1)));
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), same, 0), 0);
    EXPECT_TRUE(drawn(1));
    EXPECT_TRUE(drawn(1)) << "drawn again from the same file";

    test::WriteFile(file, Bif(std::vector<int>(1024, 2)));
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    EXPECT_TRUE(drawn(2)) << "rewritten within the same second";

    const std::string other = Images() + "/OTHER.BIF";
    test::WriteFile(other, Bif(std::vector<int>(1024, 3)));
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), later, 0), 0);
    std::filesystem::rename(other, file);
    EXPECT_TRUE(drawn(3)) << "replaced by rename, same length and time";

    // Rewritten in place with its length and times put back (cp -p, tar,
    // rsync -t): only the change time tells.
    test::WriteFile(file, Bif(std::vector<int>(1024, 5)));
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    EXPECT_TRUE(drawn(5)) << "rewritten in place, same length and time";

    std::filesystem::remove(file);
    pc::FillBox(0, 0, 639, 479, kBackground);
    DrawIcon(icon);
    EXPECT_EQ(pc::Point(110, 110), 4) << "gone: the placeholder";
}

TEST_F(Widgets, IconOfOnlyTransparentValuesDrawsNothing) {
    test::WriteFile(Images() + "/CLEAR.BIF", Bif(std::vector<int>(1024, -1)));
    IconType icon;
    SetArea(icon, 100, 100, 0, 0);
    icon.ImageName.Store("CLEAR");
    DrawIcon(icon);
    EXPECT_TRUE(ScreenIs(Picture(kBackground)));
    EXPECT_EQ(icon.Width, 31);
    EXPECT_EQ(icon.Height, 31);
}

TEST_F(Widgets, IconFindsItsFileUnderTheNameWithoutBlanks) {
    test::WriteFile(Images() + "/LOGO.BIF", Bif(std::vector<int>(1024, 10)));
    IconType icon;
    SetArea(icon, 10, 10, 0, 0);
    icon.ImageName.Store("LOGO");
    ASSERT_EQ(icon.ImageName.Raw(), "LOGO    ");
    DrawIcon(icon);
    Picture want(kBackground);
    want.Fill(10, 10, 41, 41, 10);
    EXPECT_TRUE(ScreenIs(want));
}

TEST_F(Widgets, IconWithoutAUsablePictureDrawsThePlaceholder) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        std::string bytes;
        bool deleted;
    };
    const std::string whole = Bif(std::vector<int>(1024, 2));
    const Case cases[] = {
        {"", nullptr, "", false},
        {"MISSING", nullptr, "", false},
        {"EMPTY", "EMPTY.BIF", "", true},
        {"SHORT", "SHORT.BIF", whole.substr(0, whole.size() - 1), false},
        {"HEADER", "HEADER.BIF", whole.substr(0, 9), false},
        {"JUNK", "JUNK.BIF", "this is not a picture\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) test::WriteFile(Images() + "/" + c.file, c.bytes);
        IconType icon;
        SetArea(icon, 200, 150, 7, 7);
        icon.ImageName.Store(c.name);
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawIcon(icon);
        EXPECT_TRUE(ScreenShows("icon-placeholder", 200, 150, 231, 181));
        EXPECT_EQ(icon.Width, 31);
        EXPECT_EQ(icon.Height, 31);
        if (c.file) {
            EXPECT_EQ(test::Exists(Images() + "/" + c.file), !c.deleted);
        }
    }
    // A file named only by its extension is no icon of the empty name.
    test::WriteFile(Images() + "/.BIF", whole);
    IconType icon;
    SetArea(icon, 200, 150, 0, 0);
    pc::FillBox(0, 0, 639, 479, kBackground);
    DrawIcon(icon);
    EXPECT_TRUE(ScreenShows("icon-placeholder", 200, 150, 231, 181));
}

TEST_F(Widgets, ShippedIconsDrawAsTheirFilesSay) {
    for (const char* name : {"MSGINFO", "MSGWARN", "MSGQUEST", "MSGERROR", "TIPBULB"}) {
        SCOPED_TRACE(name);
        const std::string bytes = test::ReadFile(Images() + "/" + name + ".BIF");
        ASSERT_GE(bytes.size(), 2057u);
        Picture want(kBackground);
        for (int i = 0; i < 1024; ++i) {
            const auto lo = static_cast<uint8_t>(bytes[9 + 2 * i]);
            const auto hi = static_cast<uint8_t>(bytes[10 + 2 * i]);
            const int v = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
            if (v >= 0) want.Set(300 + i % 32, 200 + i / 32, v);
        }
        IconType icon;
        SetArea(icon, 300, 200, 0, 0);
        icon.ImageName.Store(name);
        pc::FillBox(0, 0, 639, 479, kBackground);
        DrawIcon(icon);
        EXPECT_TRUE(ScreenIs(want));
    }
}

}  // namespace
