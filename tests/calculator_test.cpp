// The calculator: the engine through tables (result texts, digit grouping,
// key sequences and what the display shows after them, the error resets),
// and the window through tests/calc_probe, a stand-in desktop run by the
// script player: its look, keys and clicks as the display shows them, and the
// desktop put back exactly on every way of closing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "calc.h"
#include "support.h"

namespace {

// ---------------------------------------------------------------------------
// The engine

// The keys as the window hands them over, one a polling pass: digits, ".",
// the four operators and "=", C for ClearEntry (the "C" button), E for
// ClearAll ("CE") and b for DeleteLast (Backspace).
void Press(CalculatorState& calc, const std::string& keys) {
    for (char key : keys) {
        calc.SkipRestOfPass = false;
        switch (key) {
            case '.':
                EnterPoint(calc);
                break;
            case '=':
                PressEquals(calc);
                break;
            case 'C':
                ClearEntry(calc);
                break;
            case 'E':
                ClearAll(calc);
                break;
            case 'b':
                DeleteLast(calc);
                break;
            case '+':
            case '-':
            case '*':
            case '/':
                PressOperator(calc, key);
                break;
            default:
                EnterDigit(calc, key - '0');
        }
    }
}

std::string Shows(const std::string& keys) {
    CalculatorState calc;
    Press(calc, keys);
    return calc.Display;
}

const std::string kNines15(15, '9');  // above the range's 922,337,203,685,477
const std::string kNine14Zeros = "9" + std::string(14, '0');  // 900,000,000,000,000
const std::string kDigits22 = "1234567890123456789012";

TEST(CalculatorEngine, ResultTexts) {
    struct Case {
        int64_t value;  // ten-thousandths
        const char* shown;
    };
    const Case cases[] = {
        {50000, "5"},
        {25000, "2.5"},
        {5000, ".5"},
        {-2500, "-.25"},
        {3333, ".3333"},  // 1/3
        {-12345678, "-1,234.5678"},
        {0, "0"},
        {1, ".0001"},
        {-1, "-.0001"},
        {10000, "1"},
        {-10000, "-1"},
        {12340000, "1,234"},
        {10000000, "1,000"},
        {1230, ".123"},
        {INT64_MAX, "922,337,203,685,477.5807"},
        {INT64_MIN, "-922,337,203,685,477.5808"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResultText(c.value), c.shown) << c.value;
}

TEST(CalculatorEngine, GroupDigits) {
    struct Case {
        const char* text;
        const char* grouped;
    };
    const Case cases[] = {
        {"1234567.25", "1,234,567.25"},
        {"-123456", "-123,456"},
        {"-123", "-123"},
        {"999", "999"},
        {".5", ".5"},
        {"12.", "12"},  // a point with nothing after it is not shown
        {"1000", "1,000"},
        {"-1000", "-1,000"},
        {"0.", "0"},
        {"0.5", "0.5"},
        {"-.25", "-.25"},
        {"05", "05"},
        {"", ""},
        {"1234.5678", "1,234.5678"},
        {"1234567890123456789012", "1,234,567,890,123,456,789,012"},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupDigits(c.text), c.grouped) << c.text;
}

TEST(CalculatorEngine, KeySequences) {
    struct Case {
        std::string keys;
        std::string shown;
    };
    const Case cases[] = {
        // Immediate execution, left to right.
        {"2+3*", "5"},
        {"2+3*4=", "20"},
        {"1/3=", ".3333"},
        {"2/3=", ".6667"},
        {"0.1+0.2=", ".3"},
        {"5-8=", "-3"},
        {"0-1234567=", "-1,234,567"},
        {"0-123=", "-123"},
        {"1/2=", ".5"},
        {"12+", "12"},  // the number stays until the next digit
        {"12+3", "3"},
        // Entry.
        {"00", "0"},
        {"05", "05"},
        {"05+1=", "6"},
        {".", "0"},
        {".5", "0.5"},
        {"1.2.3", "1.23"},  // a second point is ignored
        {kDigits22, "1,234,567,890,123,456,789,012"},
        {kDigits22 + "3", "1,234,567,890,123,456,789,012"},  // the 23rd character
        {kDigits22.substr(0, 21) + ".5", "123,456,789,012,345,678,901"},
        {"12.5b", "12"},
        {"12b", "1"},
        {"1b", ""},
        {"b", ""},
        {"1.5bb", "1"},
        // Clearing.
        {"5+C3=", "8"},
        {"5+3C", ""},
        {"5+3E", ""},
        {"5+3E4=", "4"},
        {"5+E2=", "2"},
        // "=" and what follows it.
        {"5=", "5"},
        {"2+=", "2"},
        {"2+3==", "5"},
        {"2+3=+1=", "6"},
        {"2+3=4+1=", "5"},
        {"2+3=7", "7"},
        {"2+3=7=", "7"},
        {"2+3=b", "5"},
        {"2+3=+", "5"},
        {"2+*3=", "6"},
        // Division by zero, also by an operand that rounds to 0.
        {"5/0=", "Division by zero"},
        {"5/0=2+2=", "4"},
        {"5/0=7", "7"},
        {"5/0=.", "0"},
        {"5/0+", "Division by zero"},
        {"5/0+=", "Division by zero"},  // the rest of "+" was skipped: nothing pending
        {"5/.00004=", "Division by zero"},
        {"0/5=", "0"},
        // Overflow: of the entry, of each operation, at either end.
        {kNine14Zeros + "*10", "10"},
        {kNine14Zeros + "*10=", "Overflow error"},
        {kNine14Zeros + "*10*", "Overflow error"},
        {kNines15, "999,999,999,999,999"},
        {kNines15 + "+", "Overflow error"},
        {"1+" + kNines15 + "=", "Overflow error"},
        {kDigits22 + "=", "1,234,567,890,123,456,789,012"},  // nothing computed yet
        {kDigits22 + "+", "Overflow error"},
        {kNine14Zeros + "+" + kNine14Zeros + "=", "Overflow error"},
        {"0-" + kNine14Zeros + "-" + kNine14Zeros + "=", "Overflow error"},
        {"0-" + kNine14Zeros + "=*2=", "Overflow error"},
        {kNine14Zeros + "/.5=", "Overflow error"},
        {kNine14Zeros + "/.0001=", "Overflow error"},
        {"922337203685477.5+.0807=", "922,337,203,685,477.5807"},
        {"922337203685477.5+.0808=", "Overflow error"},
        {"0-922337203685477.5-.0808=", "-922,337,203,685,477.5808"},
        {"0-922337203685477.5-.0809=", "Overflow error"},
        {"0-922337203685477.5-.0808=*1=", "-922,337,203,685,477.5808"},
        {"0-922337203685477.5-.0808=/1=", "-922,337,203,685,477.5808"},
        {kNine14Zeros + "*10=5=", "5"},
        {kNine14Zeros + "*10=+2=", "2"},
        // Rounding to ten-thousandths, halves to the even neighbour.
        {".0001*.5=", "0"},      // 0.00005
        {".0003*.5=", ".0002"},  // 0.00015
        {".0005*.5=", ".0002"},  // 0.00025
        {".0001/2=", "0"},
        {".0003/2=", ".0002"},
        {".0005/2=", ".0002"},
        {".0007/2=", ".0004"},
        {"0-.0003=*.5=", "-.0002"},
        {"0-.0001=*.5=", "0"},
        {"1/8000=", ".0001"},  // 0.000125
        {"3/8000=", ".0004"},  // 0.000375
        // An entry is rounded from its double: exact halves go to even ...
        {".03125+0=", ".0312"},
        {".09375+0=", ".0938"},
        // ... but 0.00005 and 0.00015 are no halves as doubles: the first lies
        // just above its half, the second just below.
        {".00005+0=", ".0001"},
        {".00015+0=", ".0001"},
        {".123456789+0=", ".1235"},
        {"1234567890.12345678+0=", "1,234,567,890.1235"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shows(c.keys), c.shown) << c.keys;
}

TEST(CalculatorEngine, ErrorsResetTheWholeStateAndEndThePass) {
    struct Case {
        std::string keys;
        const char* shown;
    };
    const Case cases[] = {
        {"7+5/0=", "Division by zero"},
        {"7*5/0/", "Division by zero"},
        {kNines15 + "+", "Overflow error"},
        {"2+" + kNines15 + "=", "Overflow error"},
        {"2+" + kNines15 + "-", "Overflow error"},
        {kNine14Zeros + "*10=", "Overflow error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CalculatorState calc;
        Press(calc, c.keys);
        EXPECT_EQ(calc.Display, c.shown);
        EXPECT_EQ(calc.Entry, "");
        EXPECT_EQ(calc.LastInput, "");
        EXPECT_EQ(calc.Accumulator, 0);
        EXPECT_EQ(calc.PendingOp, 0);
        EXPECT_FALSE(calc.HasAccumulator);
        EXPECT_TRUE(calc.SkipRestOfPass);
    }
    // Everything else lets the pass go on.
    CalculatorState calc;
    for (char key : std::string("12.5b+3*=2/4=CE9")) {
        Press(calc, std::string(1, key));
        EXPECT_FALSE(calc.SkipRestOfPass) << key;
    }
}

TEST(CalculatorEngine, StateAfterEachKind) {
    struct Case {
        std::string keys;
        const char* entry;
        const char* lastInput;
        int64_t accumulator;
        char pendingOp;
        bool hasAccumulator;
    };
    const Case cases[] = {
        {"", "", "", 0, 0, false},
        {"12", "12", "NUMB", 0, 0, false},
        {"12+", "", "OP", 120000, '+', true},
        {"12+3", "3", "NUMB", 120000, '+', true},
        {"12+3*", "", "OP", 150000, '*', true},
        {"12+3=", "", "EQUAL", 150000, 0, true},
        {"12+3=4", "4", "NUMB", 150000, 0, false},  // the accumulator waits for the next operator
        {"12+3=4-", "", "OP", 40000, '-', true},
        {"12+3C", "", "NUMB", 120000, '+', true},
        {"12+3b", "", "NUMB", 120000, '+', true},
        {"12+3E", "", "", 0, 0, false},
        {"+", "", "OP", 0, '+', true},
        {".", "0.", "NUMB", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CalculatorState calc;
        Press(calc, c.keys);
        EXPECT_EQ(calc.Entry, c.entry);
        EXPECT_EQ(calc.LastInput, c.lastInput);
        EXPECT_EQ(calc.Accumulator, c.accumulator);
        EXPECT_EQ(calc.PendingOp, c.pendingOp);
        EXPECT_EQ(calc.HasAccumulator, c.hasAccumulator);
    }
}

// ---------------------------------------------------------------------------
// The window, in tests/calc_probe

#ifdef NELVO_CALC_PROBE_EXE
#define NEED_PROBE()
#else
#define NEED_PROBE() \
    GTEST_FAIL() << "built without tests/calc_probe (tests/CMakeLists.txt builds it)"
#define NELVO_CALC_PROBE_EXE ""
#endif

// The theme of the test: every role a colour of its own.
constexpr int kWindow = 7, kWindowText = 1, kButton = 6, kTextbox = 15, kTextboxText = 5,
              kTitlebar = 2, kTitlebarText = 11, kLight = 14, kShadow = 8;
constexpr const char* kTheme =
    "$ClrDesktop,\"3\"\r\n$ClrDesktopText,\"0\"\r\n$ClrWindow,\"7\"\r\n$ClrWindowText,\"1\"\r\n"
    "$ClrButton,\"6\"\r\n$ClrTextbox,\"15\"\r\n$ClrTextboxText,\"5\"\r\n$ClrTitlebar,\"2\"\r\n"
    "$ClrTitlebarText,\"11\"\r\n$Clr3DLight,\"14\"\r\n$Clr3DShadow,\"8\"\r\n";

// Where the display's text goes: five pixels into the box at 225,160.
constexpr int kDisplayX = 230, kDisplayY = 165;

// The keypad in drawing order.
struct Key {
    const char* caption;
    int x, y, width, hotKey;
};
constexpr Key kKeypad[] = {
    {"0", 226, 325, 40, 0},     {"1", 226, 292, 40, 0}, {"2", 276, 292, 40, 0},
    {"3", 326, 292, 40, 0},     {"4", 226, 259, 40, 0}, {"5", 276, 259, 40, 0},
    {"6", 326, 259, 40, 0},     {"7", 226, 226, 40, 0}, {"8", 276, 226, 40, 0},
    {"9", 326, 226, 40, 0},     {"C", 226, 193, 40, 1}, {"CE", 276, 193, 40, 2},
    {"/", 326, 193, 40, 0},     {"*", 376, 193, 40, 0}, {"-", 376, 226, 40, 0},
    {"+", 376, 259, 40, 0},     {"=", 376, 292, 40, 0}, {".", 276, 325, 40, 0},
    {"Close", 326, 325, 90, 2},
};

const Key& Button(const std::string& caption) {
    for (const Key& k : kKeypad) {
        if (caption == k.caption) return k;
    }
    ADD_FAILURE() << "no button " << caption;
    return kKeypad[0];
}

// A click in the middle of a button.
std::string Click(const std::string& caption) {
    const Key& k = Button(caption);
    return "click " + std::to_string(k.x + k.width / 2) + " " + std::to_string(k.y + 11) + "\n";
}

// TextWidth of font 1, from the shipped font file.
int Width(const std::string& s) {
    static std::vector<int> advance = [] {
        std::vector<int> a(128, 0);
        std::istringstream in(
            test::ReadFile(std::string(NELVO_SOURCE_DIR) + "/data/DATA/FONTS/HEADING.FNT"));
        std::string glyph, width;
        for (int c = 32; c <= 126; ++c) {
            std::getline(in, glyph);
            std::getline(in, width);
            a[c] = std::stoi(width);
        }
        return a;
    }();
    int sum = 0;
    for (unsigned char c : s) sum += c < 128 ? advance[c] : 0;
    return s.empty() ? 0 : sum - 2;
}

// Where a caption is centred: halves go to the even neighbour.
int Centred(int start, int room, int used) {
    return start + static_cast<int>(std::nearbyint((room - used) / 2.0));
}

using Text = test::LoggedText;

int ColourAt(const test::Image& shot, int x, int y) {
    for (int c = 0; c < 16; ++c) {
        if (shot.Pixel(x, y) == test::VgaRgb(c)) return c;
    }
    return -1;
}

// The number of pixels of a colour in a rectangle, both corners included.
int Count(const test::Image& shot, int x1, int y1, int x2, int y2, int colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) n += ColourAt(shot, x, y) == colour;
    }
    return n;
}

void ExpectButton(const test::Image& shot, const Key& k, bool pressed) {
    SCOPED_TRACE(std::string("button ") + k.caption);
    const int x2 = k.x + k.width, y2 = k.y + 22;
    EXPECT_EQ(ColourAt(shot, k.x, k.y), pressed ? 0 : 15);
    EXPECT_EQ(ColourAt(shot, k.x + 1, k.y + 1), pressed ? kShadow : kLight);
    EXPECT_EQ(ColourAt(shot, x2 - 1, y2 - 1), pressed ? kLight : kShadow);
    EXPECT_EQ(ColourAt(shot, x2, y2), pressed ? 15 : 0);
    EXPECT_EQ(ColourAt(shot, k.x + 3, k.y + 3), kButton);
    EXPECT_EQ(ColourAt(shot, x2 + 1, k.y + 5), kWindow);
}

// The display box at 225,160, 190 x 19, and what its text covers.
void ExpectDisplay(const test::Image& shot, const std::string& text) {
    SCOPED_TRACE("display showing \"" + text + "\"");
    EXPECT_EQ(ColourAt(shot, 225, 160), 0);
    EXPECT_EQ(ColourAt(shot, 226, 161), kShadow);
    EXPECT_EQ(ColourAt(shot, 414, 178), kLight);
    EXPECT_EQ(ColourAt(shot, 415, 179), 15);
    const int w = Width(text);
    EXPECT_EQ(
        Count(shot, 227, 162, 413, 177, kTextbox) + Count(shot, 227, 162, 413, 177, kTextboxText),
        187 * 16);
    EXPECT_EQ(Count(shot, kDisplayX + w + 1, 162, 413, 177, kTextboxText), 0);
    if (text.empty()) {
        EXPECT_EQ(Count(shot, 227, 162, 413, 177, kTextboxText), 0);
    } else {
        EXPECT_GT(Count(shot, kDisplayX, kDisplayY, kDisplayX + w, kDisplayY + 9, kTextboxText), 0);
    }
}

// What the display shows of a text: as much of its end as fits.
std::string Fitted(std::string text) {
    while (!text.empty() && Width(text) >= 180) text.erase(0, 1);
    return text;
}

// Every pixel the same in both.
testing::AssertionResult SamePicture(const test::Image& a, const test::Image& b) {
    if (a.width != b.width || a.height != b.height) {
        return testing::AssertionFailure() << "sizes differ";
    }
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.Pixel(x, y) == b.Pixel(x, y)) continue;
            if (++wrong <= 5) first << " (" << x << "," << y << ")";
        }
    }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels differ:" << first.str();
}

// One run of the probe through four openings of the calculator, closed by
// Esc, L, the Close button and l; the pointer is parked in the same place
// for every shot of the desktop.
TEST(CalculatorWindow, DrawsTakesKeysAndClicksAndPutsTheDesktopBack) {
    NEED_PROBE();
    test::Install install;
    install.CopyData();
    test::WriteFile(install.Dir() + "/DATA/THEMES/DEFAULT.THM", kTheme);
    test::MakeDirs(install.Dir() + "/DATA/TEMP");  // where the desktop is saved
    const std::string dir = install.drive.path();
    auto shot = [&](const std::string& name) { return "shot " + dir + "/" + name + ".png\n"; };
    const std::string park = "move 620 10\n";

    std::vector<std::string> expected;  // what the display is drawn with, in order
    auto typed = [&](const std::string& entry) {
        for (size_t n = 1; n <= entry.size(); ++n) {
            expected.push_back(Fitted(GroupDigits(entry.substr(0, n))));
        }
    };

    std::string script = "wait 1\n" + park + shot("desktop");
    // Keys; "," for the point, Enter for "=", C clears the entry, E all.
    script += "key o\n" + shot("open");
    script += "type 2+3*4\nkey Enter\n" + shot("result");
    expected.insert(expected.end(), {"2", "3", "5", "4", "20"});
    script += "key E\n" + shot("cleared");
    script += "type 1,5\nkey Backspace\ntype +2C3=\n";
    expected.insert(expected.end(), {"1", "1", "1.5", "1", "2", "3", "4"});
    script += "type 7+E2=\n";
    expected.insert(expected.end(), {"7", "2"});
    script += "key E\ntype 5/0\nkey Enter\ntype 2\n";
    expected.insert(expected.end(), {"5", "0", "Division by zero", "2"});
    script += "key E\ntype " + kNines15 + "+\n";
    typed(kNines15);
    expected.push_back("Overflow error");
    script += "type " + kDigits22 + "9\n" + shot("long");  // the 23rd digit changes nothing
    typed(kDigits22);
    script += "key E\ntype 9+\nkey Esc\n" + park + shot("closed1");
    expected.push_back("9");
    // Opened again, the calculator starts afresh: no 9 + is pending.
    script += "key o\ntype 1=\nkey L\n" + park + shot("closed2");
    expected.push_back("1");
    // Every button clicked.
    script += "key o\n";
    for (const char* caption : {"CE", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "/", "5",
                                "=",  "-", "8", "=", "*", ".", "5", "=", "+", "9", "C", "1", "="}) {
        script += Click(caption);
    }
    typed("1234567890");
    expected.insert(expected.end(), {"5", "246,913,578", "8", "246,913,570", "0", "0.5",
                                     "123,456,785", "9", "1", "123,456,786"});
    // A press on 7 taken off the button before the release enters nothing.
    script += "move 246 237\npress\n" + shot("held") + "move 246 120\n" + shot("off") +
              "release\n" + shot("released");
    script += Click("Close") + park + shot("closed3");
    script += "key o\ntype 4*4\nkey l\n" + park + shot("closed4") + "key Esc\n";
    expected.insert(expected.end(), {"4", "4"});

    test::WriteFile(dir + "/input.scr", script);
    test::RunResult r = test::Run({NELVO_CALC_PROBE_EXE},
                                  {{"NELVO110", "C:\\NELVO"},
                                   {"NELVO_DRIVE_C", dir},
                                   {"NELVO_SCRIPT", dir + "/input.scr"},
                                   {"NELVO_TEXTLOG", dir + "/text.log"},
                                   {"NELVO_SHOT", dir + "/end.png"}},
                                  install.Dir());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto image = [&](const std::string& name) {
        test::Image image;
        EXPECT_TRUE(test::ReadPng(dir + "/" + name + ".png", image)) << name;
        if (image.width != 640 || image.height != 480) {
            image.width = 640;
            image.height = 480;
            image.rgb.assign(640 * 480 * 3, 0);
        }
        return image;
    };

    // The display's texts, in order, in the text box's colour and font 1.
    const std::vector<Text> texts = test::ReadTextLog(dir + "/text.log");
    std::vector<std::string> shown;
    for (const Text& t : texts) {
        if (t.x != kDisplayX || t.y != kDisplayY) continue;
        EXPECT_EQ(t.colour, kTextboxText) << t.text;
        EXPECT_EQ(t.font, 1) << t.text;
        shown.push_back(t.text);
    }
    EXPECT_EQ(shown, expected);

    // The title and the nineteen captions, centred, in drawing order.
    size_t title = 0;
    while (title < texts.size() && texts[title].text != "Calculator") ++title;
    ASSERT_LT(title + 19, texts.size());
    EXPECT_EQ(texts[title].x, Centred(213, 214, Width("Calculator")));
    EXPECT_EQ(texts[title].y, 134);
    EXPECT_EQ(texts[title].colour, kTitlebarText);
    EXPECT_EQ(texts[title].font, 1);
    for (size_t i = 0; i < 19; ++i) {
        const Key& k = kKeypad[i];
        const Text& t = texts[title + 1 + i];
        SCOPED_TRACE(k.caption);
        EXPECT_EQ(t.text, k.caption);
        EXPECT_EQ(t.x, Centred(k.x, k.width, Width(k.caption)));
        EXPECT_EQ(t.y, k.y + 6);  // (22 - 9) / 2: 6.5 goes to 6
        EXPECT_EQ(t.colour, kWindowText);
        EXPECT_EQ(t.font, 1);
    }

    // Opened: the window, an empty display, every button raised, hot keys
    // underlined on the row 11 below the caption's top.
    const test::Image open = image("open");
    EXPECT_EQ(ColourAt(open, 212, 130), ColourAt(image("desktop"), 212, 130));
    EXPECT_EQ(ColourAt(open, 213, 125), kLight);
    EXPECT_EQ(ColourAt(open, 214, 126), 15);
    EXPECT_EQ(ColourAt(open, 427, 358), kShadow);
    EXPECT_EQ(ColourAt(open, 428, 127), 0);
    EXPECT_EQ(ColourAt(open, 214, 359), 0);
    EXPECT_EQ(ColourAt(open, 220, 132), kTitlebar);
    EXPECT_EQ(ColourAt(open, 217, 150), kWindow);
    ExpectDisplay(open, "");
    for (const Key& k : kKeypad) {
        ExpectButton(open, k, false);
        const int tx = Centred(k.x, k.width, Width(k.caption)), row = k.y + 6 + 11;
        if (k.hotKey == 0) {
            EXPECT_EQ(ColourAt(open, tx - 1, row), kButton) << k.caption;
            continue;
        }
        const std::string caption = k.caption;
        const int from = tx + Width(caption.substr(0, k.hotKey - 1)) - 1;
        const int to = tx + Width(caption.substr(0, k.hotKey));
        SCOPED_TRACE(caption);
        EXPECT_EQ(Count(open, from, row, to, row, kWindowText), to - from + 1);
        EXPECT_EQ(ColourAt(open, from - 1, row), kButton);
        EXPECT_EQ(ColourAt(open, to + 1, row), kButton);
    }

    // A result on the display; nothing else changed.
    const test::Image result = image("result");
    ExpectDisplay(result, "20");
    int outside = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool inBox = x >= 225 && x <= 415 && y >= 160 && y <= 179;
            outside += !inBox && result.Pixel(x, y) != open.Pixel(x, y);
        }
    }
    EXPECT_EQ(outside, 0);
    ExpectDisplay(image("cleared"), "");
    ExpectDisplay(image("long"), Fitted(GroupDigits(kDigits22)));

    // Held on 7: pressed; taken off: raised; released off: raised, nothing entered.
    ExpectButton(image("held"), Button("7"), true);
    ExpectButton(image("off"), Button("7"), false);
    const test::Image released = image("released");
    ExpectButton(released, Button("7"), false);
    ExpectDisplay(released, "123,456,786");

    // Every way out puts the desktop back exactly.
    const test::Image desktop = image("desktop");
    for (const char* name : {"closed1", "closed2", "closed3", "closed4", "end"}) {
        EXPECT_TRUE(SamePicture(image(name), desktop)) << name;
    }
}

}  // namespace
