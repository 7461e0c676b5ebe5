// The message box, the input box and the widgets' mouse and keyboard
// handling, through tests/dialog_probe run by the script player: where the
// dialogs stand (from the text log and the screenshots), what they answer to
// keys and clicks, the grey-out behind them and the screen after them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

#ifdef NELVO_DIALOG_PROBE_EXE
// The build passes the probe's path in this macro, and the check then costs nothing.
#define NEED_PROBE()
#else
// GTEST_FAIL is fatal and returns from the function that uses it. Placed in SetUp, it makes gtest
// skip the test's body, so no test tries to start a program that was not built.
#define NEED_PROBE() \
    GTEST_FAIL() << "built without tests/dialog_probe (tests/CMakeLists.txt builds it)"
// Still defined, so that the code in Probe which names the path compiles in both builds.
#define NELVO_DIALOG_PROBE_EXE ""
#endif

// The theme of these tests: every role a colour of its own.
constexpr int kDesktop = 3, kWindow = 7, kWindowText = 1, kButton = 6, kTextbox = 15,
              kTextboxText = 5, kTitlebar = 2, kTitlebarText = 11, kLight = 14, kShadow = 8;

// One line of NELVO_TEXTLOG.
using Text = test::LoggedText;

// Widths of the two measured fonts, from the shipped files.
struct Widths {
    // Indexed by font number and character code. Row 0 stays zero, because the fonts are numbered
    // 1 and 2 as in the calls and in the text log.
    int advance[3][128] = {};
    Widths() {
        const char* files[] = {"", "HEADING.FNT", "NORMAL.FNT"};
        for (int font = 1; font <= 2; ++font) {
            // A font file is read as pairs of lines from the space (32) to the tilde (126): first
            // the glyph, which is skipped, then its advance. std::stoi stops at a trailing
            // carriage return, and throws when the line has no number, for instance when the file
            // could not be read.
            std::istringstream in(
                test::ReadFile(std::string(NELVO_SOURCE_DIR) + "/data/DATA/FONTS/" + files[font]));
            std::string glyph, width;
            for (int c = 32; c <= 126; ++c) {
                std::getline(in, glyph);
                std::getline(in, width);
                advance[font][c] = std::stoi(width);
            }
        }
    }
    // Adds up the advances and takes off the 2 pixels that follow the last character. The letter a
    // advances 7 in font 2, so thirty of them measure 30 * 7 - 2 = 208.
    int operator()(const std::string& s, int font) const {
        if (s.empty()) return 0;
        int sum = 0;
        // The loop variable is unsigned so that a byte above 127 cannot become a negative index;
        // such bytes and control characters count as zero wide.
        for (unsigned char c : s) sum += c >= 32 && c <= 126 ? advance[font][c] : 0;
        return sum - 2;
    }
};
// The font files are read at the first call and kept for the rest of the run, so W()(text, font)
// is cheap inside loops.
const Widths& W() {
    static Widths widths;
    return widths;
}

// A scratch install with the shipped fonts and icons and the test theme.
class Dialogs : public testing::Test {
   protected:
    // The probe check comes first, since its failure must return before files are laid out. The
    // theme written below has to carry the same numbers as the constants kDesktop to kShadow;
    // change one and the other must follow, or the colour checks compare with the wrong roles.
    void SetUp() override {
        NEED_PROBE();
        test::LayOutData(drive_.path(), {"FONTS", "IMAGES"});
        const fs::path nelvo = fs::path(drive_.path()) / "NELVO" / "DATA";
        test::WriteFile((nelvo / "THEMES" / "DEFAULT.THM").string(),
                        "$ClrDesktop,\"3\"\r\n$ClrWindow,\"7\"\r\n$ClrWindowText,\"1\"\r\n"
                        "$ClrButton,\"6\"\r\n$ClrTextbox,\"15\"\r\n$ClrTextboxText,\"5\"\r\n"
                        "$ClrTitlebar,\"2\"\r\n$ClrTitlebarText,\"11\"\r\n$Clr3DLight,\"14\"\r\n"
                        "$Clr3DShadow,\"8\"\r\n");
    }

    // Works on the next Probe call, because each call starts a new process. The setting stays in
    // the scratch drive until it is written again or the test ends.
    void GreyOut(const std::string& value) {
        test::WriteFile(drive_ / "NELVO/DATA/CONFIG/NELVO.CFG",
                        "$GreyOutOnMsgBox,\"" + value + "\"\r\n");
    }

    // Runs the probe with the script; shots named in it land in the drive's
    // folder, as does end.png, the screen after the dialog.
    test::RunResult Probe(const std::vector<std::string>& args, const std::string& script,
                          std::map<std::string, std::string> env = {}) {
        // Screenshots of an earlier run in the same test are removed, so that Shot fails on a
        // picture this run did not take instead of reading an old one.
        for (const auto& entry : fs::directory_iterator(drive_.path())) {
            if (entry.path().extension() == ".png") fs::remove(entry.path());
        }
        const std::string file = drive_ / "input.scr";
        test::WriteFile(file, script);
        // Emptied for the same reason: Find and Texts must see the drawing of this run alone.
        test::WriteFile(drive_ / "text.log", "");
        // These assignments come after the caller's map was filled, so they win over entries of
        // the same name. NELVO110 is a path on the emulated drive C, which NELVO_DRIVE_C points at
        // the scratch folder; the install is therefore found under drive_/NELVO.
        env["NELVO_SCRIPT"] = file;
        env["NELVO_TEXTLOG"] = drive_ / "text.log";
        env["NELVO_SHOT"] = drive_ / "end.png";
        env["NELVO_DRIVE_C"] = drive_.path();
        env["NELVO110"] = "C:\\NELVO";
        std::vector<std::string> argv = {NELVO_DIALOG_PROBE_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::Run(argv, env, drive_.path());
    }

    // The answer line of a run that ended as it should.
    std::string Answer(const std::vector<std::string>& args, const std::string& script) {
        // EXPECT and not ASSERT, because a fatal assertion can stand only in a function returning
        // void. After a bad exit code the output is still returned and compared by the caller.
        test::RunResult r = Probe(args, script);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    // Reads the log afresh at each call, so the result belongs to the latest Probe.
    std::vector<Text> Texts() const { return test::ReadTextLog(drive_ / "text.log"); }
    // The first logged text that reads so; fails the test when there is none.
    Text Find(const std::string& text) const {
        // The comparison is for the whole text, not a part of it. When nothing matches, the
        // failure is recorded and an empty entry returned, so the caller's checks of place and
        // colour go on and may add failures of their own.
        for (const Text& t : Texts()) {
            if (t.text == text) return t;
        }
        ADD_FAILURE() << "\"" << text << "\" was not drawn";
        return Text{};
    }

    test::Image Shot(const std::string& name) const {
        test::Image image;
        EXPECT_TRUE(test::ReadPng(drive_ / name, image)) << name;
        // A picture that is missing or of another size is replaced by a black one of 640 x 480, so
        // that the pixel checks stay within the buffer of 921600 bytes whatever the probe left
        // behind.
        if (image.width != 640 || image.height != 480) {
            image.width = 640;
            image.height = 480;
            image.rgb.assign(640 * 480 * 3, 0);
        }
        return image;
    }
    // Ends with a line feed, so steps can be joined by plain concatenation. The place of the step
    // matters: the shot shows the screen after the steps before it.
    std::string ShotStep(const std::string& name) const { return "shot " + (drive_ / name) + "\n"; }

    // gtest builds a new fixture for each test, so tests do not share this folder. Several Probe
    // calls within one test do, and files such as the configuration carry over between them.
    test::TempDir drive_;
};

// The probe's desktop: the desktop colour with a bar of all sixteen colours.
int DesktopAt(int x, int y) {
    // Must match Desktop() in the probe: sixteen bars 40 wide from row 456 down. At x = 326 in the
    // bar the colour is 326 / 40 = 8.
    return y >= 456 ? x / 40 : kDesktop;
}

// Colour number of a screenshot pixel; -1 for none of the sixteen.
int ColourAt(const test::Image& shot, int x, int y) {
    // The search goes up from 0, so the lowest number wins if two palette entries share a colour.
    for (int c = 0; c < 16; ++c) {
        if (shot.Pixel(x, y) == test::VgaRgb(c)) return c;
    }
    return -1;
}

// The outline of a window of that place and size, its cast line and the
// desktop just beyond: enough to pin all four numbers.
void ExpectWindow(const test::Image& shot, int x, int y, int w, int h) {
    // The outline includes both its ends, so it reaches from x to x + w. For 102 x 107 at 269,186
    // the shadow corner is at 371,293, the black cast line runs along column 372 and row 294, and
    // the desktop starts again at 373 and 295. The points outside are compared with the plain
    // desktop, so this helper needs a run without the grey-out.
    SCOPED_TRACE("window " + std::to_string(w) + " x " + std::to_string(h) + " at " +
                 std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(ColourAt(shot, x - 1, y + 5), DesktopAt(x - 1, y + 5));
    EXPECT_EQ(ColourAt(shot, x + 5, y - 1), DesktopAt(x + 5, y - 1));
    // The light edge is two pixels deep, the theme's light colour outside and white within.
    EXPECT_EQ(ColourAt(shot, x, y), kLight);
    EXPECT_EQ(ColourAt(shot, x + 1, y + 1), 15);
    EXPECT_EQ(ColourAt(shot, x + w, y + h), kShadow);
    EXPECT_EQ(ColourAt(shot, x + w, y + 1), kShadow);
    EXPECT_EQ(ColourAt(shot, x + w + 1, y + 2), 0);
    EXPECT_EQ(ColourAt(shot, x + 1, y + h + 1), 0);
    EXPECT_EQ(ColourAt(shot, x + w + 2, y + 5), DesktopAt(x + w + 2, y + 5));
    EXPECT_EQ(ColourAt(shot, x + 5, y + h + 2), DesktopAt(x + 5, y + h + 2));
    // One point in the title bar and one in the face below it tell a drawn window from a bare
    // frame.
    EXPECT_EQ(ColourAt(shot, x + 5, y + 5), kTitlebar);
    EXPECT_EQ(ColourAt(shot, x + 3, y + 30), kWindow);
}

// A button at (x, y), 80 x 22 unless told, raised unless told.
void ExpectButton(const test::Image& shot, int x, int y, bool pressed = false, int w = 80) {
    // The button must stand on the window's face, since the pixels just left and right of it are
    // compared with kWindow. The height is fixed at 22; the width can be given.
    SCOPED_TRACE("button at " + std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(ColourAt(shot, x - 1, y + 5), kWindow);
    // Pressing swaps the light and dark edges, on the outer line (white and black) as well as on
    // the inner one (light and shadow). The face colour stays the same, so the edges alone tell
    // the two states apart.
    EXPECT_EQ(ColourAt(shot, x, y), pressed ? 0 : 15);
    EXPECT_EQ(ColourAt(shot, x + 1, y + 1), pressed ? kShadow : kLight);
    EXPECT_EQ(ColourAt(shot, x + w, y + 22), pressed ? 15 : 0);
    EXPECT_EQ(ColourAt(shot, x + w - 1, y + 21), pressed ? kLight : kShadow);
    EXPECT_EQ(ColourAt(shot, x + w + 1, y + 5), kWindow);
    EXPECT_EQ(ColourAt(shot, x + 3, y + 3), kButton);
}

// A shipped icon drawn over the window's face at (x, y).
void ExpectIcon(const test::Image& shot, const std::string& name, int x, int y) {
    std::string bif =
        test::ReadFile(std::string(NELVO_SOURCE_DIR) + "/data/DATA/IMAGES/" + name + ".BIF");
    // Pixel data starts at byte 9, and 32 x 32 pixels of two bytes take 2048 more, which makes
    // 2057. A shorter file would be read past its end. The fatal check leaves this helper, not the
    // test that called it.
    ASSERT_GE(bif.size(), 2057u);
    int wrong = 0;
    for (int i = 0; i < 1024; ++i) {
        // Low byte first. The casts to unsigned keep a byte above 127 from spreading its sign into
        // the other half.
        const auto lo = static_cast<uint8_t>(bif[9 + 2 * i]),
                   hi = static_cast<uint8_t>(bif[10 + 2 * i]);
        // Going through int16_t restores the sign: bytes FF FF give -1. A negative value is a
        // pixel that is not drawn, where the window's face must show; for others the low four bits
        // are the colour. Pixel 70 is checked at column 70 % 32 = 6 and row 70 / 32 = 2.
        const int v = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
        wrong += ColourAt(shot, x + i % 32, y + i / 32) != (v < 0 ? kWindow : v & 15);
    }
    EXPECT_EQ(wrong, 0) << name << " at " << x << "," << y;
}

// The nearest integer to n / 2, a half going to the even neighbour.
int HalfOf(int n) {
    // Rounds down for negative numbers too, where plain division would round towards zero: -3
    // gives -2.
    const int down = n >= 0 ? n / 2 : -((-n + 1) / 2);
    if (n % 2 == 0) return down;
    // Reached for odd n only, where down is half a step too low. If down is even it is the answer,
    // otherwise the next number is: 29 gives 14, 31 gives 16.
    return down % 2 == 0 ? down : down + 1;
}

// Every pixel as the probe's desktop: nothing of the dialog or its grey-out
// is left.
testing::AssertionResult IsCleanDesktop(const test::Image& shot) {
    // Compares all 307200 pixels and counts the wrong ones, but names just the first five to keep
    // the message short. The pointer must be hidden in the shot, as its pixels would count as
    // wrong.
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (shot.Pixel(x, y) == test::VgaRgb(DesktopAt(x, y))) continue;
            if (++wrong <= 5) first << " (" << x << "," << y << ")";
        }
    }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels are not the desktop's:" << first.str();
}

// ---------------------------------------------------------------------------
// Message box: size and place

TEST_F(Dialogs, MessageBoxSizesItselfToItsText) {
    // The table below rests on these two widths. If the shipped font changes, the test stops here
    // with the cause, not with a row of wrong window sizes.
    ASSERT_EQ(W()("Hello!", 2), 30);
    ASSERT_EQ(W()("abcdef", 2), 40);
    struct Case {
        const char* name;
        int kind;
        std::string text;  // as passed on the command line
        int x, y, w, h;
        std::vector<std::string> lines;  // "" for a line that draws nothing
    };
    const std::string wide(30, 'a');  // 208 pixels
    // The numbers follow from the text. The width is the longest line plus 68, at least 102, or
    // 194 for a question: 40 gives 108, 208 gives 276, while 30 would give 98 and is raised to
    // 102. The height is 92 plus 15 a line. The window is centred on 640 x 480 with halves going
    // to the even number: (480 - 107) / 2 = 186.5 gives 186, and (480 - 137) / 2 = 171.5 gives
    // 172.
    const Case cases[] = {
        {"30 wide: the least width", 1, "Hello!", 269, 186, 102, 107, {"Hello!"}},
        {"40 wide", 1, "abcdef", 266, 186, 108, 107, {"abcdef"}},
        {"three lines", 1, "One\\rTwo\\rThree", 269, 172, 102, 137, {"One", "Two", "Three"}},
        {"one carriage return at the end is dropped", 2, "One\\r", 269, 186, 102, 107, {"One"}},
        {"two in a row make an empty line",
         4,
         "One\\r\\rThree",
         269,
         172,
         102,
         137,
         {"One", "", "Three"}},
        {"a question is at least 194 wide", 3, "Hello!", 223, 186, 194, 107, {"Hello!"}},
        {"wide text", 5, wide, 182, 186, 276, 107, {wide}},
        {"no text", 1, "", 269, 186, 102, 107, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shot has to come before the key, because Enter closes the box.
        test::RunResult r = Probe({"msg", std::to_string(c.kind), "Heading", c.text},
                                  ShotStep("open.png") + "key Enter\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "result -1\n");
        Text heading = Find("Heading");
        EXPECT_EQ(heading.x, c.x + 56);
        EXPECT_EQ(heading.y, c.y + 33);
        EXPECT_EQ(heading.colour, kWindowText);
        EXPECT_EQ(heading.font, 1);
        // An empty line draws nothing but still takes its row, so the index runs on past it. In
        // the case with two carriage returns, Three is the third line and stands at 172 + 35 + 45
        // = 252.
        for (size_t i = 0; i < c.lines.size(); ++i) {
            if (c.lines[i].empty()) continue;
            Text line = Find(c.lines[i]);
            EXPECT_EQ(line.x, c.x + 56);
            EXPECT_EQ(line.y, c.y + 35 + 15 * static_cast<int>(i + 1));
            EXPECT_EQ(line.colour, kWindowText);
            EXPECT_EQ(line.font, 2);
        }
        test::Image shot = Shot("open.png");
        ExpectWindow(shot, c.x, c.y, c.w, c.h);
        // The buttons' row moves down with the number of lines; one line gives 186 + 75 = 261.
        const int row = c.y + 60 + 15 * static_cast<int>(c.lines.size());
        // A single button is centred on the screen at (640 - 80) / 2 = 280 whatever the window's
        // width. The question's two stand at 234 and 326, leaving 11 pixels to each side of its
        // 194 wide window and 12 between them.
        ExpectButton(shot, c.kind == 3 ? 234 : 280, row);
        if (c.kind == 3) ExpectButton(shot, 326, row);
        EXPECT_TRUE(IsCleanDesktop(Shot("end.png")));
    }
}

TEST_F(Dialogs, MessageBoxKindsHaveTheirCaptionIconAndButtons) {
    struct Case {
        int kind;
        const char* caption;  // "" for none
        const char* icon;     // "" for the placeholder
        std::vector<const char*> buttons;
    };
    // Kinds 0 and 17 stand for numbers outside 1 to 5: they get no caption, the placeholder in
    // place of an icon and a plain OK. Enter answers -1 for each of the kinds here.
    const Case cases[] = {
        {1, "Information", "MSGINFO", {"OK"}},
        {2, "Warning", "MSGWARN", {"OK"}},
        {3, "Question", "MSGQUEST", {"Yes", "No"}},
        {4, "Error", "MSGERROR", {"OK"}},
        {5, "Tip of the Day", "TIPBULB", {"Continue"}},
        {0, "", "", {"OK"}},
        {17, "", "", {"OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(Answer({"msg", std::to_string(c.kind), "Head", "Hello!"},
                         ShotStep("open.png") + "key Enter\n"),
                  "result -1\n");
        // With the text Hello! the windows are those of the size test: the least width for the
        // kind and one line high.
        const int x = c.kind == 3 ? 223 : 269, y = 186, w = c.kind == 3 ? 194 : 102;
        std::vector<Text> texts = Texts();
        // The caption first, centred in the title bar.
        if (*c.caption) {
            // The check is fatal because texts[0] is read next, which must not happen on an empty
            // log.
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0].text, c.caption);
            EXPECT_EQ(texts[0].x, x + HalfOf(w - W()(c.caption, 1)));
            EXPECT_EQ(texts[0].y, y + 9);
            EXPECT_EQ(texts[0].colour, kTitlebarText);
            EXPECT_EQ(texts[0].font, 1);
        } else {
            ASSERT_FALSE(texts.empty());
            // A window without a caption logs no text for it, so the placeholder's own lettering
            // is the first entry.
            EXPECT_EQ(texts[0].text, "IMG") << "no caption: the placeholder comes first";
        }
        // Button captions, centred on their buttons at the row below the text.
        const int row = y + 75;
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            Text b = Find(c.buttons[i]);
            // The buttons are listed from left to right, so index 0 is Yes and index 1 is No.
            const int bx = c.kind == 3 ? (i == 0 ? 234 : 326) : 280;
            EXPECT_EQ(b.x, bx + HalfOf(80 - W()(c.buttons[i], 1))) << c.buttons[i];
            EXPECT_EQ(b.y, row + 6) << c.buttons[i];  // 6.5 goes to 6
            EXPECT_EQ(b.colour, kWindowText);
        }
        // The icon: the file's own pixels, or the red placeholder.
        test::Image shot = Shot("open.png");
        const int ix = x + 13, iy = y + 33;
        if (*c.icon) {
            ExpectIcon(shot, c.icon, ix, iy);
        } else {
            // The placeholder has a black outline, seen at two opposite corners of its 32 x 32
            // square, a red fill, and IMG above ERR in white.
            EXPECT_EQ(ColourAt(shot, ix, iy), 0);
            EXPECT_EQ(ColourAt(shot, ix + 31, iy + 31), 0);
            EXPECT_EQ(ColourAt(shot, ix + 2, iy + 2), 4);
            Text img = Find("IMG"), err = Find("ERR");
            EXPECT_EQ(img.x, ix + 6);
            EXPECT_EQ(img.y, iy + 4);
            EXPECT_EQ(err.y, iy + 19);
            EXPECT_EQ(err.colour, 15);
        }
    }
}

// ---------------------------------------------------------------------------
// Message box: answers

TEST_F(Dialogs, MessageBoxAnswersKeysByKind) {
    struct Case {
        int kind;
        std::vector<const char*> ignored;  // keys that must leave it open
        const char* key;
        const char* out;
    };
    // A question takes Enter, Esc and its two letters in either case, and Esc means No there. The
    // boxes with one button take Space, Enter, Esc and the first letter of that button, o for OK
    // and c for Continue, and answer -1 to each. Kind 9 shows that an unknown number takes the
    // keys of OK.
    const Case cases[] = {
        {3, {}, "Enter", "result -1\n"},
        {3, {}, "Esc", "result 0\n"},
        {3, {}, "y", "result -1\n"},
        {3, {}, "Y", "result -1\n"},
        {3, {}, "n", "result 0\n"},
        {3, {}, "N", "result 0\n"},
        {3, {"Space", "o", "c", "Up", "Tab", "Backspace"}, "N", "result 0\n"},
        {3, {"Space"}, "Y", "result -1\n"},
        {1, {}, "Space", "result -1\n"},
        {1, {}, "Enter", "result -1\n"},
        {1, {}, "Esc", "result -1\n"},
        {1, {}, "o", "result -1\n"},
        {1, {"y", "n", "c", "Down", "Right"}, "O", "result -1\n"},
        {2, {"y"}, "Space", "result -1\n"},
        {4, {"c"}, "Esc", "result -1\n"},
        {5, {"o", "O", "y"}, "c", "result -1\n"},
        {5, {}, "C", "result -1\n"},
        {5, {}, "Space", "result -1\n"},
        {5, {}, "Enter", "result -1\n"},
        {9, {"c"}, "o", "result -1\n"},
    };
    for (const Case& c : cases) {
        std::string steps;
        for (const char* k : c.ignored) steps += std::string("key ") + k + "\n";
        // The shot lies between the ignored keys and the answering one, so it shows the window
        // only if none of the former closed it.
        steps += ShotStep("open.png") + "key " + c.key + "\n";
        SCOPED_TRACE(std::to_string(c.kind) + ": " + steps);
        EXPECT_EQ(Answer({"msg", std::to_string(c.kind), "Head", "Hello!"}, steps), c.out);
        // Still open after the keys it does not take.
        ExpectWindow(Shot("open.png"), c.kind == 3 ? 223 : 269, 186, c.kind == 3 ? 194 : 102, 107);
    }
}

TEST_F(Dialogs, MessageBoxButtonsAnswerToClicks) {
    // Kind 3 with one line: the buttons' row is 186 + 75 = 261.
    struct Case {
        int kind;
        std::string steps;
        const char* out;
    };
    // Yes covers 234 to 314, No 326 to 406 and a single button 280 to 360, with rows 261 to 283.
    // The outline itself does not count: 281,262 hits, while 326,272 misses. Where a step must not
    // answer, a different answer follows it, so a wrongly accepted No would print 0 instead of -1.
    const Case cases[] = {
        {3, "click 274 272\n", "result -1\n"},
        {3, "click 366 272\n", "result 0\n"},
        {1, "click 320 272\n", "result -1\n"},
        {5, "click 281 262\n", "result -1\n"},  // just inside the corner
        // Pressed on No, taken out and released: no answer; then Yes.
        {3, "move 366 272\npress\nmove 366 200\nrelease\nclick 274 272\n", "result -1\n"},
        // Out and back in before the release: No.
        {3, "move 366 272\npress\nmove 366 200\nmove 370 275\nrelease\n", "result 0\n"},
        // A right-button click is no click.
        {3, "click 366 272 right\nkey y\n", "result -1\n"},
        // On the button's outline is outside it.
        {3, "click 326 272\nkey y\n", "result -1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        EXPECT_EQ(Answer({"msg", std::to_string(c.kind), "Head", "Hello!"}, c.steps), c.out);
    }
}

TEST_F(Dialogs, MessageBoxButtonFollowsThePointerWhileHeld) {
    // The pointer presses on No, leaves, returns and is released there. The later key y would
    // answer -1, so the result 0 shows that the release itself closed the box.
    test::RunResult r = Probe({"msg", "3", "Head", "Hello!"},
                              "move 366 272\npress\n" + ShotStep("in.png") + "move 366 200\n" +
                                  ShotStep("out.png") + "move 360 270\n" + ShotStep("back.png") +
                                  "release\n" + ShotStep("after.png") + "key y\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "result 0\n") << "released over No";
    ExpectButton(Shot("in.png"), 326, 261, true);
    ExpectButton(Shot("out.png"), 326, 261, false);
    ExpectButton(Shot("back.png"), 326, 261, true);
    // The other button must stay raised while No is held.
    ExpectButton(Shot("in.png"), 234, 261, false);
}

// ---------------------------------------------------------------------------
// Grey-out

TEST_F(Dialogs, GreyOutCoversTheScreenWithACheckerboardWhileOpen) {
    struct Case {
        const char* value;
        bool grey;
    };
    // The expected values fit a setting rounded to a whole number, halves to the even neighbour,
    // and then compared with 1: 1.4 becomes 1, 0.5 becomes 0 and 1.5 becomes 2. Text that is no
    // number leaves the grey-out off.
    const Case cases[] = {{"1", true},  {"1.4", true}, {"0.5", false}, {"1.5", false},
                          {"0", false}, {"2", false},  {"yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GreyOut(c.value);
        for (const char* dialog : {"msg", "input"}) {
            SCOPED_TRACE(dialog);
            std::vector<std::string> args =
                dialog == std::string("msg") ? std::vector<std::string>{"msg", "1", "H", "Hello!"}
                                             : std::vector<std::string>{"input", "H", "T", "", "x"};
            test::RunResult r = Probe(args, ShotStep("open.png") + "key Esc\n");
            ASSERT_EQ(r.exitCode, 0) << r.err;
            test::Image shot = Shot("open.png");
            // Outside the dialog (and its cast line) every pixel is either
            // the shadow colour on the even squares or the desktop.
            int wrong = 0;
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    // This block is wide enough for both dialogs with their cast lines; the larger
                    // one, the input box, reaches from 223,166 to 418,316.
                    if (x >= 200 && x <= 440 && y >= 140 && y <= 340) continue;
                    // Squares with an even sum of coordinates turn to the shadow colour: 0,0 is
                    // grey and 1,0 keeps the desktop. The bar at the bottom is covered as well, so
                    // 41,460 with the odd sum 501 still shows colour 1.
                    const int want = c.grey && (x + y) % 2 == 0 ? kShadow : DesktopAt(x, y);
                    // The count goes up only on a mismatch, as the second operand is not evaluated
                    // otherwise. It runs over the whole screen, while just the first three pixels
                    // are reported.
                    if (ColourAt(shot, x, y) != want && ++wrong <= 3) {
                        ADD_FAILURE() << "(" << x << "," << y << ") is " << ColourAt(shot, x, y);
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
            // Holds with the grey-out on too: closing the dialog must bring back the whole screen,
            // not only the part under the window.
            EXPECT_TRUE(IsCleanDesktop(Shot("end.png")));
        }
    }
}

TEST_F(Dialogs, DialogsKeepTheirScreensAndPairHidesWithShows) {
    // With the pointer shown, it is there in the middle of the dialog and
    // after it; the picture under it comes back whole.
    test::RunResult r =
        Probe({"msg", "1", "H", "Hello!"}, "move 100 100\n" + ShotStep("open.png") + "key Enter\n",
              {{"NELVO_PROBE_POINTER", "1"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The probe makes the pointer visible with one extra MouseShow. A dialog that hid it once more
    // than it showed it would lose it from end.png.
    for (const char* name : {"open.png", "end.png"}) {
        test::Image shot = Shot(name);
        bool pointer = false;
        for (int y = 100; y < 110; ++y) {
            // The test asks for one pixel near 100,100 that differs from the desktop, so it does
            // not depend on the pointer's exact shape.
            for (int x = 100; x < 106; ++x) pointer |= ColourAt(shot, x, y) != kDesktop;
        }
        EXPECT_TRUE(pointer) << name;
    }
    // The screen behind the box is saved as four planes. At one bit a pixel a plane of 640 x 480
    // takes 38400 bytes, and the files are 7 bytes longer; the size shows that the whole screen
    // was saved.
    for (const char* plane : {"MSGBOX.BLU", "MSGBOX.GRN", "MSGBOX.RED", "MSGBOX.INT"}) {
        EXPECT_EQ(test::ReadFile(drive_ / ("NELVO/DATA/TEMP/" + std::string(plane))).size(),
                  38407u);
    }
    // This run leaves the pointer hidden, as the comparison with the clean desktop needs.
    r = Probe({"input", "H", "T", "", "x"}, "key Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(IsCleanDesktop(Shot("end.png")));
    EXPECT_TRUE(test::Exists(drive_ / "NELVO/DATA/TEMP/INPUTBOX.INT"));
}

// ---------------------------------------------------------------------------
// Input box: size and place

TEST_F(Dialogs, InputBoxLaysOutAroundItsTextAndIcon) {
    struct Case {
        const char* name;
        std::string text, icon;
        std::vector<std::string> lines;
        int x, y, w, h;
    };
    const std::string wide(24, 'a');  // 166 pixels
    // The width is the longest line plus 76, at least 194, so 166 gives 242 and x = (640 - 242) /
    // 2 = 199. The height is 134 plus 15 a line: 149 for one and 179 for three. The least width
    // holds with and without an icon.
    const Case cases[] = {
        // 331 / 2 = 165.5 goes to 166, 301 / 2 = 150.5 to 150.
        {"one line, no icon", "Hello!", "", {"Hello!"}, 223, 166, 194, 149},
        {"one line, icon", "Hello!", "MSGQUEST", {"Hello!"}, 223, 166, 194, 149},
        {"three lines, icon",
         "One\\rTwo\\rThree",
         "TIPBULB",
         {"One", "Two", "Three"},
         223,
         150,
         194,
         179},
        {"three lines, no icon",
         "One\\rTwo\\rThree",
         "",
         {"One", "Two", "Three"},
         223,
         150,
         194,
         179},
        {"wide", wide, "LONGNAMEISCUT", {wide}, 199, 166, 242, 149},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RunResult r =
            Probe({"input", "Heading", c.text, c.icon, "Hi"}, ShotStep("open.png") + "key Enter\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "answer [Hi]\n");
        const bool icon = !c.icon.empty();
        const int n = static_cast<int>(c.lines.size());
        Text heading = Find("Heading");
        // An icon moves the heading 41 pixels to the right, from 12 to 53, which clears the icon's
        // 32 pixels.
        EXPECT_EQ(heading.x, c.x + (icon ? 53 : 12));
        EXPECT_EQ(heading.y, c.y + 33);
        EXPECT_EQ(heading.font, 1);
        for (int i = 1; i <= n; ++i) {
            Text line = Find(c.lines[i - 1]);
            EXPECT_EQ(line.x, c.x + (icon && i < 3 ? 53 : 12)) << i;
            EXPECT_EQ(line.y, c.y + 35 + 15 * i) << i;
            EXPECT_EQ(line.font, 2);
        }
        test::Image shot = Shot("open.png");
        ExpectWindow(shot, c.x, c.y, c.w, c.h);
        // The text box keeps 12 pixels from both sides of the window and moves down with the
        // lines. One line puts it at 166 + 89 = 255, the place the clicks in InputBoxAnswers rely
        // on.
        const int tx = c.x + 12, ty = c.y + 74 + 15 * n;
        // The text box, 19 high, and its default answer.
        EXPECT_EQ(ColourAt(shot, tx, ty), 0);
        // The box is sunk: dark at its top left corner and white at its bottom right one. The
        // pixel beyond must be the window's face, which fixes the width at w - 24.
        EXPECT_EQ(ColourAt(shot, tx + c.w - 24, ty + 19), 15);
        EXPECT_EQ(ColourAt(shot, tx + c.w - 24 + 1, ty + 19), kWindow);
        EXPECT_EQ(ColourAt(shot, tx + 3, ty + 3), kTextbox);
        Text answer = Find("Hi");
        EXPECT_EQ(answer.x, tx + 5);
        EXPECT_EQ(answer.y, ty + 5);
        EXPECT_EQ(answer.colour, kTextboxText);
        // The label and the underline of its hot key.
        Text label = Find("Input:");
        EXPECT_EQ(label.x, tx);
        EXPECT_EQ(label.y, ty - 16);
        // The underline sits under the second letter, the n which starts editing in the tests
        // below.
        for (int x = tx + 5; x <= tx + 12; ++x) EXPECT_EQ(ColourAt(shot, x, ty - 6), kWindowText);
        // Both buttons are placed from the window's right edge, so in the wide window they move
        // with it: OK starts at 235 for a width of 194 and at 259 for 242.
        ExpectButton(shot, c.x + c.w - 182, ty + 30);
        ExpectButton(shot, c.x + c.w - 92, ty + 30);
        // The icon, five pixels lower under a text of more lines.
        const int iy = c.y + (n > 1 ? 38 : 33);
        if (c.icon == "LONGNAMEISCUT") {
            // An icon name is cut to eight characters before the file is looked for. As no such
            // file is there, the placeholder is drawn.
            Text img = Find("IMG");  // LONGNAME.BIF does not exist
            EXPECT_EQ(img.x, tx + 6);
            EXPECT_EQ(img.y, iy + 4);
        } else if (icon) {
            ExpectIcon(shot, c.icon, tx, iy);
        } else {
            EXPECT_EQ(ColourAt(shot, tx + 16, c.y + 50), kWindow) << "no icon";
        }
    }
}

// ---------------------------------------------------------------------------
// Input box: answers and editing

TEST_F(Dialogs, InputBoxAnswers) {
    // One line, no icon: window at (223, 166), text box at (235, 255),
    // OK at (235, 285), Cancel at (325, 285).
    struct Case {
        const char* name;
        std::string steps;
        const char* out;
    };
    // While the box is edited, the first Enter or Esc ends the edit and the next one answers the
    // dialog, hence the pairs of keys. In the type steps one space separates the word from its
    // text, so a second space is typed. Backspace twice and p turn Hello into Hel and then Help.
    // The letters o, n and c are the dialog's own keys and must go into the text during an edit.
    const Case cases[] = {
        {"Enter gives the default", "key Enter\n", "answer [Hello]\n"},
        {"o gives the default", "key O\n", "answer [Hello]\n"},
        {"a click on OK", "click 270 295\n", "answer [Hello]\n"},
        {"Esc", "key Esc\n", "answer []\n"},
        {"c", "key c\n", "answer []\n"},
        {"a click on Cancel", "click 360 295\n", "answer []\n"},
        {"typed text is kept", "key n\ntype  world\nkey Enter\nkey Enter\n",
         "answer [Hello world]\n"},
        {"cancelled after editing", "key n\ntype  world\nkey Enter\nkey Esc\n", "answer []\n"},
        {"Esc in the box restores", "key n\ntype xyz\nkey Esc\nkey Enter\n", "answer [Hello]\n"},
        {"Backspace", "key N\nkey Backspace\nkey Backspace\ntype p\nkey Enter\nkey Enter\n",
         "answer [Help]\n"},
        {"extended keys are ignored", "key n\nkey Left\nkey Home\ntype !\nkey Enter\nkey Enter\n",
         "answer [Hello!]\n"},
        {"a click into the box edits", "click 300 263\ntype !\nkey Enter\nkey Enter\n",
         "answer [Hello!]\n"},
        {"a click outside ends the edit and goes on to the button",
         "key n\ntype !\nclick 270 295\n", "answer [Hello!]\n"},
        {"a click on Cancel while editing cancels", "key n\ntype !\nclick 360 295\n",
         "answer []\n"},
        {"a click on the window ends the edit only", "key n\ntype !\nclick 300 200\nkey o\n",
         "answer [Hello!]\n"},
        {"keys of the dialog are text while editing", "key n\ntype onc\nkey Enter\nkey Enter\n",
         "answer [Helloonc]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Answer({"input", "Heading", "Hello!", "", "Hello"}, c.steps), c.out);
    }
    std::string erase = "key n\n";
    // Eight Backspaces for five letters: the three on the empty text must do nothing, neither fail
    // nor end the edit.
    for (int i = 0; i < 8; ++i) erase += "key Backspace\n";
    EXPECT_EQ(Answer({"input", "Heading", "Hello!", "", "Hello"},
                     erase + "type ok\nkey Enter\nkey Enter\n"),
              "answer [ok]\n");
}

TEST_F(Dialogs, InputBoxTakesTwoHundredFiftySixCharacters) {
    const std::string start(250, 'x');
    // Of the ten letters typed after 250 characters six fit, up to 256; g to j are dropped without
    // ending the edit.
    std::string answer = Answer({"input", "Heading", "Hello!", "", start},
                                "key n\ntype abcdefghij\nkey Enter\nkey Enter\n");
    EXPECT_EQ(answer, "answer [" + start + "abcdef]\n");
}

// ---------------------------------------------------------------------------
// Widgets through the mouse and the keyboard

TEST_F(Dialogs, EditTextBoxStopsAtMaxLengthButTakesBackspace) {
    test::RunResult r = Probe({"widgets", "200", "5", "abcde"},
                              "key t\ntype fg\nkey Backspace\ntype XY\nkey Enter\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The text starts full, so f and g are refused. Backspace leaves abcd, X fills the fifth place
    // and Y is refused again. The limit holds back new characters but not the erasing.
    EXPECT_EQ(r.out, "text [abcdX]\n");
}

TEST_F(Dialogs, EditTextBoxKeepsTheEndOfALongTextInView) {
    // A box 100 wide: the text shown measures less than 90 pixels.
    test::RunResult r = Probe({"widgets", "100", "0", "abc"},
                              "key t\ntype defghijklmnopqrstuvwxyz\n" + ShotStep("long.png") +
                                  "key Backspace\nkey Enter\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The second argument 0 sets no limit on the length: all 26 letters went in before the z was
    // taken back.
    EXPECT_EQ(r.out, "text [abcdefghijklmnopqrstuvwxy]\n");
    std::vector<Text> box;
    // The log holds the texts of the whole gallery. Those of this box are told by their place, 5
    // pixels in from its corner at 126,212.
    for (const Text& t : Texts()) {
        if (t.x == 126 + 5 && t.y == 212 + 5) box.push_back(t);
    }
    ASSERT_GE(box.size(), 3u);
    const std::string full = "abcdefghijklmnopqrstuvwxy";
    const std::string& last = box.back().text;
    // The limit is 90 for a box 100 wide. The text drawn must be the end of the full text and
    // below that limit, and one character more at its front must reach the limit.
    ASSERT_LT(W()(last, 1), 90);
    EXPECT_EQ(full.substr(full.size() - last.size()), last);
    EXPECT_GE(W()(full.substr(full.size() - last.size() - 1), 1), 90) << "shows as much as fits";
    for (const Text& t : box) EXPECT_LT(W()(t.text, 1), 90) << t.text;
    // While typing the caret stands right after the text's end.
    test::Image shot = Shot("long.png");
    // Works out the visible part independently of the log, by dropping characters from the front
    // until the rest measures less than 90.
    const std::string shown = [&] {
        std::string s = "abcdefghijklmnopqrstuvwxyz";
        while (W()(s, 1) >= 90) s.erase(0, 1);
        return s;
    }();
    // The text starts 5 pixels inside the box and the caret stands 2 pixels after its measured
    // end, so 126 + 7 plus the width. It is one pixel wide and 12 rows high.
    const int caret = 126 + 7 + W()(shown, 1);
    for (int y = 212 + 4; y <= 212 + 15; ++y) EXPECT_EQ(ColourAt(shot, caret, y), kTextboxText);
    EXPECT_EQ(ColourAt(shot, caret + 1, 216), kTextbox);
}

TEST_F(Dialogs, EditTextBoxCaretAndErasedCharacters) {
    // "Hello" in the 200 box at (126, 212): type two, take one back.
    test::RunResult r =
        Probe({"widgets", "200", "0", "Hello"},
              "key t\n" + ShotStep("caret.png") + "type ab\nkey Backspace\n" +
                  ShotStep("back.png") + "key Enter\n" + ShotStep("done.png") + "key Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "text [Helloa]\n");
    const int tx = 126 + 5, ty = 212 + 5;
    // True only if the whole column of 12 pixels has the text colour, so a caret of the wrong
    // height or one partly erased is not taken for a caret.
    auto caretAt = [&](const test::Image& shot, int x) {
        for (int y = ty - 1; y <= ty + 10; ++y) {
            if (ColourAt(shot, x, y) != kTextboxText) return false;
        }
        return true;
    };
    EXPECT_TRUE(caretAt(Shot("caret.png"), tx + W()("Hello", 1) + 2));
    test::Image back = Shot("back.png");
    EXPECT_TRUE(caretAt(back, tx + W()("Helloa", 1) + 2));
    // Nothing of the "b" or of the older carets is left.
    for (int x = tx + W()("Helloa", 1) + 3; x < 126 + 195; ++x) {
        for (int y = ty - 2; y <= ty + 11; ++y) {
            // Fatal, so that a leftover stops at its first pixel and does not report hundreds. The
            // area ends 5 pixels before the box's right edge, which keeps the frame out of the
            // comparison.
            ASSERT_EQ(ColourAt(back, x, y), kTextbox) << x << "," << y;
        }
    }
    EXPECT_FALSE(caretAt(Shot("done.png"), tx + W()("Helloa", 1) + 2))
        << "Enter takes the caret away";
    // The box after the Backspace is the box of "Helloa" drawn afresh with its caret.
    r = Probe({"widgets", "200", "0", "Helloa"},
              "key t\n" + ShotStep("fresh.png") + "key Esc\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Taken right after the edit begins, before a character is typed. The first Esc then ends the
    // edit and the second the probe.
    test::Image fresh = Shot("fresh.png");
    int wrong = 0;
    // The limits include the frame on both sides, 20 rows of 201 pixels, so an edit that damaged
    // the border would show as well.
    for (int y = 212; y <= 212 + 19; ++y) {
        for (int x = 126; x <= 126 + 200; ++x) wrong += back.Pixel(x, y) != fresh.Pixel(x, y);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Dialogs, CheckBoxTurnsOverOnACompletedLeftClick) {
    // The empty check box of the gallery is at (142, 146), 14 x 14.
    test::RunResult r = Probe({"widgets"}, "click 150 153\n" + ShotStep("ticked.png") +
                                               "click 150 153 right\n"
                                               "move 150 153\npress\nmove 300 300\nrelease\n"
                                               "click 142 153\n"
                                               "click 150 153\nkey Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Five attempts, two changes. The first click ticks the box (-1) and the last clears it (0).
    // The right click, the press released outside and the click on the outline at x = 142 print
    // nothing, as the probe reports changes only.
    EXPECT_EQ(r.out, "checked -1\nchecked 0\n");
    test::Image ticked = Shot("ticked.png");
    // Two points on the strokes of the tick, which is drawn in the text box's text colour.
    EXPECT_EQ(ColourAt(ticked, 142 + 4, 146 + 8), kTextboxText);
    EXPECT_EQ(ColourAt(ticked, 142 + 10, 146 + 5), kTextboxText);
}

TEST_F(Dialogs, ButtonFiresOnlyOnAReleaseOverIt) {
    // The gallery's OK button: (126, 340), 92 x 22.
    test::RunResult r = Probe({"widgets"}, "click 170 350\n" + ShotStep("clicked.png") +
                                               "move 170 350\npress\n" + ShotStep("held.png") +
                                               "move 170 300\nrelease\n"
                                               "move 170 350\npress\nmove 170 300\nmove 172 352\n"
                                               "release\n"
                                               "click 170 350 right\n"
                                               "key Esc\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first click prints -1. The press released outside prints 0, since the probe reports each
    // tracked press. Leaving and coming back before the release prints -1 again, and the right
    // click starts no tracking at all.
    EXPECT_EQ(r.out, "button -1\nbutton 0\nbutton -1\n");
    // After the click the button must be raised again; while held it is drawn pressed. The width
    // 92 is the gallery's button, not the 80 of the dialogs.
    ExpectButton(Shot("clicked.png"), 126, 340, false, 92);
    ExpectButton(Shot("held.png"), 126, 340, true, 92);
}

}  // namespace
