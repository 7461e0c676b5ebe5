// The link menu, run in this process by the script player: where it opens
// and how it grows, what its highlight follows, what chooses an item and what
// closes it, and the four actions with their refusals and questions. The
// screen is compared pixel for pixel with the picture under the menu.
//
// The machine starts once a process, so every test runs in a process of its
// own (main, at the end). With NELVO_TEST_SHOTS set to a folder, the pictures
// the tests take are copied there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "platform.h"
#include "support.h"

// Opens the link menu through LinkMenu over a known background and then checks the screen, the
// links in memory, DESKLINK.DAT and the text log. A test writes its whole input script first,
// Start brings up the machine, and the cases then call LinkMenu in turn, taking their steps from
// that one script. The steps queued for a case must therefore close exactly what the case opens,
// or later cases get the wrong input. Grab reads the live screen after a call, while Shot reads
// pictures the script took while the menu was still up. The text log is not cleared between cases,
// so counts are running totals or differences.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every colour role a colour of its own; the pattern under the menu never
// uses kWindow.
constexpr int kDesktop = 3, kDesktopText = 12, kWindow = 7, kWindowText = 1, kButton = 6,
              kTextbox = 15, kTextboxText = 5, kTitlebar = 2, kTitlebarText = 11, kLight = 14,
              kShadow = 8, kSelect = 4, kSelectText = 13;

using Screen = std::vector<uint8_t>;

// Row after row, one byte a pixel: pixel (x, y) is at y * 640 + x, which At and SameScreen rely
// on.
Screen Grab() {
    Screen screen(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) screen[y * 640 + x] = static_cast<uint8_t>(pc::Point(x, y));
    }
    return screen;
}

int At(const Screen& screen, int x, int y) {
    return screen[y * 640 + x];
}

// A picture in which every misplaced pixel shows.
void PaintPattern() {
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The y part is (y / 2) * 5, so (10, 4) gives 3 + 10 = 13. Neighbouring blocks get
            // different colours, and a shifted restore shows up.
            int c = (x / 3 + y / 2 * 5) % 16;
            // At (21, 0) the sum is 7, which is kWindow, so 0 is painted instead. Any pixel of
            // colour 7 found later was therefore drawn by the menu.
            pc::PSet(x, y, c == kWindow ? 0 : c);
        }
    }
}

// Whether the screen is the picture, and where it first differs.
testing::AssertionResult SameScreen(const Screen& expected, const Screen& actual) {
    // Stops at the first difference in row order and turns the index back into a position: i % 640
    // is the column, i / 640 the row. Both screens must have the same size, as Grab gives them.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            // The int{} conversions matter: a uint8_t would be streamed as a character, not as a
            // number.
            return testing::AssertionFailure() << "pixel (" << i % 640 << ", " << i / 640 << ") is "
                                               << int{actual[i]} << ", was " << int{expected[i]};
        }
    }
    return testing::AssertionSuccess();
}

// The screens of the pauses the program made while recording is on.
bool g_recordPauses = false;
// Holds a full copy of the screen for each recorded pause, in order. A case must clear it before
// recording, or it finds the pauses of the case before.
std::vector<Screen> g_pauseScreens;

}  // namespace

// This program's Pause: the linker takes it instead of the library's, so the
// tests see every pause of the opening menu together with the screen of that
// moment. It waits as the library's does.
void Pause(float seconds) {
    // The picture is taken before the wait, so it shows what the caller had drawn when it paused.
    // The function stands outside the unnamed namespace because it needs external linkage to take
    // the library's place.
    if (g_recordPauses) g_pauseScreens.push_back(Grab());
    const float start = pc::Timer();
    const float end = start + seconds;
    for (;;) {
        const float now = pc::Timer();
        // A clock that jumps back below the start, as one counting from midnight does, ends the
        // wait too. Without that test the end might not be reached for a very long time.
        if (now > end || now < start) return;
    }
}

namespace {

// The rows of an item below the menu's top: text, underline, highlight.
struct ItemRows {
    const char* text;
    // All four are offsets from the menu's top row, and first and last both belong to the
    // highlight.
    int textTop, underline, first, last;
};
// The highlight rows join without a gap from 3 to 66, but their heights differ: 16, 16, 17 and 15
// rows. They can't be computed from one item height.
constexpr ItemRows kItems[] = {
    {"Open/run", 6, 17, 3, 18},
    {"Customize..", 22, 33, 19, 34},
    {"Move", 38, 49, 35, 51},
    {"Remove", 54, 65, 52, 66},
};

// Coordinates are narrowed to 16 bits, so they must fit in int16_t.
LinkType MakeLink(const std::string& caption, const std::string& command, const std::string& path,
                  const std::string& icon, int x, int y) {
    LinkType link;
    link.Caption.Store(caption);
    link.Command.Store(command);
    link.Path.Store(path);
    link.Parameters.Store("");
    link.IconName.Store(icon);
    link.X = static_cast<int16_t>(x);
    link.Y = static_cast<int16_t>(y);
    return link;
}

// Three links: a built-in one, and two that run programs.
std::vector<LinkType> ThreeLinks() {
    // The order matters: tests open the menu for index 0 when they need the built-in link and for
    // index 1, the one at (300, 100), otherwise. Each call builds a new list, so it can serve as
    // the expected value after LinkMenu has changed the desktop's own.
    return {MakeLink("Tic Tac Toe", "(accessory)", "\rTICTAC", "TICTAC", 15, 298),
            MakeLink("Editor", "EDIT", "C:\\WORK\\", "DOCUMENT", 300, 100),
            MakeLink("Paint", "PAINT", "C:\\ART\\", "PAINT", 480, 300)};
}

std::string Records(const std::vector<LinkType>& links) {
    std::string bytes;
    // Takes the raw first 189 bytes of each link, the length of a record in DESKLINK.DAT. A change
    // to the layout of LinkType has to be matched here, or the comparisons with the file break.
    for (const LinkType& link : links) bytes.append(reinterpret_cast<const char*>(&link), 189);
    return bytes;
}

// DESKLINK.DAT as it holds the links.
std::string LinkFile(const std::vector<LinkType>& links) {
    const size_t n = links.size();
    // The count comes first as two bytes, low byte first: three links give 3, 0 and then 3 * 189 =
    // 567 bytes of records, 569 in all. The braces make a string of these two characters;
    // parentheses would mean a repeat count and a character.
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + Records(links);
}

using Text = test::LoggedText;

// Colour number of a screenshot pixel; -1 for none of the sixteen.
int ColourAt(const test::Image& shot, int x, int y) {
    // Screenshots hold RGB values, so the number is found by comparing with the sixteen palette
    // colours. If two were equal, the lower number would be returned.
    for (int c = 0; c < 16; ++c) {
        if (shot.Pixel(x, y) == test::VgaRgb(c)) return c;
    }
    return -1;
}

class LinkMenuTest : public testing::Test {
   protected:
    void SetUp() override {
        static bool started = false;
        ASSERT_FALSE(started) << "the machine starts once a process: run the tests through "
                                 "this program's main, which gives each a process of its own";
        started = true;
        test::LayOutData(drive_.path(), {"FONTS", "IMAGES"});
        const fs::path nelvo = fs::path(drive_.path()) / "NELVO" / "DATA";
        const int roles[] = {kDesktop, kDesktopText, kWindow,    kWindowText,   kButton,
                             kTextbox, kTextboxText, kTitlebar,  kTitlebarText, kLight,
                             kShadow,  kSelect,      kSelectText};
        const char* keys[] = {
            "ClrDesktop",  "ClrDesktopText", "ClrWindow",    "ClrWindowText",   "ClrButton",
            "ClrTextbox",  "ClrTextboxText", "ClrTitlebar",  "ClrTitlebarText", "Clr3DLight",
            "Clr3DShadow", "ClrSelect",      "ClrSelectText"};
        std::string theme;
        for (int i = 0; i < 13; ++i) {
            theme += "$" + std::string(keys[i]) + ",\"" + std::to_string(roles[i]) + "\"\r\n";
        }
        test::WriteFile((nelvo / "THEMES" / "DEFAULT.THM").string(), theme);
    }

    std::string Data(const std::string& name) const { return drive_ / ("NELVO/DATA/" + name); }

    // Replaces the whole file by this one setting, so anything written to it earlier is gone. A
    // null value removes the file, which lets a case test the default; removing a file that isn't
    // there is no error.
    void Setting(const std::string& file, const std::string& key, const char* value) {
        const std::string path = Data("CONFIG/" + file);
        if (value) {
            test::WriteFile(path, "$" + key + ",\"" + value + "\"\r\n");
        } else {
            fs::remove(path);
        }
    }

    // Starts the machine on the script, with the fonts, the theme and the
    // graphics screen.
    void Start(const std::string& script) {
        const std::string keep = pc::Environ("NELVO_TEST_SHOTS");
        shotsKept_ = keep;
        // The script is written once, before the machine starts, so the steps of all the cases
        // must be put together beforehand.
        test::WriteFile(drive_ / "input.scr", script);
        // An empty log to begin with, so that Count starts from zero.
        test::WriteFile(drive_ / "text.log", "");
        // ASSERT_TRUE leaves the function with a plain return, so Start has to stay void.
        ASSERT_TRUE(test::StartMachine({{"NELVO_DRIVE_C", drive_.path()},
                                        {"NELVO110", "C:\\NELVO"},
                                        {"NELVO_SCRIPT", drive_ / "input.scr"},
                                        {"NELVO_TEXTLOG", drive_ / "text.log"}}));
    }

    // The links in memory and in DESKLINK.DAT.
    void SetLinks(const std::vector<LinkType>& links) {
        // Both copies start out equal, so a test can tell whether an action changed the memory,
        // the file or both.
        Desktop().Links = links;
        test::WriteFile(Data("CONFIG/DESKLINK.DAT"), LinkFile(links));
    }
    std::string FileNow() const { return test::ReadFile(Data("CONFIG/DESKLINK.DAT")); }

    // Read from disk again at each call, so it holds what has been written up to that moment.
    std::vector<Text> Texts() const { return test::ReadTextLog(drive_ / "text.log"); }
    int Count(const std::string& text) const {
        int n = 0;
        // Counts entries whose whole text is equal, not those that merely contain it. The total
        // covers the test so far, not just the current case.
        for (const Text& t : Texts()) n += t.text == text;
        return n;
    }

    // One script line that saves a picture. It has to stand before the step that closes the menu,
    // or the menu is not in the picture.
    std::string ShotStep(const std::string& name) const { return "shot " + (drive_ / name) + "\n"; }
    test::Image Shot(const std::string& name) const {
        test::Image image;
        EXPECT_TRUE(test::ReadPng(drive_ / name, image)) << name;
        // After a failed read or a wrong size, a black picture of 640 x 480 takes the place of the
        // image. The failure is already recorded for an unreadable file, and the pixel checks that
        // follow still have pixels to read.
        if (image.width != 640 || image.height != 480) {
            image.width = 640;
            image.height = 480;
            image.rgb.assign(640 * 480 * 3, 0);
        }
        if (!shotsKept_.empty()) {
            std::error_code ec;
            // With the error code argument a failed copy doesn't throw, so keeping pictures can't
            // make a test fail.
            fs::copy_file(drive_ / name, fs::path(shotsKept_) / name,
                          fs::copy_options::overwrite_existing, ec);
        }
        return image;
    }

    test::TempDir drive_;
    // Empty when no folder was asked for; Shot then copies nothing.
    std::string shotsKept_;
};

// The whole icon square of a link shows the desktop colour.
testing::AssertionResult EmptySquare(int x, int y) {
    // Reads the live screen over 32 x 32 pixels. The test pattern has many colours in such a
    // square, so this passes only after the icon's place has been repainted.
    for (int dy = 0; dy < 32; ++dy) {
        for (int dx = 0; dx < 32; ++dx) {
            if (pc::Point(x + dx, y + dy) != kDesktop) {
                return testing::AssertionFailure()
                       << "(" << x + dx << ", " << y + dy << ") is " << pc::Point(x + dx, y + dy);
            }
        }
    }
    return testing::AssertionSuccess();
}

// The menu covers left to left + 94 and top to top + 69. Where that would pass column 639 or row
// 479, the anchor becomes the right or bottom edge instead: 546 + 94 = 640 doesn't fit, so left is
// 546 - 94 = 452. The two directions are decided separately.
TEST_F(LinkMenuTest, OpensBesideTheAnchorWithinTheScreenAndPutsTheScreenBack) {
    struct Case {
        int x, y, left, top;
    };
    const Case cases[] = {
        {200, 150, 200, 150},                        // the usual: right of and below the pointer
        {600, 100, 506, 100},                        // 600 + 94 > 639: to the left
        {100, 450, 100, 381},                        // 450 + 69 > 479: above
        {600, 450, 506, 381}, {545, 410, 545, 410},  // 545 + 94 = 639 and 410 + 69 = 479 still fit
        {546, 411, 452, 342},
    };
    // The pointer rests above all the menus of this test, so no item is highlighted in the
    // pictures.
    std::string script = "move 320 20\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        // One picture and one Esc for each case: every LinkMenu call below uses up one such pair.
        script += ShotStep("open" + std::to_string(i) + ".png") + "key Esc\n";
    }
    Start(script);
    Desktop().Links = ThreeLinks();
    PaintPattern();
    const Screen before = Grab();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("anchor " + std::to_string(c.x) + "," + std::to_string(c.y));
        LinkMenu(1, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
        EXPECT_TRUE(SameScreen(before, Grab()));

        const test::Image shot = Shot("open" + std::to_string(i) + ".png");
        // From the outside in, the frame is white and kLight at the top left, and black and
        // kShadow at the bottom right. The window colour is checked at the inner corners, (3, 3)
        // and (92, 67).
        EXPECT_EQ(ColourAt(shot, c.left, c.top), 15);
        EXPECT_EQ(ColourAt(shot, c.left + 1, c.top + 1), kLight);
        EXPECT_EQ(ColourAt(shot, c.left + 93, c.top + 68), kShadow);
        EXPECT_EQ(ColourAt(shot, c.left + 94, c.top + 69), 0);
        EXPECT_EQ(ColourAt(shot, c.left + 3, c.top + 3), kWindow);
        EXPECT_EQ(ColourAt(shot, c.left + 92, c.top + 67), kWindow);
        // These guarded checks look one pixel outside the frame, where the pattern must be
        // untouched. A side that lies on the screen's edge is left out: for the menu at (545,
        // 410), left + 95 is 640 and top + 70 is 480.
        if (c.left > 0) {
            EXPECT_EQ(ColourAt(shot, c.left - 1, c.top + 30), At(before, c.left - 1, c.top + 30));
        }
        if (c.top + 70 < 480) {
            EXPECT_EQ(ColourAt(shot, c.left + 30, c.top + 70), At(before, c.left + 30, c.top + 70));
        }
        if (c.left + 95 < 640) {
            EXPECT_EQ(ColourAt(shot, c.left + 95, c.top + 30), At(before, c.left + 95, c.top + 30));
        }
    }
    // Each opening wrote the four items at left + 6.
    std::vector<Text> opened;
    for (const Text& t : Texts()) {
        if (t.text == "Open/run") opened.push_back(t);
    }
    // Must hold before the loop, which indexes the log entries by case number. The log keeps the
    // order of drawing, so entry i belongs to opening i.
    ASSERT_EQ(opened.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(opened[i].x, cases[i].left + 6);
        EXPECT_EQ(opened[i].y, cases[i].top + 6);
    }
}

// The setting counts as a number rounded to a whole one. Of the halves, 0.5 and 1.5 must both open
// without pauses, which fits rounding to the even neighbour, 0 and 2; rounding 0.5 up would give 1
// and an animation. A missing file animates, and text that is no number doesn't.
TEST_F(LinkMenuTest, OutlineGrowsFromTheAnchorOnlyWhileAnimationsRoundToOne) {
    struct Case {
        const char* animations;  // nullptr: no NELVO.CFG
        int x, y;
        int dx, dy;  // the way the outline grows
        size_t pauses;
    };
    const Case cases[] = {
        {nullptr, 100, 100, 1, 1, 3},  // 94 outlines, a pause after every 25th
        {"1", 600, 450, -1, -1, 3},   {"1.4", 100, 450, 1, -1, 3}, {"0", 100, 100, 1, 1, 0},
        {"0.5", 100, 100, 1, 1, 0},   {"1.5", 100, 100, 1, 1, 0},  {"yes", 100, 100, 1, 1, 0},
    };
    std::string script = "move 320 20\n";
    for (size_t i = 0; i < std::size(cases); ++i) script += "key Esc\n";
    Start(script);
    Desktop().Links = ThreeLinks();
    PaintPattern();
    const Screen before = Grab();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.animations ? c.animations : "no setting");
        // Changed while the machine is running, so the menu has to look at the file at each
        // opening for the cases to differ.
        Setting("NELVO.CFG", "Animations", c.animations);
        g_pauseScreens.clear();
        // Recording is on only around the call, so pauses made elsewhere don't get into the count.
        g_recordPauses = true;
        LinkMenu(1, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
        g_recordPauses = false;
        EXPECT_TRUE(SameScreen(before, Grab()));
        // Stops the test on a wrong count, because pictures 0 and 2 are indexed below.
        ASSERT_EQ(g_pauseScreens.size(), c.pauses);
        if (c.pauses == 0) continue;

        // After 25 outlines: a 25 x 25 square at the anchor, the rest untouched.
        const Screen& first = g_pauseScreens[0];
        // The steps are multiplied by the direction, so one loop serves all four ways. For the
        // anchor (600, 450) growing up and left it covers columns 576 to 600 and rows 426 to 450.
        for (int i = 0; i < 25; ++i) {
            for (int j = 0; j < 25; ++j) {
                ASSERT_EQ(At(first, c.x + c.dx * i, c.y + c.dy * j), kWindow) << i << "," << j;
            }
        }
        // The first three points touch the square from outside, since its offsets end at 24. The
        // last lies well inside the later menu, so it shows that the menu isn't drawn before the
        // outline has grown.
        const std::pair<int, int> beyond[] = {{25, 0}, {0, 25}, {25, 25}, {60, 40}};
        for (auto [i, j] : beyond) {
            const int x = c.x + c.dx * i, y = c.y + c.dy * j;
            EXPECT_EQ(At(first, x, y), At(before, x, y)) << i << "," << j;
        }
        // After 75: the outline has reached the final height, not the width.
        const Screen& third = g_pauseScreens[2];
        // With 75 outlines the offsets across run from 0 to 74, while those down have stopped at
        // 69. From the anchor (100, 100), pixel (174, 169) is covered and (175, 169) is not yet.
        EXPECT_EQ(At(third, c.x + c.dx * 74, c.y + c.dy * 69), kWindow);
        EXPECT_EQ(At(third, c.x + c.dx * 75, c.y + c.dy * 69),
                  At(before, c.x + c.dx * 75, c.y + c.dy * 69));
    }
}

TEST_F(LinkMenuTest, LooksAndHighlightsItsItems) {
    // The menu at (200, 150), with the pointer over "Customize..".
    Start("move 250 176\n" + ShotStep("link_menu_highlight.png") + "key Esc\n");
    Desktop().Links = ThreeLinks();
    MouseHide();
    pc::FillBox(0, 0, 639, 479, kDesktop);
    MouseShow();
    LinkMenu(1, 200, 150);

    const test::Image shot = Shot("link_menu_highlight.png");
    const int left = 200, top = 150;
    for (int n = 1; n <= 4; ++n) {
        const ItemRows& item = kItems[n - 1];
        SCOPED_TRACE(item.text);
        const bool lit = n == 2;
        // The highlighted item swaps both colours, so the bar and the ink are checked as a pair
        // for every item.
        const int bar = lit ? kSelect : kWindow, ink = lit ? kSelectText : kWindowText;
        // The underline is eight pixels wide, from left + 5 to left + 12. The pixel before it, at
        // left + 4, must already show the bar.
        for (int x = left + 5; x <= left + 12; ++x) {
            EXPECT_EQ(ColourAt(shot, x, top + item.underline), ink) << x;
        }
        EXPECT_EQ(ColourAt(shot, left + 4, top + item.underline), bar);
        for (int y = top + item.first; y <= top + item.last; ++y) {
            // Columns left + 2 and left + 92 are the two ends of the bar, checked on each of its
            // rows.
            EXPECT_EQ(ColourAt(shot, left + 2, y), bar) << y;
            EXPECT_EQ(ColourAt(shot, left + 92, y), bar) << y;
        }
        bool drawn = false;
        for (const Text& t : Texts()) {
            // Any matching entry will do, since an item can be in the log more than once:
            // "Customize.." may be drawn plain first and again in kSelectText.
            if (t.text == item.text && t.x == left + 6 && t.y == top + item.textTop &&
                t.colour == ink && t.font == 1) {
                drawn = true;
            }
        }
        EXPECT_TRUE(drawn);
    }
    // The bar stays inside the raised frame.
    EXPECT_EQ(ColourAt(shot, left + 1, top + 25), kLight);
    // Row 25 belongs to the highlighted item, so a bar one pixel too wide would show here.
    EXPECT_EQ(ColourAt(shot, left + 93, top + 25), kShadow);
}

TEST_F(LinkMenuTest, Screenshot) {
    // The shipped look: no theme file, the built-in colours; the menu at the
    // centre of link 1's icon, the pointer over "Move".
    fs::remove_all(Data("THEMES"));
    // Pointer row 160 is 45 below the menu's top at 115, within the rows 35 to 51 of "Move". The
    // themes are removed before this call, as the machine must not find them when it starts.
    Start("move 345 160\n" + ShotStep("link_menu.png") + "key Esc\n");
    Desktop().Links = ThreeLinks();
    MouseHide();
    pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
    DrawLinks();
    MouseShow();
    LinkMenu(1, 315, 115);
    const test::Image shot = Shot("link_menu.png");
    // Column 317 is left + 2 and row 150 is top + 35, the first pixel of the highlight. The
    // colours are taken from Theme because the constants above don't apply without the theme file.
    EXPECT_EQ(ColourAt(shot, 317, 150), Theme.ClrSelect);
    EXPECT_EQ(ColourAt(shot, 320, 164), Theme.ClrSelectText);  // the underline of "M"
    EXPECT_EQ(ColourAt(shot, 320, 132), Theme.ClrWindowText);  // and of "O"
}

TEST_F(LinkMenuTest, HighlightFollowsThePointerOverTheItemRows) {
    const int left = 200, top = 150;
    struct Case {
        int x, y, item;
    };
    // Each boundary is tried from both sides: rows 18 and 19, 34 and 35, 51 and 52, and the rows 2
    // and 67 that belong to no item. Across, columns 2 and 92 highlight and 1 and 93 do not.
    const Case cases[] = {
        {left + 50, top + 2, 0},  {left + 50, top + 3, 1},  {left + 50, top + 18, 1},
        {left + 50, top + 19, 2}, {left + 50, top + 34, 2}, {left + 50, top + 35, 3},
        {left + 50, top + 51, 3}, {left + 50, top + 52, 4}, {left + 50, top + 66, 4},
        {left + 50, top + 67, 0}, {left + 2, top + 40, 3},  {left + 92, top + 40, 3},
        {left + 1, top + 40, 0},  {left + 93, top + 40, 0},
    };
    std::string script;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Leaving the menu takes the highlight away first.
        script += "move 600 20\nmove " + std::to_string(cases[i].x) + " " +
                  std::to_string(cases[i].y) + "\n" +
                  ShotStep("hover" + std::to_string(i) + ".png");
    }
    // A single Esc ends the script: unlike most tests here, all the cases run within one opening
    // of the menu.
    Start(script + "key Esc\n");
    Desktop().Links = ThreeLinks();
    PaintPattern();
    LinkMenu(1, left, top);

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("pointer at left+" + std::to_string(cases[i].x - left) + ", top+" +
                     std::to_string(cases[i].y - top));
        const test::Image shot = Shot("hover" + std::to_string(i) + ".png");
        for (int n = 1; n <= 4; ++n) {
            // Column left + 91 lies inside the bar. With item 0 none of the four may be lit, and
            // otherwise just the one named.
            EXPECT_EQ(ColourAt(shot, left + 91, top + kItems[n - 1].first),
                      n == cases[i].item ? kSelect : kWindow)
                << kItems[n - 1].text;
        }
    }
}

TEST_F(LinkMenuTest, BuiltInLinksAreNeitherCustomizedNorRemoved) {
    struct Case {
        const char* key;
        const char* heading;
        const char* second;
    };
    const Case cases[] = {
        {"c", "This link cannot be customized", "cannot be customized."},
        {"r", "This link cannot be removed", "cannot be removed."},
    };
    std::string script = "move 320 20\n";
    // The letter brings up the message and Enter closes it; the menu must not need another key
    // after that.
    for (const Case& c : cases) script += "key " + std::string(c.key) + "\nkey Enter\n";
    Start(script);
    PaintPattern();
    const Screen before = Grab();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SetLinks(ThreeLinks());
        const std::string file = FileNow();
        LinkMenu(0, 30, 310);
        // Bytes in memory and in the file are both compared, so even a rewrite with changed fields
        // would show.
        EXPECT_EQ(Records(Desktop().Links), Records(ThreeLinks()));
        EXPECT_EQ(FileNow(), file);
        EXPECT_TRUE(SameScreen(before, Grab()));
        // The heading belongs to one case alone, so its total is 1 even though the log goes on
        // through both.
        EXPECT_EQ(Count(c.heading), 1);
    }
    EXPECT_EQ(Count("Information"), 2);
    EXPECT_EQ(Count("This link points to a built-in program and"), 2);
    EXPECT_EQ(Count("cannot be customized."), 1);
    EXPECT_EQ(Count("cannot be removed."), 1);
    // Neither the customize window nor the question may have come up before the refusal.
    EXPECT_EQ(Count("Customize desktop link"), 0);
    EXPECT_EQ(Count("Remove desktop link"), 0);
}

// The setting is compared as text, not as a number: " 1" and "1.0" both remove without a question,
// unlike the rounding used for Animations. A missing file counts as "1", so the default is to ask.
TEST_F(LinkMenuTest, RemovesAtOnceUnlessConfirmLinkDeleteIsExactlyOne) {
    struct Case {
        const char* confirm;  // nullptr: no DESKTOP.CFG
        bool asks;
    };
    const Case cases[] = {
        {"0", false}, {" 1", false}, {"1.0", false}, {"1", true}, {nullptr, true}};
    std::string script = "move 320 20\n";
    // The answer is queued only where a question is expected. A spare y would otherwise be left
    // for the next case.
    for (const Case& c : cases) script += std::string("key r\n") + (c.asks ? "key y\n" : "");
    Start(script);

    int questions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirm ? std::string("\"") + c.confirm + "\"" : "no setting");
        Setting("DESKTOP.CFG", "ConfirmLinkDelete", c.confirm);
        SetLinks(ThreeLinks());
        PaintPattern();
        LinkMenu(1, 300, 150);
        // Link 1 is taken out and the last one moves up, so the order of the others is kept.
        const std::vector<LinkType> rest = {ThreeLinks()[0], ThreeLinks()[2]};
        EXPECT_EQ(Records(Desktop().Links), Records(rest));
        EXPECT_EQ(FileNow(), LinkFile(rest));
        EXPECT_TRUE(EmptySquare(300, 100));
        // Adds 1 for a case that asks, so the expected totals after the five cases are 0, 0, 0, 1
        // and 2.
        questions += c.asks;
        EXPECT_EQ(Count("Remove desktop link"), questions);
    }
}

TEST_F(LinkMenuTest, AFailedSaveStillRemovesTheLinkFromTheDesktop) {
    // A folder in the way of the temporary file: the save fails and says so.
    Start("move 320 20\nkey r\nkey y\nkey Enter\n");
    Setting("DESKTOP.CFG", "ConfirmLinkDelete", "1");
    SetLinks(ThreeLinks());
    const std::string before = FileNow();
    // Made after SetLinks, which writes DESKLINK.DAT directly and doesn't go through the temporary
    // file.
    test::MakeDirs(Data("CONFIG/DESKLINK.TMP"));
    PaintPattern();
    LinkMenu(1, 300, 150);
    EXPECT_EQ(Count("Could not save desktop links"), 1);
    const std::vector<LinkType> rest = {ThreeLinks()[0], ThreeLinks()[2]};
    EXPECT_EQ(Records(Desktop().Links), Records(rest)) << "kept in memory, as the message says";
    EXPECT_TRUE(EmptySquare(300, 100));
    // The old file must survive whole: memory then has two links and the file still three.
    EXPECT_EQ(FileNow(), before);
}

TEST_F(LinkMenuTest, TheQuestionDecidesTheRemoval) {
    // The question's window: two lines, so its buttons stand on row 269.
    struct Case {
        const char* answer;
        bool removed;
    };
    // Enter counts as yes and Esc as no. The clicks at columns 274 and 366 hit the two buttons,
    // the left one meaning yes.
    const Case cases[] = {
        {"key y", true},  {"key Y", true},    {"key Enter", true},      {"click 274 280", true},
        {"key n", false}, {"key Esc", false}, {"click 366 280", false},
    };
    std::string script = "move 320 20\n";
    for (const Case& c : cases) script += "key r\n" + std::string(c.answer) + "\n";
    Start(script);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Put back for each case, because a removal in the case before leaves only two links.
        SetLinks(ThreeLinks());
        PaintPattern();
        const Screen before = Grab();
        LinkMenu(1, 300, 150);
        if (c.removed) {
            const std::vector<LinkType> rest = {ThreeLinks()[0], ThreeLinks()[2]};
            EXPECT_EQ(Records(Desktop().Links), Records(rest));
            EXPECT_EQ(FileNow(), LinkFile(rest));
            EXPECT_TRUE(EmptySquare(300, 100));
        } else {
            EXPECT_EQ(Records(Desktop().Links), Records(ThreeLinks()));
            EXPECT_EQ(FileNow(), LinkFile(ThreeLinks()));
            // After a no, both the question and the menu must have put back what they covered.
            EXPECT_TRUE(SameScreen(before, Grab()));
        }
    }
    // All seven cases ask, whatever the answer, so each text of the window is expected seven
    // times.
    const int asked = static_cast<int>(std::size(cases));
    EXPECT_EQ(Count("Question"), asked);
    EXPECT_EQ(Count("Remove desktop link"), asked);
    EXPECT_EQ(Count("This will permanently delete this"), asked);
    EXPECT_EQ(Count("desktop link. Are you sure?"), asked);
}

TEST_F(LinkMenuTest, ALeftClickInsideChoosesTheHighlightedItem) {
    // The menu at (300, 150); link 1's icon is at (300, 100).
    struct Case {
        const char* steps;
        const char* action;  // "remove", "customize", "move" or "" for none
    };
    // Right clicks neither choose nor close, inside or outside, so the first case still needs its
    // Esc. The second and last cases click in the same column, left + 1, but differ in the way
    // there: coming from "Move" the highlight stays, and the click chooses it.
    const Case cases[] = {
        {"move 330 210\nclick 330 210 right\nclick 600 400 right\nkey Esc\n", ""},
        {"move 301 190\nclick 301 190\nkey Esc\n", ""},  // left+1: no item highlighted
        {"move 330 210\nclick 330 210\n", "remove"},
        {"move 330 176\nclick 330 176\nkey Esc\n", "customize"},
        {"move 330 194\nmove 301 194\nclick 301 194\nkey Esc\n", "move"},  // from Move to left+1
    };
    std::string script;
    for (const Case& c : cases) script += c.steps;
    // This last step is meant for the range check after "Move", so the move case has to remain the
    // last one.
    Start(script + "move 1000 1000\n");
    Setting("DESKTOP.CFG", "ConfirmLinkDelete", "0");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string action = c.action;
        SetLinks(ThreeLinks());
        PaintPattern();
        const Screen before = Grab();
        // The log isn't cleared, so the window is counted by the difference before and after the
        // call.
        const int customized = Count("Customize desktop link");
        LinkMenu(1, 300, 150);
        EXPECT_EQ(Count("Customize desktop link") - customized, action == "customize" ? 1 : 0);
        if (action == "remove") {
            EXPECT_EQ(Desktop().Links.size(), 2u);
            EXPECT_TRUE(EmptySquare(300, 100));
            continue;
        }
        EXPECT_EQ(Records(Desktop().Links), Records(ThreeLinks()));
        EXPECT_EQ(FileNow(), LinkFile(ThreeLinks()));
        if (action != "move") {
            EXPECT_TRUE(SameScreen(before, Grab()));
            continue;
        }
        // Move put the pointer on the icon's centre and repainted from row 2.
        EXPECT_EQ(MouseX(), 316);
        EXPECT_EQ(MouseY(), 116);
        // In the pattern (5, 1) is colour 1 and (5, 2) is colour 6, so the pair shows exactly
        // where the repaint begins; (639, 479) was 0 before.
        EXPECT_EQ(pc::Point(5, 1), At(before, 5, 1));
        EXPECT_EQ(pc::Point(5, 2), kDesktop);
        EXPECT_EQ(pc::Point(639, 479), kDesktop);
        // The pointer's range is open again: 0 to 640 across, 0 to 479 down.
        pc::Inkey();
        // Polls the input so that the queued move to (1000, 1000) is played before the position is
        // read. Both coordinates are then held at the ends of the range.
        for (int i = 0; i < 70; ++i) MouseButtons();
        EXPECT_EQ(MouseX(), 640);
        EXPECT_EQ(MouseY(), 479);
    }
}

TEST_F(LinkMenuTest, ALetterChoosesWhereverThePointerIs) {
    struct Case {
        const char* pointer;
        const char* key;
        bool removed;
    };
    const Case cases[] = {
        {"move 5 470", "r", true},     // outside the menu
        {"move 330 176", "r", true},   // over "Customize.."
        {"move 330 160", "R", true},   // over "Open/run"
        {"move 330 210", "c", false},  // over "Remove"
    };
    std::string script;
    for (const Case& c : cases) {
        // "Customize.." opens a window that needs an Esc of its own; a removal is finished at
        // once, since the question is turned off.
        script += std::string(c.pointer) + "\nkey " + c.key + "\n" + (c.removed ? "" : "key Esc\n");
    }
    Start(script);
    Setting("DESKTOP.CFG", "ConfirmLinkDelete", "0");

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + ", key " + c.key);
        SetLinks(ThreeLinks());
        PaintPattern();
        const int customized = Count("Customize desktop link");
        LinkMenu(1, 300, 150);
        EXPECT_EQ(Desktop().Links.size(), c.removed ? 2u : 3u);
        // The letter must win over the highlight: with the pointer over "Remove", c still opens
        // the customize window and leaves three links.
        EXPECT_EQ(Count("Customize desktop link") - customized, c.removed ? 0 : 1);
    }
}

TEST_F(LinkMenuTest, EscOrALeftClickOutsideCloses) {
    // The menu opens at (300, 150), so column 394 is left + 94, the last one of the frame. In the
    // last case "Move" was highlighted on the way, yet the click there must close the menu and not
    // choose it.
    const char* const cases[] = {
        "move 5 470\nkey Esc\n",
        "move 330 210\nkey Esc\n",  // with "Remove" highlighted
        "move 330 194\nclick 600 450\n",
        // On the frame's right edge, which MouseInArea counts as outside.
        "move 330 194\nmove 394 194\nclick 394 194\n",
    };
    std::string script;
    for (const char* steps : cases) script += steps;
    Start(script);
    // With the question off, a removal chosen by mistake would take effect at once and fail the
    // checks below.
    Setting("DESKTOP.CFG", "ConfirmLinkDelete", "0");

    for (const char* steps : cases) {
        SCOPED_TRACE(steps);
        SetLinks(ThreeLinks());
        PaintPattern();
        const Screen before = Grab();
        LinkMenu(1, 300, 150);
        EXPECT_TRUE(SameScreen(before, Grab()));
        EXPECT_EQ(Records(Desktop().Links), Records(ThreeLinks()));
        EXPECT_EQ(FileNow(), LinkFile(ThreeLinks()));
        // No button may still count as pressed, or the closing click could be taken again by
        // whoever reads the mouse next.
        EXPECT_EQ(MouseButtons(), 0);
    }
}

TEST_F(LinkMenuTest, OpenRunPutsTheBackgroundBackSavesTheDesktopAndStartsTheLink) {
    Start("move 5 470\nkey o\n");
    SetLinks(ThreeLinks());
    PaintPattern();
    const Screen before = Grab();
    // RunProgram ends the process with exit code 2.
    EXPECT_EXIT(LinkMenu(1, 300, 150), testing::ExitedWithCode(2), "");

    const std::string batch = test::ReadFile(Data("TEMP/RUN.BAT"));
    EXPECT_NE(batch.find("CD C:\\WORK\r\nEDIT\r\n"), std::string::npos) << batch;
    // The saved desktop is the picture without the menu.
    MouseHide();
    // The menu was opened in the child, so this process still shows the pattern. Clearing the
    // screen makes sure that the comparison sees what RestoreScreen brings back.
    pc::FillBox(0, 0, 639, 479, 0);
    MouseShow();
    RestoreScreen("DESKTOP");
    EXPECT_TRUE(SameScreen(before, Grab()));
}

TEST_F(LinkMenuTest, CustomizeSavedRepaintsBelowTheMenuBarCancelledRestores) {
    struct Case {
        const char* keys;
        bool saved;
    };
    const Case cases[] = {{"key c\nkey Esc\n", false}, {"key c\nkey s\n", true}};
    std::string script = "move 5 470\n";
    for (const Case& c : cases) script += c.keys;
    Start(script);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetLinks(ThreeLinks());
        // Overwrites the good file from SetLinks with text that no save would produce. Cancelling
        // must leave it alone, and saving must replace it even though no field was changed.
        test::WriteFile(Data("CONFIG/DESKLINK.DAT"), "stale");
        PaintPattern();
        const Screen before = Grab();
        LinkMenu(1, 300, 150);
        if (!c.saved) {
            EXPECT_TRUE(SameScreen(before, Grab()));
            EXPECT_EQ(FileNow(), "stale");
            continue;
        }
        EXPECT_EQ(FileNow(), LinkFile(ThreeLinks()));
        // Here the repaint starts at row 29, not at row 2 as after "Move". The pattern has 0 at
        // both (5, 28) and (5, 29), so only a repaint can give kDesktop on the second.
        EXPECT_EQ(pc::Point(5, 28), At(before, 5, 28));
        EXPECT_EQ(pc::Point(5, 29), kDesktop);
        EXPECT_EQ(pc::Point(639, 479), kDesktop);
        // The links are drawn again: the command in small letters beside the icon.
        bool drawn = false;
        for (const Text& t : Texts())
            drawn = drawn || (t.text == "edit" && t.x == 338 && t.y == 118);
        EXPECT_TRUE(drawn);
    }
}

}  // namespace

// Each test starts the machine, which a process can do once: more than one
// test selected, each runs in a process of its own.
int main(int argc, char** argv) {
    return test::RunEachTestInAProcess(argc, argv);
}
