// The text viewer and its loader. Most tests run the viewer in this process:
// the platform starts once per test (every test runs in a process of its own:
// main, at the end) on a scratch install, a script types and clicks, and what was drawn is
// read from the text log and from screenshots, whose rows are compared pixel
// for pixel with the same text drawn again after the run. Two tests go
// through whole programs: a desktop stand-in, and the shell itself, which
// opens the viewer from its "Text Viewer" link.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform.h"
#include "support.h"
#include "textview.h"

// Checks the viewer and its loader from outside, by input and by what reaches the screen, the text
// log and the line list. A test puts its files in place, hands Start the whole script of keys,
// clicks and screenshots, and then calls View or LoadTextFile, which use the script up in order,
// message boxes included. The expected side comes from small models here: Numbered and
// NumberedEntries build the list, Page cuts a screenful from it, and ExpectRows draws that again
// for comparison. The checks have an order: the desktop comparison and the log reading come before
// ExpectRows, because ExpectRows paints and writes text on the live screen.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The theme of these tests: every role a colour of its own.
constexpr int kDesktop = 3, kWindow = 7, kWindowText = 1, kButton = 6, kTextbox = 15,
              kTextboxText = 5, kTitlebar = 2, kTitlebarText = 11, kLight = 14, kShadow = 8;
// The numbers must stay equal to the constants above, since the pixel checks name colours by those
// constants. Start checks one of them, ClrTextbox, to see that this theme was the one loaded.
constexpr const char* kTheme =
    "$ClrDesktop,\"3\"\r\n$ClrWindow,\"7\"\r\n$ClrWindowText,\"1\"\r\n$ClrButton,\"6\"\r\n"
    "$ClrTextbox,\"15\"\r\n$ClrTextboxText,\"5\"\r\n$ClrTitlebar,\"2\"\r\n"
    "$ClrTitlebarText,\"11\"\r\n$Clr3DLight,\"14\"\r\n$Clr3DShadow,\"8\"\r\n";

// Rows run from 1 to 27, so the last page starts 26 entries before the marker. With 100 lines the
// marker has index 102 and the last page starts at 76.
constexpr int kRows = 27;
// The loader puts a blank entry and then this one after the last line of a file. Together with the
// blank entry 0, a file of n short lines makes n + 3 entries.
const std::string kEndMarker = "* end of file *";

// The four buttons: left edge and the point a click goes to.
constexpr int kOpenX = 11, kPageUpX = 113, kPageDownX = 215, kCloseX = 537, kButtonY = 35;
// Adds half of the button's width of 92 and half of its height of 22, so the click lands in the
// middle. ClickOn(kPageDownX) gives "click 261 46".
std::string ClickOn(int buttonX) {
    return "click " + std::to_string(buttonX + 46) + " " + std::to_string(kButtonY + 11) + "\n";
}

// One line of NELVO_TEXTLOG.
using Text = test::LoggedText;

// The whole text has to match, so a caption such as "Textviewer - C:\DOCS\100.TXT" does not count
// as "Textviewer".
int Count(const std::vector<Text>& texts, const std::string& text) {
    int n = 0;
    for (const Text& t : texts) n += t.text == text;
    return n;
}

// The texts drawn into the rows, in order; row k's text stands at y 56 + 15k.
std::vector<std::string> RowTexts(const std::vector<Text>& texts, int y = -1) {
    // The rows are told from captions, buttons and messages by their left edge 9 and font 3. A
    // negative y takes every row, and a y from RowY keeps the history of a single row, in the
    // order it was drawn. Blank entries leave no text in the log, so callers take them out of what
    // they expect.
    std::vector<std::string> rows;
    for (const Text& t : texts) {
        if (t.x == 9 && t.font == 3 && (y < 0 || t.y == y)) {
            rows.push_back(t.text);
        }
    }
    return rows;
}
int RowY(int row) {
    // Row 1 gives 71 and row 27 gives 461. This is two pixels below the top of the row's 15-pixel
    // band, the same offset ExpectRows uses when it draws.
    return 56 + 15 * row;
}

// Numbered lines "Line 00001" ..., and the list the loader makes of them.
// Each line runs across most of the row, so that any part of a row that is
// left out or drawn over shows.
std::string Numbered(int n) {
    // A line has 10 characters of label and 66 of filler, 76 in all, so it stays under the
    // loader's limit of 80 and makes a single entry. The label takes five digits, enough for the
    // 32,766 lines of the largest file here. The letters shift by one from line to line, so a row
    // that is off by one line differs along its whole width.
    char buf[16];
    std::snprintf(buf, sizeof buf, "Line %05d", n);
    std::string line = buf;
    for (int k = 0; k < 66; ++k) line += k % 11 == 0 ? ' ' : static_cast<char>('a' + (n + k) % 26);
    return line;
}
std::string NumberedFile(int lines) {
    std::string s;
    // A line takes 78 bytes with its CR LF, so 80 a line is enough to build even the largest file
    // without growing the string again.
    s.reserve(static_cast<size_t>(lines) * 80);
    for (int i = 1; i <= lines; ++i) s += Numbered(i) + "\r\n";
    return s;
}
std::vector<std::string> NumberedEntries(int lines) {
    std::vector<std::string> entries = {""};
    for (int i = 1; i <= lines; ++i) entries.push_back(Numbered(i));
    entries.push_back("");
    entries.push_back(kEndMarker);
    return entries;
}

// What the 27 rows show with `top` in row 1.
std::vector<std::string> Page(const std::vector<std::string>& entries, int top) {
    // Rows past the end of the list come out as empty strings, so a result has 27 rows even for a
    // short file. For 3 lines and top 1, rows 1 to 5 come from the list and rows 6 to 27 are
    // filled up.
    std::vector<std::string> rows;
    for (int i = top; i < top + kRows; ++i) {
        rows.push_back(i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)] : "");
    }
    return rows;
}

int ColourAt(const test::Image& shot, int x, int y) {
    // Turns the screenshot's RGB value back into a colour number, so tests can compare with the
    // theme constants. A pixel that is none of the sixteen colours gives -1, which matches no
    // constant and so fails the check.
    for (int c = 0; c < 16; ++c) {
        if (shot.Pixel(x, y) == test::VgaRgb(c)) return c;
    }
    return -1;
}

// Pixels of an area that differ between two pictures.
int Differences(const test::Image& a, const test::Image& b, int x1, int y1, int x2, int y2) {
    // Both corners belong to the area, so 0, 0, 639, 479 covers the whole screen. Both pictures
    // must be at least that large; Shot sees to it for the viewer's screenshots.
    int wrong = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) wrong += a.Pixel(x, y) != b.Pixel(x, y);
    }
    return wrong;
}

// Typing a name into the Open dialog over its default answer.
std::string OpenStep(const std::string& defaultAnswer, const std::string& name) {
    // One Backspace goes out for each character of defaultAnswer, so it must be exactly what the
    // dialog offers; if it were shorter, the rest would stay in front of the typed name. An empty
    // name types nothing and confirms an emptied answer. The waits give the dialog time to come up
    // before the keys for it.
    std::string s = "key o\nwait 0.5\nkey n\nwait 0.5\n";
    for (size_t i = 0; i < defaultAnswer.size(); ++i) s += "key Backspace\n";
    if (!name.empty()) s += "type " + name + "\n";
    return s + "key Enter\nkey Enter\n";
}

void ClearNelvoEnvironment() {
    // The names are collected first and removed afterwards, because unsetenv changes the very
    // array that environ walks through; removing during the walk could skip entries.
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("NELVO", 0) == 0) names.push_back(entry.substr(0, entry.find('=')));
    }
    for (const std::string& name : names) unsetenv(name.c_str());
}

// A scratch install with the shipped fonts and icons and the test theme; the
// files to show go into C:\DOCS.
class TextViewerTest : public testing::Test {
   protected:
    void SetUp() override {
        static bool started = false;
        ASSERT_FALSE(started) << "the machine starts once a process: run the tests through "
                                 "this program's main, which gives each a process of its own";
        started = true;
        test::LayOutData(drive_.path(), {"FONTS", "IMAGES"});
        const fs::path nelvo = fs::path(drive_.path()) / "NELVO" / "DATA";
        test::WriteFile((nelvo / "THEMES" / "DEFAULT.THM").string(), kTheme);
        fs::create_directories(drive_ / "DOCS");

        ClearNelvoEnvironment();
        setenv("NELVO_DRIVE_C", drive_.path().c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        setenv("NELVO_VIDEO", "headless", 1);
        setenv("NELVO_CLOCK", "2024-05-06 10:00:00", 1);
        setenv("NELVO_TEXTLOG", (drive_ / "text.log").c_str(), 1);
    }

    // Starts the platform with the script and paints the desktop stand-in (the
    // desktop colour and a bar of all sixteen colours), saved as "DESKTOP" as
    // the desktop does before it opens an accessory. The pointer stays hidden,
    // so the screenshots show the picture alone.
    void Start(const std::string& script) {
        const std::string file = drive_ / "input.scr";
        // The script is written and its path set before pc::Start. It must hold the input for
        // everything the test does later, including an Enter for each message box that a failing
        // load puts up.
        test::WriteFile(file, "wait 1\n" + script);
        setenv("NELVO_SCRIPT", file.c_str(), 1);
        char name[] = "text_viewer_test";
        char* argv[] = {name, nullptr};
        pc::Start(1, argv);
        // An ASSERT here leaves Start but not the test that called it. Tests therefore wrap the
        // call in ASSERT_NO_FATAL_FAILURE, so they do not run on with a platform that is half set
        // up.
        ASSERT_EQ(LoadFonts(), kTrue);
        LoadTheme();
        ASSERT_EQ(Theme.ClrTextbox, kTextbox);
        pc::GraphicsMode();
        pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
        // Sixteen bars, each 40 pixels wide, fill the width of 640: colour 0 covers x 0 to 39 and
        // colour 15 covers x 600 to 639. With every colour in the picture, a restore that loses or
        // swaps a colour shows up.
        for (int c = 0; c < 16; ++c) pc::FillBox(c * 40, 456, c * 40 + 39, 479, c);
        SaveScreen("DESKTOP");
        // This copy stays in the test's memory, apart from the one saved as "DESKTOP", and is what
        // ExpectDesktopBack compares the screen with.
        pc::GetBlock(0, 0, 639, 479, desktop_);
    }

    // Runs the viewer to its end, sees the desktop back and reads what was
    // drawn.
    void View(const std::string& name) {
        // TextViewer returns when the script closes the window or dismisses the message box, so a
        // script without that last key would not bring it back here. The desktop is compared at
        // once, before a test draws on the screen with ExpectRows.
        EXPECT_EQ(TextViewer(viewer_, name), 0);
        ExpectDesktopBack();
        ReadLog();
    }
    // Reads the log from its beginning and replaces texts_, so after several runs of the viewer
    // the counts cover all of them together.
    void ReadLog() { texts_ = test::ParseTextLog(test::ReadFile(drive_ / "text.log")); }

    std::string Dos(const std::string& name) const { return "C:\\DOCS\\" + name; }
    // Put names the file by its host path and Dos by its DOS path; the same short name given to
    // both means the same file, as NELVO_DRIVE_C maps C: to the scratch folder.
    void Put(const std::string& name, const std::string& content) const {
        test::WriteFile(drive_ / ("DOCS/" + name), content);
    }
    std::string ShotStep(const std::string& name) const { return "shot " + (drive_ / name) + "\n"; }
    test::Image Shot(const std::string& name) const {
        test::Image image;
        // A missing or misshapen screenshot is replaced by a black one of 640 by 480, so that the
        // pixel checks which follow stay inside the picture. A failed read is already reported at
        // this point, and the test goes on to its other checks.
        EXPECT_TRUE(test::ReadPng(drive_ / name, image)) << name;
        if (image.width != 640 || image.height != 480) {
            image.width = 640;
            image.height = 480;
            image.rgb.assign(640 * 480 * 3, 0);
        }
        return image;
    }

    // The screen is the desktop that was there before the viewer.
    void ExpectDesktopBack() const {
        pc::Block now;
        pc::GetBlock(0, 0, 639, 479, now);
        // The wrong pixels are counted and reported once; an EXPECT for each pixel could print up
        // to 307,200 failures.
        size_t wrong = 0;
        for (size_t i = 0; i < now.pixels.size(); ++i) wrong += now.pixels[i] != desktop_.pixels[i];
        EXPECT_EQ(wrong, 0u) << "pixels that are not the desktop's";
    }

    // The live screen as a screenshot would show it.
    static test::Image Screen() {
        test::Image image;
        image.width = 640;
        image.height = 480;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // The colour value holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to
                // 7. The bytes are appended in that order, row after row, which is the layout of
                // test::Image.
                const unsigned rgb = test::VgaRgb(pc::Point(x, y));
                image.rgb.push_back(static_cast<unsigned char>(rgb >> 16));
                image.rgb.push_back(static_cast<unsigned char>(rgb >> 8));
                image.rgb.push_back(static_cast<unsigned char>(rgb));
            }
        }
        return image;
    }

    // Rows 1, 2, ... of the shot show the texts as the viewer draws them:
    // drawn again on the live screen and compared pixel for pixel. Run after
    // the viewer, and after the text log has been read.
    void ExpectRows(const test::Image& shot, const std::vector<std::string>& rows,
                    const std::string& what) const {
        ASSERT_LE(rows.size(), static_cast<size_t>(kRows));
        for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
            // Row 1 covers y 69 to 83 and row 27 covers y 459 to 473. The band is filled with the
            // text area's colour before the text is drawn, so remains of an earlier row in the
            // screenshot count as wrong pixels, not just missing letters.
            const int top = 54 + 15 * row;
            pc::FillBox(7, top, 633, top + 14, kTextbox);
            DrawText(rows[static_cast<size_t>(row - 1)], 9, static_cast<int16_t>(top + 2),
                     kTextboxText, 3);
            int wrong = 0;
            for (int y = top; y <= top + 14; ++y) {
                for (int x = 7; x <= 633; ++x) {
                    wrong += shot.Pixel(x, y) != test::VgaRgb(pc::Point(x, y));
                }
            }
            EXPECT_EQ(wrong, 0) << what << ": row " << row << " does not show \""
                                << rows[static_cast<size_t>(row - 1)] << "\"";
        }
    }

    test::TempDir drive_;
    pc::Block desktop_;
    std::vector<Text> texts_;
    // One state serves all runs within a test. Its TextLines is empty until something is loaded
    // and holds two blank entries once the viewer has closed or a load has failed with no text
    // shown; the tests tell the two apart.
    TextViewerState viewer_;
};

// ---------------------------------------------------------------------------
// Loading

TEST_F(TextViewerTest, CutsLinesLongerThan80CharactersAfterThe78th) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    struct Case {
        size_t length;
        std::vector<size_t> pieces;
    };
    // The rule is to cut off 78 characters as long as more than 80 remain. A line of 158 leaves
    // exactly 80 after one cut and stops there; a line of 159 leaves 81, is cut once more and ends
    // with a piece of 3. The lengths sit on both sides of these limits.
    const Case cases[] = {
        {0, {0}},
        {1, {1}},
        {79, {79}},
        {80, {80}},
        {81, {78, 3}},
        {156, {78, 78}},
        {158, {78, 80}},
        {159, {78, 78, 3}},
        {200, {78, 78, 44}},
        {237, {78, 78, 78, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("a line of " + std::to_string(c.length));
        std::string line;
        // The characters run from '!' to 'z' and repeat after 90, which is not the piece length,
        // so a piece taken from the wrong place has different content. There are no blanks, tabs
        // or line ends among them to affect the result.
        for (size_t i = 0; i < c.length; ++i) line += static_cast<char>('!' + i % 90);
        Put("LINE.TXT", line + "\r\n");
        ASSERT_EQ(LoadTextFile(viewer_, Dos("LINE.TXT")), kTrue);
        std::vector<std::string> expected = {""};
        size_t at = 0;
        for (size_t piece : c.pieces) {
            expected.push_back(line.substr(at, piece));
            at += piece;
        }
        expected.push_back("");
        expected.push_back(kEndMarker);
        EXPECT_EQ(viewer_.TextLines, expected);
    }
}

// A CR LF pair counts as one line end, and a lone CR or LF as one each. A line end after the last
// line adds no entry: "one\r\ntwo\r\nthree\r\n" has three lines, not four. A file of a single CR
// LF still has one line, an empty one, and so gives four entries with the added ones.
TEST_F(TextViewerTest, KeepsTabsAndEndsLinesAtCrLfLoneCrAndLoneLf) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> entries;
    } cases[] = {
        {"three short lines give five entries",
         "one\r\ntwo\r\nthree\r\n",
         {"", "one", "two", "three", "", kEndMarker}},
        {"no line end after the last line", "one\r\ntwo", {"", "one", "two", "", kEndMarker}},
        {"lone CR and lone LF", "a\rb\nc\r\n\r\nd", {"", "a", "b", "c", "", "d", "", kEndMarker}},
        {"tabs stay", "\tx\ty\t\r\n", {"", "\tx\ty\t", "", kEndMarker}},
        {"one line end alone", "\r\n", {"", "", "", kEndMarker}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("SHORT.TXT", c.content);
        ASSERT_EQ(LoadTextFile(viewer_, Dos("SHORT.TXT")), kTrue);
        EXPECT_EQ(viewer_.TextLines, c.entries);
    }
    // The panel stands while the file is read and is left for the viewer to
    // draw over.
    ReadLog();
    // One panel for each of the five cases. The three pixels after this are its top left corner,
    // its bottom right corner and a point on its face.
    EXPECT_EQ(Count(texts_, "Loading file..."), 5);
    EXPECT_EQ(pc::Point(265, 223), 15);
    EXPECT_EQ(pc::Point(375, 257), 0);
    EXPECT_EQ(pc::Point(300, 226), kButton);
}

// A real file is loaded first, so the test can see that a name which is not found leaves the list
// untouched. The five names fail in different ways: no such file, a file of no bytes, a wildcard,
// a drive that is not mapped, and a folder.
TEST_F(TextViewerTest, MissingEmptyWildcardAndUnmappedNamesAreNotFound) {
    std::string script;
    // Each failed load puts up a message box that waits for a key, so there is one Enter for each
    // of the five names. The successful load of SHOWN.TXT needs none.
    for (int i = 0; i < 5; ++i) script += "key Enter\n";
    ASSERT_NO_FATAL_FAILURE(Start(script));
    Put("SHOWN.TXT", "shown\r\n");
    Put("EMPTY.TXT", "");
    ASSERT_EQ(LoadTextFile(viewer_, Dos("SHOWN.TXT")), kTrue);
    const std::vector<std::string> shown = viewer_.TextLines;
    for (const std::string& name : {Dos("NOPE.TXT"), Dos("EMPTY.TXT"), Dos("*.TXT"),
                                    std::string("Q:\\README.TXT"), std::string("C:\\DOCS")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadTextFile(viewer_, name), kFalse);
        EXPECT_EQ(viewer_.TextLines, shown);
    }
    EXPECT_FALSE(test::Exists(drive_ / "DOCS/EMPTY.TXT")) << "an empty file is deleted";
    ReadLog();
    EXPECT_EQ(Count(texts_, "File not found"), 5);
    EXPECT_EQ(Count(texts_, "Textviewer could not find the file you are trying to load."), 5);
    EXPECT_EQ(Count(texts_, "Loading file..."), 1) << "no panel without a file";
    EXPECT_EQ(Count(texts_, "Could not load file"), 0);
}

TEST_F(TextViewerTest, BinaryFileLoadsUnchangedAndShowsBlanksForControlCodes) {
    // Every byte value: the line ends split it, all else is kept as it is.
    std::string content = "NUL\0here"s + "\r\n";
    // In ascending order LF is followed by 11 and CR by 14, so both stand alone and each ends a
    // line. The bytes from 14 on, with the 12 characters added below, make a line of 254, which
    // the loader cuts into 78, 78, 78 and 20.
    for (int b = 0; b < 256; ++b) content += static_cast<char>(b);
    content += "\x1b[0m\x7f\x80\xff~ end";
    std::vector<std::string> entries = {""};
    std::string line;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // A CR directly before an LF takes the LF with it, so the pair makes one entry; otherwise
        // the LF would add an empty one.
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        entries.push_back(line);
        line.clear();
    }
    entries.push_back(line);
    entries.push_back("");
    entries.push_back(kEndMarker);
    // The loader cuts the long middle line as any other.
    std::vector<std::string> cut;
    for (const std::string& e : entries) {
        size_t at = 0;
        // The subtraction cannot run below zero, because at grows by 78 only when more than 80
        // characters remain. A line of exactly 80 stays whole.
        while (e.size() - at > 80) {
            cut.push_back(e.substr(at, 78));
            at += 78;
        }
        cut.push_back(e.substr(at));
    }
    Put("BINARY.DAT", content);
    ASSERT_NO_FATAL_FAILURE(Start(ShotStep("binary.png") + "key Esc\n"));
    ASSERT_EQ(LoadTextFile(viewer_, Dos("BINARY.DAT")), kTrue);
    EXPECT_EQ(viewer_.TextLines, cut);

    View(Dos("BINARY.DAT"));
    std::vector<std::string> shown = Page(cut, 1);
    for (std::string& row : shown) {
        for (char& c : row) {
            // Where char is signed, bytes from 128 up are negative and fall under the first test;
            // where it is unsigned, the second test catches them. Either way they become blanks,
            // as do the control codes and 127.
            if (c < 32 || c > 126) c = ' ';
        }
    }
    ExpectRows(Shot("binary.png"), shown, "a binary file");
}

// The list holds 32,768 entries: the blank first one, 32,765 pieces and the two at the end. The
// file that is too long is loaded first, while no text is shown, so the failure must leave the
// empty list. The script's single Enter dismisses its message.
TEST_F(TextViewerTest, LongLinesLoadInPiecesAndOneTooLongDoesNotFit) {
    ASSERT_NO_FATAL_FAILURE(Start("key Enter\n"));
    // One line fills the list with 32,764 pieces of 78 and a last one of 80;
    // one more character needs a piece more than there is room for.
    Put("HUGE.TXT", std::string(32764 * 78 + 81, 'x'));
    EXPECT_EQ(LoadTextFile(viewer_, Dos("HUGE.TXT")), kFalse);
    EXPECT_EQ(viewer_.TextLines, std::vector<std::string>(2))
        << "nothing was shown: the empty list";
    Put("FULL.TXT", std::string(32764 * 78 + 80, 'x'));
    ASSERT_EQ(LoadTextFile(viewer_, Dos("FULL.TXT")), kTrue);
    ASSERT_EQ(viewer_.TextLines.size(), 32768u);
    EXPECT_EQ(viewer_.TextLines[32764], std::string(78, 'x'));
    EXPECT_EQ(viewer_.TextLines[32765], std::string(80, 'x'));
    EXPECT_EQ(viewer_.TextLines[32767], kEndMarker);

    std::string line;
    for (int i = 0; i < 100000; ++i) line += static_cast<char>('a' + i % 26);
    Put("LONG.TXT", "short\r\n" + line + "\r\nlast");
    ASSERT_EQ(LoadTextFile(viewer_, Dos("LONG.TXT")), kTrue);
    // The long line gives 1,282 pieces of 78, which is 99,996 characters, and a last piece of 4.
    // Before it stand the blank entry and "short", after it "last", the blank entry and the
    // marker.
    ASSERT_EQ(viewer_.TextLines.size(), 1u + 1 + 1283 + 1 + 2);
    EXPECT_EQ(viewer_.TextLines[1], "short");
    std::string joined;
    for (size_t i = 2; i < 2 + 1283; ++i) {
        EXPECT_EQ(viewer_.TextLines[i].size(), i < 2 + 1282 ? 78u : 4u) << "entry " << i;
        joined += viewer_.TextLines[i];
    }
    EXPECT_EQ(joined, line);
    EXPECT_EQ(viewer_.TextLines[1285], "last");

    ReadLog();
    EXPECT_EQ(Count(texts_, "Could not load file"), 1);
    EXPECT_EQ(Count(texts_, "Your computer does not have enough free memory"), 1);
    EXPECT_EQ(Count(texts_, "to load this file."), 1);
}

// The script serves three steps in turn: End, a screenshot and Esc for the viewer, then one Enter
// for each of the two failed loads. The successful second load of MAX.TXT asks for no key.
TEST_F(TextViewerTest, HoldsAtMost32765LinesAndKeepsTheTextShownWhenMoreComeIn) {
    Put("MAX.TXT", NumberedFile(32765));
    Put("TOOMANY.TXT", NumberedFile(32766));
    ASSERT_NO_FATAL_FAILURE(Start("wait 0.5\nkey End\n" + ShotStep("end.png") +
                                  "key Esc\nwait 0.5\nkey Enter\nwait 0.5\nkey Enter\n"));
    // The largest text: the last page ends with the marker at index 32767.
    View(Dos("MAX.TXT"));
    const std::vector<std::string> entries = NumberedEntries(32765);
    ASSERT_EQ(entries.size(), 32768u);
    // The marker has index 32767, so the last page starts 26 entries earlier, at 32741.
    ExpectRows(Shot("end.png"), Page(entries, 32741), "End on 32,765 lines");
    EXPECT_EQ(viewer_.TextLines, std::vector<std::string>(2)) << "closing empties the list";

    // One line more does not fit: without a text shown the list is emptied.
    EXPECT_EQ(LoadTextFile(viewer_, Dos("TOOMANY.TXT")), kFalse);
    EXPECT_EQ(viewer_.TextLines, std::vector<std::string>(2));
    // This is the area of the "Loading file..." panel. After a failed read it must have the colour
    // of the text area again. ASSERT stops at the first wrong pixel and names its place.
    for (int y = 223; y <= 257; ++y) {
        for (int x = 265; x <= 375; ++x) ASSERT_EQ(pc::Point(x, y), kTextbox) << x << "," << y;
    }
    // With a text shown, the failed read leaves it as it was.
    ASSERT_EQ(LoadTextFile(viewer_, Dos("MAX.TXT")), kTrue);
    EXPECT_EQ(LoadTextFile(viewer_, Dos("TOOMANY.TXT")), kFalse);
    EXPECT_EQ(viewer_.TextLines, entries);

    ReadLog();
    EXPECT_EQ(Count(texts_, "Could not load file"), 2);
    EXPECT_EQ(Count(texts_, "Your computer does not have enough free memory"), 2);
    EXPECT_EQ(Count(texts_, "to load this file."), 2);
    EXPECT_EQ(Count(texts_, "An unknown error occurred while trying"), 0);
}

// The screen is first filled with colour 4, which the theme does not use, so any pixel drawn by
// DrawTextPage stands out. From entry 3 there are three entries left, which fill rows 1 to 3, y 69
// to 113; the rows below must keep colour 4. The picture is taken before ExpectRows draws on the
// same screen.
TEST_F(TextViewerTest, DrawTextPageFillsTheRowsOfTheEntriesThereAreAndLeavesTheRest) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    Put("3.TXT", "one\r\ntwo\r\nthree\r\n");  // entries 0 to 5
    ASSERT_EQ(LoadTextFile(viewer_, Dos("3.TXT")), kTrue);
    pc::FillBox(0, 0, 639, 479, 4);
    DrawTextPage(viewer_, 3);
    const test::Image screen = Screen();
    int touched = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool inRows = x >= 7 && x <= 633 && y >= 69 && y <= 113;
            touched += !inRows && ColourAt(screen, x, y) != 4;
        }
    }
    EXPECT_EQ(touched, 0) << "pixels changed outside rows 1 to 3";
    ExpectRows(screen, {"three", "", kEndMarker}, "from entry 3");
}

// The number of open descriptors of this process on the host file.
int OpenDescriptors(const std::string& path) {
    // Looks through the links under /proc/self/fd and compares their targets with the path, which
    // must be spelled the way the kernel reports it. readlink adds no terminating zero, so the
    // target is built from the returned length.
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return 0;
    while (dirent* e = readdir(dir)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t got = readlink(link.c_str(), target, sizeof target - 1);
        if (got > 0 && std::string(target, static_cast<size_t>(got)) == path) ++n;
    }
    closedir(dir);
    return n;
}

TEST_F(TextViewerTest, FileThatVanishesAfterTheCheckIsAnUnknownError) {
    // The text log is a pipe filled to the brim, so the loader stops in the
    // first text it draws, the panel's caption: after the existence check and
    // before the file is opened. The file goes, then the pipe is drained.
    const std::string pipe = drive_ / "log.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opened for reading and writing, the pipe has both ends from the start, so opening it again
    // for the log does not wait for a partner. Non-blocking mode belongs to this descriptor alone:
    // the filling loop can stop at a full pipe, while a writer with an ordinary descriptor of its
    // own waits there.
    const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    while (write(fd, "\n", 1) == 1) {
    }
    // Replaces the log path from SetUp, and must do so before Start brings up the platform.
    setenv("NELVO_TEXTLOG", pipe.c_str(), 1);
    Put("GOING.TXT", "here now\r\n");

    // The flag is the signal between the two threads. The string log needs no lock, because the
    // reader thread alone writes it and the test looks at it after join.
    std::atomic<bool> done{false};
    std::string log;
    std::thread reader([&] {
        while (!done && OpenDescriptors(pipe) < 2) std::this_thread::yield();
        // The descriptor opened above counts as one, so a second one means that the log has been
        // opened. The file is removed before the first byte is read from the pipe; draining first
        // would let the loader go on and perhaps open the file in time.
        fs::remove(drive_ / "DOCS/GOING.TXT");
        // The loop ends when 20 milliseconds pass without data and done is set. Checking done only
        // after an empty poll makes sure that text still in the pipe is collected after the loader
        // has returned.
        for (;;) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[4096];
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) log.append(buf, static_cast<size_t>(n));
            } else if (done) {
                break;
            }
        }
    });
    // The reader thread is running here, so nothing may leave the test before the join below:
    // destroying a thread that can still be joined ends the process. The one Enter is for the
    // error message.
    Start("key Enter\n");
    const Flag loaded = LoadTextFile(viewer_, Dos("GOING.TXT"));
    done = true;
    reader.join();
    close(fd);

    EXPECT_EQ(loaded, kFalse);
    EXPECT_EQ(viewer_.TextLines, std::vector<std::string>(2));
    const std::vector<Text> texts = test::ParseTextLog(log);
    EXPECT_EQ(Count(texts, "Loading file..."), 1);
    EXPECT_EQ(Count(texts, "Could not load file"), 1);
    EXPECT_EQ(Count(texts, "An unknown error occurred while trying"), 1);
    EXPECT_EQ(Count(texts, "to load the file."), 1);
    EXPECT_EQ(Count(texts, "File not found"), 0);
    EXPECT_EQ(pc::Point(300, 240), kTextbox) << "the panel is wiped";
}

// ---------------------------------------------------------------------------
// The window

TEST_F(TextViewerTest, WithoutAFileShowsAnEmptyWindowAndNavigationDoesNothing) {
    // All keys and clicks go between two screenshots, and the two must be equal pixel for pixel.
    // With no file there is nothing to move to, so neither the rows nor the buttons may change.
    std::string keys;
    for (const char* key : {"Up", "Down", "PgUp", "PgDn", "u", "d", "Home", "End"}) {
        keys += "key " + std::string(key) + "\n";
    }
    ASSERT_NO_FATAL_FAILURE(Start(ShotStep("start.png") + keys + ClickOn(kPageDownX) +
                                  ClickOn(kPageUpX) + ShotStep("after.png") + "key Esc\n"));
    View("");
    EXPECT_EQ(viewer_.TextLines, std::vector<std::string>(2));

    // The caption, centred in the title bar, and the four buttons' captions.
    ASSERT_FALSE(texts_.empty());
    EXPECT_EQ(texts_[0].text, "Textviewer");
    EXPECT_EQ(texts_[0].y, 12);
    EXPECT_EQ(texts_[0].colour, kTitlebarText);
    // Dividing by 2.0 keeps the half pixel of an odd difference for RoundHalfEven to settle;
    // whole-number division would drop it and could give a caption one pixel to the left.
    EXPECT_EQ(texts_[0].x, 0 + RoundHalfEven((639 - TextWidth("Textviewer", 1)) / 2.0));
    const struct {
        const char* caption;
        int x;
    } buttons[] = {{"Open file...", kOpenX},
                   {"Page up", kPageUpX},
                   {"Page down", kPageDownX},
                   {"Close", kCloseX}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.caption);
        bool found = false;
        for (const Text& t : texts_) {
            // The first text with this caption is the one checked; later ones are passed over. If
            // there is none at all, the check of found after the loop fails, so a missing caption
            // is not overlooked.
            if (t.text != b.caption || found) continue;
            found = true;
            EXPECT_EQ(t.x, b.x + RoundHalfEven((92 - TextWidth(b.caption, 1)) / 2.0));
            EXPECT_EQ(t.y, kButtonY + 6);
            EXPECT_EQ(t.font, 1);
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(RowTexts(texts_).empty());

    test::Image start = Shot("start.png");
    EXPECT_EQ(ColourAt(start, 0, 3), kLight);
    EXPECT_EQ(ColourAt(start, 639, 479), kShadow);
    EXPECT_EQ(ColourAt(start, 5, 2), kDesktop) << "the desktop's top rows stay";
    EXPECT_EQ(ColourAt(start, 10, 10), kTitlebar);
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(ColourAt(start, b.x, kButtonY), 15);
        EXPECT_EQ(ColourAt(start, b.x + 92, kButtonY + 22), 0);
        EXPECT_EQ(ColourAt(start, b.x + 3, kButtonY + 3), kButton);
    }
    // The hot keys: O, u, d and C underlined on the row 11 below the caption.
    for (const auto& [caption, x, hotKey] :
         {std::tuple{"Page up", kPageUpX, 6}, std::tuple{"Page down", kPageDownX, 6},
          std::tuple{"Open file...", kOpenX, 1}, std::tuple{"Close", kCloseX, 1}}) {
        const std::string cap = caption;
        const int tx = x + RoundHalfEven((92 - TextWidth(cap, 1)) / 2.0);
        // hotKey counts characters from 1: in "Page up" the 6th is the u. The width of the text
        // before it gives the left end, less one pixel, and the width including it gives the right
        // end, so the line reaches one pixel beyond the letter on the left.
        const int from = tx + TextWidth(cap.substr(0, hotKey - 1), 1) - 1;
        const int to = tx + TextWidth(cap.substr(0, hotKey), 1);
        for (int ux = from; ux <= to; ++ux) {
            EXPECT_EQ(ColourAt(start, ux, kButtonY + 6 + 11), kWindowText) << cap << " " << ux;
        }
    }
    // The text area: sunken and empty.
    EXPECT_EQ(ColourAt(start, 5, 67), 0);
    EXPECT_EQ(ColourAt(start, 635, 475), 15);
    int notEmpty = 0;
    // The area is exactly 27 rows of 15 pixels, 405 in all, from y 69 to 473.
    for (int y = 69; y <= 473; ++y) {
        for (int x = 7; x <= 633; ++x) notEmpty += ColourAt(start, x, y) != kTextbox;
    }
    EXPECT_EQ(notEmpty, 0);
    EXPECT_EQ(Differences(start, Shot("after.png"), 0, 0, 639, 479), 0);
}

// With 25 lines the marker has index 27 and stands in the last row of the first page, so there is
// nowhere to scroll. This is the largest file without page buttons; the next test adds one line
// and gets them.
TEST_F(TextViewerTest, TwentyFiveLinesFitOnOnePageWithoutPageButtons) {
    Put("25.TXT", NumberedFile(25));
    std::string keys;
    for (const char* key : {"Down", "PgDn", "d", "End", "Up", "PgUp", "u", "Home"}) {
        keys += "key " + std::string(key) + "\n";
    }
    // A click where a page button would be does not bring it up.
    ASSERT_NO_FATAL_FAILURE(Start(ShotStep("start.png") + keys + ClickOn(kPageDownX) +
                                  ClickOn(kPageUpX) + ShotStep("after.png") + "key Esc\n"));
    View(Dos("25.TXT"));
    const std::vector<std::string> entries = NumberedEntries(25);
    ASSERT_EQ(entries.size(), 28u) << "27 entries";
    EXPECT_EQ(Count(texts_, "Page up"), 0);
    EXPECT_EQ(Count(texts_, "Page down"), 0);
    std::vector<std::string> drawn = Page(entries, 1);
    drawn.erase(drawn.begin() + 25);  // the empty row draws no text
    EXPECT_EQ(RowTexts(texts_), drawn) << "the first page, and nothing after it";

    const test::Image start = Shot("start.png");
    EXPECT_EQ(Differences(start, Shot("after.png"), 0, 0, 639, 479), 0);
    // The whole area of both buttons must have the window's colour, edges included, so a button
    // drawn even in part would fail.
    for (int x : {kPageUpX, kPageDownX}) {
        for (int y = kButtonY; y <= kButtonY + 22; ++y) {
            for (int bx = x; bx <= x + 92; ++bx) ASSERT_EQ(ColourAt(start, bx, y), kWindow);
        }
    }
    ExpectRows(start, Page(entries, 1), "25 lines");
}

// With 26 lines the marker has index 28, one row below the first page, so the top can be 1 or 2
// and nothing else. The second Down, End and Page down must therefore leave the picture as the
// first Down made it.
TEST_F(TextViewerTest, TwentySixLinesScrollOnceToShowTheEndMarker) {
    Put("26.TXT", NumberedFile(26));
    ASSERT_NO_FATAL_FAILURE(Start(ShotStep("start.png") + "key Down\n" + ShotStep("down.png") +
                                  "key Down\nkey End\nkey PgDn\n" + ShotStep("still.png") +
                                  "key Up\n" + ShotStep("up.png") + "key Esc\n"));
    View(Dos("26.TXT"));
    const std::vector<std::string> entries = NumberedEntries(26);
    EXPECT_EQ(Count(texts_, "Page up"), 1);
    EXPECT_EQ(Count(texts_, "Page down"), 1);
    // The first page, then one row for Down (the marker) and one for Up.
    std::vector<std::string> drawn = RowTexts(texts_);
    ASSERT_EQ(drawn.size(), 26u + 2);
    EXPECT_EQ(drawn[26], kEndMarker);
    EXPECT_EQ(RowTexts(texts_, RowY(27)).back(), kEndMarker);
    EXPECT_EQ(drawn[27], Numbered(1));

    const test::Image start = Shot("start.png"), down = Shot("down.png");
    EXPECT_EQ(Differences(down, Shot("still.png"), 0, 0, 639, 479), 0) << "Down stops at 2";
    EXPECT_EQ(Differences(start, Shot("up.png"), 0, 0, 639, 479), 0);
    ExpectRows(start, Page(entries, 1), "start");
    ExpectRows(down, Page(entries, 2), "after Down");
}

TEST_F(TextViewerTest, PageMovesStopAtTheFirstLineAndAtTheEndMarker) {
    Put("100.TXT", NumberedFile(100));  // 102 entries: the last page starts at 76
    struct Step {
        std::string input;
        int top;      // the first row after it
        bool redraw;  // the page is drawn anew
    };
    // A page move is 27 entries, held between 1 and 76. Down the file this goes 1, 28, 55 and then
    // 76 instead of 82; up it goes 76, 49, 22 and then 1 instead of -5. Where the top does not
    // change, redraw is false and no text may be drawn. Capital D and U work like the small
    // letters.
    const Step steps[] = {
        {"key PgDn\n", 28, true},  {"key d\n", 55, true},    {ClickOn(kPageDownX), 76, true},
        {"key PgDn\n", 76, false}, {"key Home\n", 1, true},  {"key D\n", 28, true},
        {"key Home\n", 1, true},   {"key Home\n", 1, false}, {"key End\n", 76, true},
        {"key End\n", 76, false},  {"key PgUp\n", 49, true}, {"key u\n", 22, true},
        {"key U\n", 1, true},      {"key d\n", 28, true},    {ClickOn(kPageUpX), 1, true},
        {"key PgUp\n", 1, false},  {"key End\n", 76, true},
    };
    std::string script;
    std::vector<std::string> firstRows = {Numbered(1)};
    for (size_t i = 0; i < std::size(steps); ++i) {
        script += steps[i].input + ShotStep("step" + std::to_string(i) + ".png");
        // Row 1 is logged once for every page that is drawn, so this list, which begins with the
        // opening page, shows both where the moves went and that useless ones drew nothing.
        if (steps[i].redraw) firstRows.push_back(Numbered(steps[i].top));
    }
    ASSERT_NO_FATAL_FAILURE(Start(script + "key Esc\n"));
    View(Dos("100.TXT"));
    EXPECT_EQ(RowTexts(texts_, RowY(1)), firstRows);
    // Every page is drawn whole; the last one ends with the marker.
    const std::vector<std::string> markers = RowTexts(texts_, RowY(27));
    // Three steps arrive anew at top 76: the click on Page down and two of the End keys. The steps
    // that were already there add no marker.
    EXPECT_EQ(std::count(markers.begin(), markers.end(), kEndMarker), 3);
    for (size_t i = 0; i < std::size(steps); ++i) {
        ExpectRows(Shot("step" + std::to_string(i) + ".png"),
                   Page(NumberedEntries(100), steps[i].top), "step " + std::to_string(i));
    }
}

TEST_F(TextViewerTest, UpAndDownMoveTheRowsByOneLine) {
    Put("100.TXT", NumberedFile(100));
    ASSERT_NO_FATAL_FAILURE(Start("key Down\nkey Down\nkey Down\n" + ShotStep("down3.png") +
                                  "key Up\n" + ShotStep("up1.png") + "key Up\nkey Up\nkey Up\n" +
                                  ShotStep("top.png") + "key End\nkey Down\nkey Up\n" +
                                  ShotStep("end.png") + "key Esc\n"));
    View(Dos("100.TXT"));
    const std::vector<std::string> entries = NumberedEntries(100);
    // Only the row that comes in is drawn: at the bottom for Down, at the top
    // for Up; nothing once the first line or the marker is reached.
    std::vector<std::string> expected = Page(entries, 1);
    for (int line : {28, 29, 30, 3, 2, 1}) expected.push_back(Numbered(line));
    std::vector<std::string> end = Page(entries, 76);
    end.erase(end.begin() + 25);  // the empty entry
    expected.insert(expected.end(), end.begin(), end.end());
    expected.push_back(Numbered(75));
    EXPECT_EQ(RowTexts(texts_), expected);

    ExpectRows(Shot("down3.png"), Page(entries, 4), "three times Down");
    ExpectRows(Shot("up1.png"), Page(entries, 3), "then Up");
    ExpectRows(Shot("top.png"), Page(entries, 1), "Up to the top");
    ExpectRows(Shot("end.png"), Page(entries, 75), "End, Down, Up");
}

// The blanks around the first name must be gone from the caption, while its letters keep their
// case. The second caption would have 47 characters, 13 of them before the name, so the first 27
// characters of the name remain. The second View reads the whole log again, which is why both
// captions are found after it.
TEST_F(TextViewerTest, CaptionKeepsTheCaseOfTheNameGivenAndIsCutAfter40Characters) {
    fs::create_directories(drive_ / "DOCS/LONGNAME/SUBDIR01");
    Put("Mixed.Txt", "x\r\n");
    Put("LONGNAME/SUBDIR01/DEEP.TXT", "x\r\n");
    const std::string longName = "c:\\docs\\LongName\\Subdir01\\deep.txt";
    ASSERT_NO_FATAL_FAILURE(Start("key Esc\nwait 0.5\nkey Esc\n"));
    View("  c:\\docs\\Mixed.Txt ");
    View(longName);
    ASSERT_GE(("Textviewer - " + longName).size(), 41u);
    std::vector<std::string> captions;
    for (const Text& t : texts_) {
        if (t.y == 12 && t.font == 1) captions.push_back(t.text);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Textviewer - c:\\docs\\Mixed.Txt",
                                                  ("Textviewer - " + longName).substr(0, 40)}));
}

TEST_F(TextViewerTest, OpenTakesTheTypedNameInCapitalsAndReadsOnlyANewName) {
    // 40 lines put the marker at index 42, so the last page starts at 16; that is where Page down
    // stops instead of at 28. The text stays there through the three dialogs that read nothing.
    // The 3 lines of the other file fit on one page, so opening it takes the page buttons away.
    Put("FIRST.TXT", NumberedFile(40));
    Put("SECOND.TXT", NumberedFile(3));
    ASSERT_NO_FATAL_FAILURE(
        Start("key PgDn\n" + OpenStep("", "c:\\docs\\first.txt") + ShotStep("first.png") +
              "key PgDn\n"
              // The same name, Cancel, an emptied answer: nothing is read.
              "key o\nwait 0.5\nkey Enter\n"
              "key o\nwait 0.5\nkey Esc\n" +
              OpenStep("C:\\DOCS\\FIRST.TXT", "") + ShotStep("kept.png") +
              OpenStep("C:\\DOCS\\FIRST.TXT", "C:\\docs\\Second.txt") + ShotStep("second.png") +
              ClickOn(kPageUpX) + ClickOn(kPageDownX) + ShotStep("clicked.png") + "key Esc\n"));
    View("");
    // Two panels stand for two reads, although the dialog was opened five times: twice for a new
    // name, and once each for the same name, Cancel and an emptied answer.
    EXPECT_EQ(Count(texts_, "Loading file..."), 2);
    EXPECT_EQ(Count(texts_, "Textviewer - C:\\DOCS\\FIRST.TXT"), 1);
    EXPECT_EQ(Count(texts_, "Textviewer - C:\\DOCS\\SECOND.TXT"), 1);
    EXPECT_EQ(Count(texts_, "Open text file"), 5);
    EXPECT_EQ(Count(texts_, "Type the path and filename of the file below,"), 5);
    EXPECT_EQ(Count(texts_, "and click OK to open the file."), 5);
    ExpectRows(Shot("first.png"), Page(NumberedEntries(40), 1), "the first file");
    ExpectRows(Shot("kept.png"), Page(NumberedEntries(40), 16), "kept after Page down");
    ExpectRows(Shot("second.png"), Page(NumberedEntries(3), 1), "the second file");
    EXPECT_EQ(ColourAt(Shot("second.png"), kPageDownX, kButtonY), kWindow)
        << "the page buttons go with a short file";
    EXPECT_EQ(ColourAt(Shot("first.png"), kPageDownX, kButtonY), 15);
    EXPECT_EQ(Differences(Shot("second.png"), Shot("clicked.png"), 0, 0, 639, 479), 0)
        << "a click where a page button was brings up nothing";
}

TEST_F(TextViewerTest, StartWithANameThatCannotBeFoundShowsOnlyTheMessage) {
    Put("EMPTY.TXT", "");
    Put("THERE.TXT", "there\r\n");
    const std::vector<std::string> names = {"C:\\DOCS\\NOPE.TXT", "C:\\DOCS\\*.TXT",
                                            "c:\\docs\\th?re.txt", "Q:\\README.TXT",
                                            " C:\\DOCS\\EMPTY.TXT"};
    std::string script;
    for (size_t i = 0; i < names.size(); ++i) {
        // Each run of the viewer takes its own part of the script: a screenshot while the message
        // box stands, then the Enter that closes it. The parts must be in the order of names.
        script += ShotStep("box" + std::to_string(i) + ".png") + "key Enter\nwait 0.2\n";
    }
    ASSERT_NO_FATAL_FAILURE(Start(script));
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(TextViewer(viewer_, names[i]), 0);
        ExpectDesktopBack();
        const test::Image box = Shot("box" + std::to_string(i) + ".png");
        EXPECT_EQ(ColourAt(box, 320, 100), kDesktop) << "no window behind the message";
    }
    ReadLog();
    EXPECT_EQ(Count(texts_, "File not found"), 5);
    EXPECT_EQ(Count(texts_, "Textviewer could not find the file you are trying to load."), 5);
    // The message shows the name as it was given, so the last one is looked for with its leading
    // blank.
    for (const std::string& name : names) EXPECT_EQ(Count(texts_, name), 1) << name;
    for (const Text& t : texts_) {
        // The message text begins with "Textviewer" too, so the height 12 of the title bar is what
        // tells a window's caption from it.
        EXPECT_EQ(t.text.rfind("Textviewer", 0) == 0 && t.y == 12, false) << t.text;
    }
    EXPECT_EQ(Count(texts_, "Loading file..."), 0);
    EXPECT_FALSE(test::Exists(drive_ / "DOCS/EMPTY.TXT"));
    // The list is still as it was constructed. A viewer that had opened its window would have left
    // two blank entries.
    EXPECT_TRUE(viewer_.TextLines.empty()) << "never loaded";
}

TEST_F(TextViewerTest, FailedOpenLeavesTheFileShownWhole) {
    Put("100.TXT", NumberedFile(100));
    Put("TOOMANY.TXT", NumberedFile(32766));
    Put("BAD.TXT", std::string(1, 'x'));
    const std::string shown = "C:\\DOCS\\100.TXT";
    ASSERT_NO_FATAL_FAILURE(Start("key PgDn\n" + OpenStep(shown, "C:\\DOCS\\TOOMANY.TXT") +
                                  "wait 0.5\nkey Enter\n" + ShotStep("memory.png") + "key Down\n" +
                                  ShotStep("down.png") + OpenStep(shown, "C:\\DOCS\\NOPE.TXT") +
                                  "wait 0.5\nkey Enter\n" + OpenStep(shown, "C:\\DOCS\\*.TXT") +
                                  "wait 0.5\nkey Enter\n" + OpenStep(shown, "Q:\\BAD.TXT") +
                                  "wait 0.5\nkey Enter\n" + ShotStep("missing.png") + "key End\n" +
                                  ShotStep("end.png") + "key Esc\n"));
    View(shown);
    const std::vector<std::string> entries = NumberedEntries(100);
    EXPECT_EQ(Count(texts_, "Your computer does not have enough free memory"), 1);
    EXPECT_EQ(Count(texts_, "File not found"), 3);
    EXPECT_EQ(Count(texts_, "Textviewer - " + shown), 1) << "the caption is drawn once";
    ExpectRows(Shot("memory.png"), Page(entries, 28), "after the memory message");
    ExpectRows(Shot("down.png"), Page(entries, 29), "Down after it");
    // The three failed opens lie between these two screenshots, so the window must be whole again
    // after each dialog and message.
    EXPECT_EQ(Differences(Shot("down.png"), Shot("missing.png"), 0, 0, 639, 479), 0);
    ExpectRows(Shot("end.png"), Page(entries, 76), "End after it");
    // After the first page and the page of Page down: Down's row, End's page.
    const std::vector<std::string> bottom = RowTexts(texts_, RowY(27));
    ASSERT_GE(bottom.size(), 3u);
    EXPECT_EQ(bottom[bottom.size() - 2], Numbered(55));
    EXPECT_EQ(bottom.back(), kEndMarker);
}

// ---------------------------------------------------------------------------
// Whole programs: the viewer opened from a desktop link, the user's guide
// opened through the Open dialog, a page down, and the desktop back

struct Program {
    std::string exe;
    bool shell;  // the real shell (a boot cycle's install), else the stand-in
};

#ifdef NELVO_TEXTVIEW_PROBE_EXE
constexpr const char* kProbe = NELVO_TEXTVIEW_PROBE_EXE;
#else
constexpr const char* kProbe = "";
#endif

// Runs a whole program in a process of its own on a fresh install, so the result can be read just
// from what it leaves behind: exit code, error output, text log and screenshots. Any failed step
// shows in one of these, as the script cannot react to what happens.
void OpenHelpFromTheDesktopLink(const Program& program) {
    test::Install install;
    install.CopyData();
    test::WriteFile(install.Dir() + "/DATA/CONFIG/NELVO.CFG",
                    "$TipOfTheDay,\"0\"\r\n$Animations,\"0\"\r\n");
    if (program.shell) install.StartCycle();
    const std::string shots = install.drive.path() + "/";
    // The pointer is moved to the link before the first screenshot and the click goes to the same
    // point. Nothing moves it afterwards, so desktop.png and closed.png have it in the same place
    // and can be compared over the whole screen.
    const std::string script = "wait 1\nkey Enter\nwait 1\nmove 31 359\nwait 0.5\nshot " + shots +
                               "desktop.png\nclick 31 359\nwait 0.5\n" + "key o\nwait 0.5\n" +
                               OpenStep("", "C:\\NELVO\\DOCS\\HELP.TXT") + "shot " + shots +
                               "help.png\nkey PgDn\nshot " + shots +
                               "page2.png\nkey Esc\nwait 0.5\nshot " + shots + "closed.png\n";
    test::WriteFile(shots + "input.scr", script);
    const test::RunResult r = test::Run({program.exe},
                                        {{"NELVO110", "C:\\NELVO"},
                                         {"NELVO_DRIVE_C", install.drive.path()},
                                         {"NELVO_SCRIPT", shots + "input.scr"},
                                         {"NELVO_CLOCK", "2024-05-06 10:00:00"},
                                         {"NELVO_TEXTLOG", shots + "text.log"}},
                                        install.Dir());
    const std::vector<Text> texts = test::ParseTextLog(test::ReadFile(shots + "text.log"));
    // After Esc closes the viewer the script has no more input, and the platform ends the program
    // with code 3 and a note on the error output. Another code means that the program stopped
    // earlier or in another way.
    EXPECT_EQ(r.exitCode, 3) << "the script runs out on the desktop\n" << r.out << r.err;
    EXPECT_NE(r.err.find("script ended"), std::string::npos) << r.err;

    // The guide's lines, as the loader cuts them.
    std::vector<std::string> entries = {""};
    std::istringstream guide(test::ReadFile(std::string(NELVO_SOURCE_DIR) + "/data/DOCS/HELP.TXT"));
    for (std::string line; std::getline(guide, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t at = 0;
        while (line.size() - at > 80) {
            entries.push_back(line.substr(at, 78));
            at += 78;
        }
        entries.push_back(line.substr(at));
    }
    // Two pages need the entries up to index 54. More than 60 makes sure that both pages lie
    // within the guide's own lines, as the blank entry and the end marker are not added to this
    // list.
    ASSERT_GT(entries.size(), 60u);
    std::vector<std::string> expected;
    for (int top : {1, 28}) {
        for (const std::string& row : Page(entries, top)) {
            // Trailing blanks are cut off, and rows that are empty or all blanks are left out, to
            // match the texts as they come back from the log.
            const size_t end = row.find_last_not_of(' ');
            if (end != std::string::npos) expected.push_back(row.substr(0, end + 1));
        }
    }
    EXPECT_EQ(RowTexts(texts), expected) << "the first page, then the second";
    EXPECT_EQ(Count(texts, "Textviewer - C:\\NELVO\\DOCS\\HELP.TXT"), 1);

    test::Image desktop, closed, help;
    ASSERT_TRUE(test::ReadPng(shots + "desktop.png", desktop));
    ASSERT_TRUE(test::ReadPng(shots + "closed.png", closed));
    ASSERT_TRUE(test::ReadPng(shots + "help.png", help));
    EXPECT_EQ(Differences(desktop, closed, 0, 0, 639, 479), 0) << "the desktop is back";
    // More than 100,000 of the 307,200 pixels must differ, so that the comparison of desktop and
    // closed before this cannot pass merely because the viewer never came up.
    EXPECT_GT(Differences(desktop, help, 0, 0, 639, 479), 100000) << "the viewer was shown";
}

TEST(TextViewerProgram, StandInDesktopOpensTheGuideAndGetsItsPictureBack) {
    ASSERT_TRUE(*kProbe) << "built without tests/textview_probe (tests/CMakeLists.txt builds it)";
    OpenHelpFromTheDesktopLink({kProbe, false});
}

TEST(TextViewerProgram, ShellOpensTheGuideFromItsTextViewerLink) {
    // The second value makes the helper call StartCycle on the install before the program is run.
    OpenHelpFromTheDesktopLink({NELVO_SHELL_EXE, true});
}

}  // namespace

// Each test starts the machine, which a process can do once: more than one
// test selected, each runs in a process of its own.
int main(int argc, char** argv) {
    return test::RunEachTestInAProcess(argc, argv);
}
