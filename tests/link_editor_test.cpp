// The link editor, run in this process by the script player: its layout in
// both modes, the keys and buttons that save or cancel, the icon stepping,
// the path's final backslash, and what a save stores and writes.
//
// The machine starts once a process, so every test runs in a process of its
// own (main, at the end). With NELVO_TEST_SHOTS set to a folder, the picture
// of the screenshot test is copied there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "platform.h"
#include "support.h"

// Checks EditLink from outside: scripted keys and clicks go in, and the results are read from the
// links in memory, the bytes of DESKLINK.DAT, the log of drawn texts and the pixels on the screen.
// A test prepares files on its temporary drive, calls Start with the whole script, then SetLinks
// and Edit for one dialog after another. As the machine starts once, table tests join the steps of
// their cases into one script, and successive Edit calls use it up in the same order. The steps of
// a case must therefore end by closing the dialog, or its leftovers reach the next one.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The expected pictures come from the source tree, so emptying the images folder on the temporary
// drive does not touch them.
const fs::path kImages = fs::path(NELVO_SOURCE_DIR) / "data" / "DATA" / "IMAGES";

// Every colour role a colour of its own.
constexpr int kDesktop = 3, kDesktopText = 12, kWindow = 7, kWindowText = 1, kButton = 6,
              kTextbox = 15, kTextboxText = 5, kTitlebar = 2, kTitlebarText = 11, kLight = 14,
              kShadow = 8, kSelect = 4, kSelectText = 13;

// The shipped images in the order of a directory search, without ".BIF".
std::vector<std::string> ShippedIcons() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kImages)) {
        if (entry.path().extension() == ".BIF") names.push_back(entry.path().stem().string());
    }
    // directory_iterator promises no order, and the tests take front and back as the ends the
    // editor wraps between.
    std::sort(names.begin(), names.end());
    return names;
}

// This link is already in the form a save leaves: its path ends in a backslash and its caption has
// no blanks at the end. Tests can therefore expect an unedited save to give back the same bytes.
LinkType Notes() {
    LinkType link;
    link.Caption.Store("Notes");
    link.Command.Store("EDIT");
    link.Path.Store("C:\\DOCS\\");
    link.Parameters.Store("NOTES.TXT");
    link.IconName.Store("DOCUMENT");
    link.PauseAfter = 0;
    link.X = 100;
    link.Y = 100;
    return link;
}

// The raw record, so that a comparison also sees what fills the unused end of a field: blanks and
// zero bytes count as different.
std::string Bytes(const LinkType& link) {
    return std::string(reinterpret_cast<const char*>(&link), sizeof link);
}

// DESKLINK.DAT as it holds the links.
std::string LinkFile(const std::vector<LinkType>& links) {
    // The file opens with the number of links in two bytes, low byte first: two links give 02 00.
    // The braces matter, as parentheses would ask for a repeated character. The records follow
    // with nothing between them.
    std::string bytes{static_cast<char>(links.size() & 0xFF), static_cast<char>(links.size() >> 8)};
    for (const LinkType& link : links) bytes += Bytes(link);
    return bytes;
}

using Text = test::LoggedText;

// Gives each test a temporary drive C with data and a theme, and the helpers to run the editor and
// look at what it did. SetUp writes only files, so a test can still change them before it calls
// Start.
class LinkEditorTest : public testing::Test {
   protected:
    void SetUp() override {
        static bool started = false;
        // A fatal failure in SetUp keeps the test body from running, so a second test in the same
        // process stops here with an explanation.
        ASSERT_FALSE(started) << "the machine starts once a process: run the tests through "
                                 "this program's main, which gives each a process of its own";
        started = true;
        test::LayOutData(drive_.path(), {"FONTS", "IMAGES"});
        const fs::path nelvo = fs::path(drive_.path()) / "NELVO" / "DATA";
        // With a different number for each role, a wrong pixel also tells which role was used in
        // place of the right one. The plain 0 and 15 in the checks are fixed colours, not roles.
        const std::pair<const char*, int> roles[] = {{"ClrDesktop", kDesktop},
                                                     {"ClrDesktopText", kDesktopText},
                                                     {"ClrWindow", kWindow},
                                                     {"ClrWindowText", kWindowText},
                                                     {"ClrButton", kButton},
                                                     {"ClrTextbox", kTextbox},
                                                     {"ClrTextboxText", kTextboxText},
                                                     {"ClrTitlebar", kTitlebar},
                                                     {"ClrTitlebarText", kTitlebarText},
                                                     {"Clr3DLight", kLight},
                                                     {"Clr3DShadow", kShadow},
                                                     {"ClrSelect", kSelect},
                                                     {"ClrSelectText", kSelectText}};
        std::string theme;
        for (auto [key, colour] : roles) {
            // One theme line looks like $ClrDesktop,"3" and ends in a carriage return and a line
            // feed.
            theme += "$" + std::string(key) + ",\"" + std::to_string(colour) + "\"\r\n";
        }
        test::WriteFile((nelvo / "THEMES" / "DEFAULT.THM").string(), theme);
    }

    std::string Data(const std::string& name) const { return drive_ / ("NELVO/DATA/" + name); }

    // Starts the machine on the script, with the fonts, the theme and the
    // graphics screen in the desktop's colour.
    void Start(const std::string& script) {
        // Asked for before StartMachine gets its list of variables, which does not include this
        // one. It is empty when no folder is wanted.
        shotsKept_ = pc::Environ("NELVO_TEST_SHOTS");
        test::WriteFile(drive_ / "input.scr", script);
        // Begins the log empty, so the texts read later all belong to this run.
        test::WriteFile(drive_ / "text.log", "");
        ASSERT_TRUE(test::StartMachine({{"NELVO_DRIVE_C", drive_.path()},
                                        {"NELVO110", "C:\\NELVO"},
                                        {"NELVO_SCRIPT", drive_ / "input.scr"},
                                        {"NELVO_TEXTLOG", drive_ / "text.log"}}));
        MouseHide();
        pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
        MouseShow();
    }

    // The links in memory, and a file that a save must replace.
    void SetLinks(const std::vector<LinkType>& links) {
        // Replaces the whole list, so an edit from an earlier case cannot carry over. Edit opens
        // the first link given here.
        Desktop().Links = links;
        // If this word is still there afterwards, nothing was saved; after a save it must be gone
        // completely.
        test::WriteFile(Data("CONFIG/DESKLINK.DAT"), "stale");
    }
    std::string FileNow() const { return test::ReadFile(Data("CONFIG/DESKLINK.DAT")); }

    // Runs the editor on link 0; the result is the saved flag.
    Flag Edit(bool adding) {
        // EditLink has to set the flag itself: if it left it alone, the result would match neither
        // kTrue nor kFalse.
        Flag saved = 1;  // neither answer
        // Returns only when a step of the script has closed the dialog.
        EditLink(0, saved, adding ? kTrue : kFalse);
        return saved;
    }

    // Reads the whole log anew each time. It keeps growing over all dialogs of a test, which is
    // why some tests note its size before an edit.
    std::vector<Text> Texts() const { return test::ReadTextLog(drive_ / "text.log"); }
    // The last text drawn at (x, y).
    std::string LastTextAt(int x, int y) const {
        // A box is drawn again at the same place when its text changes, so the last match is its
        // present text. The result is empty if nothing was drawn there.
        std::string last;
        for (const Text& t : Texts()) {
            if (t.x == x && t.y == y) last = t.text;
        }
        return last;
    }
    bool Drawn(const std::string& text, int x, int y, int colour, int font) const {
        for (const Text& t : Texts()) {
            if (t.text == text && t.x == x && t.y == y && t.colour == colour && t.font == font) {
                return true;
            }
        }
        return false;
    }

    std::string ShotStep(const std::string& name) const { return "shot " + (drive_ / name) + "\n"; }
    void KeepShot(const std::string& name) const {
        if (shotsKept_.empty()) return;
        // With an error code given, a failed copy does not throw: keeping the picture must not
        // decide whether the test passes.
        std::error_code ec;
        fs::copy_file(drive_ / name, fs::path(shotsKept_) / name,
                      fs::copy_options::overwrite_existing, ec);
    }

    test::TempDir drive_;
    std::string shotsKept_;
};

// The preview shows the icon: its pixels over the desktop's colour.
testing::AssertionResult PreviewShows(const std::string& name) {
    const std::string bif = test::ReadFile((kImages / (name + ".BIF")).string());
    // 2057 bytes are a header of 9 and 32 x 32 pixels of two bytes each: 9 + 2048. The check keeps
    // the reads below inside the string.
    if (bif.size() < 2057) return testing::AssertionFailure() << name << ".BIF is too short";
    for (int r = 0; r < 32; ++r) {
        for (int c = 0; c < 32; ++c) {
            // The pixels lie row by row. The last one, row 31 and column 31, is number 1023 and
            // starts at 9 + 2046 = 2055, so its high byte is the last of the 2057.
            const size_t at = 9 + 2 * static_cast<size_t>(r * 32 + c);
            // Low byte first. The unsigned casts keep a byte above 127 from spreading its sign
            // into the other one; the outer cast then makes FF FF into -1.
            const auto value = static_cast<int16_t>(static_cast<uint8_t>(bif[at]) |
                                                    static_cast<uint8_t>(bif[at + 1]) << 8);
            // A negative value is a transparent pixel, where the desktop's colour shows through.
            const int expected = value < 0 ? kDesktop : value;
            // The preview's top left corner is at (304, 158), so the icon reaches to (335, 189).
            if (pc::Point(304 + c, 158 + r) != expected) {
                return testing::AssertionFailure()
                       << "the preview is not " << name << " at row " << r << ", column " << c;
            }
        }
    }
    return testing::AssertionSuccess();
}

// Halves its argument and rounds a tie to the even neighbour: 5 gives 2 and 7 gives 4, while 6 is
// simply 3. It holds from zero up, since division truncates towards zero. The layout checks use it
// to centre texts, passing the free width.
int RoundHalfEvenOf(int twice) {
    return twice / 2 + (twice % 2 != 0 && (twice / 2) % 2 != 0);
}

TEST_F(LinkEditorTest, LaysOutBothModes) {
    // One Esc for each of the two passes below.
    Start("key Esc\nkey Esc\n");
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "adding" : "customising");
        SetLinks({Notes()});
        // The log still holds the first pass when the second one runs. Only texts after this mark
        // count, or the first dialog could satisfy the checks on the second.
        const size_t before = Texts().size();
        EXPECT_EQ(Edit(adding), kFalse);
        const std::vector<Text> all = Texts();
        const std::vector<Text> texts(all.begin() + static_cast<long>(before), all.end());
        auto drawn = [&texts](const std::string& text, int x, int y, int colour, int font) {
            for (const Text& t : texts) {
                if (t.text == text && t.x == x && t.y == y && t.colour == colour && t.font == font)
                    return true;
            }
            return false;
        };

        // The window, its title centred.
        const std::string title = adding ? "Add desktop link" : "Customize desktop link";
        // The window is 220 wide from x 210. A title 101 wide would leave 119, half of which is
        // 59.5, rounded to 60, so it would start at x 270.
        EXPECT_TRUE(
            drawn(title, 210 + RoundHalfEvenOf(220 - TextWidth(title, 1)), 74, kTitlebarText, 1));
        // The pixels are read after EditLink has returned, so these checks rely on the closed
        // dialog staying on the screen.
        EXPECT_EQ(pc::Point(210, 65), kLight);
        EXPECT_EQ(pc::Point(430, 415), kShadow);
        EXPECT_EQ(pc::Point(431, 67), 0);
        EXPECT_EQ(pc::Point(212, 380), kWindow);

        // The labels and the letters they underline.
        EXPECT_TRUE(drawn("Description (caption):", 222, 97, kWindowText, 1));
        EXPECT_TRUE(drawn("Program or DOS command:", 222, 213, kWindowText, 1));
        EXPECT_TRUE(drawn("Parameters:", 222, 262, kWindowText, 1));
        EXPECT_TRUE(drawn("Path (including drive):", 222, 311, kWindowText, 1));
        EXPECT_TRUE(drawn("Pause after execution", 242, 360, kWindowText, 2));
        struct Underline {
            int x1, x2, y;
        };
        // Both ends of a line are included, and each line lies 11 below the y of its label, as in
        // 97 and 108.
        for (const Underline& u :
             {Underline{221, 228, 108}, Underline{221, 228, 224}, Underline{236, 243, 273},
              Underline{237, 244, 322}, Underline{321, 327, 371}}) {
            for (int x = u.x1; x <= u.x2; ++x) EXPECT_EQ(pc::Point(x, u.y), kWindowText) << x;
        }

        // The four text boxes with the link's texts, the check box.
        struct Box {
            int y;
            const char* text;
        };
        // Each box is 20 high with its text 5 below its top, so the path's text is at (227, 330),
        // where other tests look for it. The last two pixels show that the box ends at x 418.
        for (const Box& b :
             {Box{111, "Notes"}, Box{230, "EDIT"}, Box{276, "NOTES.TXT"}, Box{325, "C:\\DOCS\\"}}) {
            SCOPED_TRACE(b.text);
            EXPECT_TRUE(drawn(b.text, 227, b.y + 5, kTextboxText, 1));
            EXPECT_EQ(pc::Point(222, b.y), 0);
            EXPECT_EQ(pc::Point(224, b.y + 3), kTextbox);
            EXPECT_EQ(pc::Point(418, b.y + 19), 15);
            EXPECT_EQ(pc::Point(419, b.y + 19), kWindow);
        }
        EXPECT_EQ(pc::Point(222, 357), 0);
        EXPECT_EQ(pc::Point(237, 372), 15);
        EXPECT_EQ(pc::Point(229, 366), kTextbox);  // no tick

        // The icon in its etched frame, the buttons either side and below.
        EXPECT_EQ(pc::Point(296, 150), kShadow);
        EXPECT_EQ(pc::Point(344, 198), 15);
        // Desktop colour just inside two opposite corners of the frame: the icon is shown on the
        // background it will have on the desktop.
        EXPECT_EQ(pc::Point(298, 152), kDesktop);
        EXPECT_EQ(pc::Point(342, 196), kDesktop);
        EXPECT_TRUE(PreviewShows("DOCUMENT"));
        struct Button {
            int x, w;
            std::string caption;
            bool underlined;
        };
        for (const Button& b : {Button{262, 22, "<", false}, Button{356, 22, ">", false},
                                Button{229, 84, adding ? "Add link" : "Save", true},
                                Button{326, 84, "Cancel", true}}) {
            SCOPED_TRACE(b.caption);
            // The width tells the two kinds apart: the narrow step buttons sit beside the icon,
            // the wide ones at the bottom of the window.
            const int y = b.w == 22 ? 163 : 384;
            const int tx = b.x + RoundHalfEvenOf(b.w - TextWidth(b.caption, 1));
            EXPECT_TRUE(drawn(b.caption, tx, y + 6, kWindowText, 1));
            EXPECT_EQ(pc::Point(b.x, y), 15);
            EXPECT_EQ(pc::Point(b.x + b.w, y + 22), 0);
            // This is 11 below the caption's y, the same distance as for the labels. A step button
            // has no underline, so its face shows here.
            EXPECT_EQ(pc::Point(tx, y + 17), b.underlined ? kWindowText : kButton);
        }
    }
}

TEST_F(LinkEditorTest, EnterAtOnceSavesTheLinkUnchangedAndRewritesTheFile) {
    Start("key Enter\n");
    LinkType link = Notes();
    // Zero bytes stand for a field no Store call has filled, which differs from an empty text
    // stored as blanks.
    std::fill(std::begin(link.Parameters.bytes), std::end(link.Parameters.bytes), '\0');
    // A second link with other values shows that the save changes only the edited record, yet
    // writes both to the file.
    LinkType other = Notes();
    other.Caption.Store("Other");
    other.X = 400;
    SetLinks({link, other});
    EXPECT_EQ(Edit(false), kTrue);

    // Never stored into, Parameters now holds blanks; the rest is as it was.
    LinkType expected = link;
    expected.Parameters.Store("");
    EXPECT_EQ(Bytes(Desktop().Links[0]), Bytes(expected));
    EXPECT_EQ(Bytes(Desktop().Links[1]), Bytes(other));
    EXPECT_EQ(FileNow(), LinkFile({expected, other}));
}

TEST_F(LinkEditorTest, TheSaveKeyFollowsTheMode) {
    struct Case {
        bool adding;
        const char* steps;
        bool saved;
    };
    // A letter that belongs to the other mode must do nothing, so those cases need Esc to end the
    // dialog. If such a letter did close it, the Esc would be left for the next case and upset
    // that one too.
    const Case cases[] = {
        {true, "key s\nkey Esc\n", false},
        {true, "key a\n", true},
        {true, "key A\n", true},
        {true, "click 271 395\n", true},
        {false, "key a\nkey Esc\n", false},
        {false, "key s\n", true},
        {false, "key S\n", true},
        {false, "click 271 395\n", true},
        {false, "key Enter\n", true},
        {true, "key Enter\n", true},
    };
    std::string script;
    for (const Case& c : cases) script += c.steps;
    Start(script);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adding ? "adding: " : "customising: ") + c.steps);
        SetLinks({Notes()});
        EXPECT_EQ(Edit(c.adding), c.saved ? kTrue : kFalse);
        EXPECT_EQ(Bytes(Desktop().Links[0]), Bytes(Notes()));
        EXPECT_EQ(FileNow(), c.saved ? LinkFile({Notes()}) : "stale");
    }
}

TEST_F(LinkEditorTest, CancelLeavesTheLinkAsItWas) {
    // Every field edited, the icon stepped and the tick turned first.
    const std::string edits =
        "key d\ntype Z\nkey Enter\nkey p\ntype Z\nkey Enter\nkey r\ntype Z\nkey Enter\n"
        "key t\ntype Z\nkey Enter\nkey Right\nkey x\n";
    const char* const cancels[] = {"key Esc\n", "key c\n", "key C\n", "click 368 395\n"};
    std::string script;
    for (const char* cancel : cancels) script += edits + cancel;
    Start(script);

    for (const char* cancel : cancels) {
        SCOPED_TRACE(cancel);
        SetLinks({Notes()});
        EXPECT_EQ(Edit(false), kFalse);
        EXPECT_EQ(Bytes(Desktop().Links[0]), Bytes(Notes()));
        EXPECT_EQ(FileNow(), "stale");
        // The dialog did take the edits.
        EXPECT_EQ(LastTextAt(227, 330), "C:\\DOCS\\Z\\");
    }
}

TEST_F(LinkEditorTest, SaveStoresEveryField) {
    // Enter inside a box ends the editing of that box; the last Enter, with no box active, saves.
    // Backspace turns "Notes" into "Note", and the typed text then makes "Notes and plans" with
    // two blanks at its end.
    Start(
        "key d\nkey Backspace\ntype s and plans  \nkey Enter\n"
        "click 300 240\ntype .COM\nkey Enter\n"  // a click into the command box
        "key r\ntype  /R\nkey Enter\n"
        "key t\ntype MAIL\nkey Enter\n"
        "key x\nkey Enter\n");
    SetLinks({Notes()});
    EXPECT_EQ(Edit(false), kTrue);
    // Raw shows the whole field: 15 characters and 10 blanks make its 25 bytes.
    EXPECT_EQ(Desktop().Links[0].Caption.Raw(), "Notes and plans" + std::string(10, ' '));
    EXPECT_EQ(Desktop().Links[0].Command.Read(), "EDIT.COM");
    EXPECT_EQ(Desktop().Links[0].Parameters.Read(), "NOTES.TXT /R");
    EXPECT_EQ(Desktop().Links[0].Path.Read(), "C:\\DOCS\\MAIL\\");
    EXPECT_EQ(int{Desktop().Links[0].PauseAfter}, kTrue);  // a copy: the record is packed
    EXPECT_EQ(Desktop().Links[0].IconName.Read(), "DOCUMENT");
    EXPECT_EQ(FileNow(), LinkFile({Desktop().Links[0]}));
}

TEST_F(LinkEditorTest, PauseFollowsTheKeyAndTheCheckBox) {
    struct Case {
        int16_t before;
        const char* steps;
        int16_t after;
        int tick;  // the colour of the tick's pixel at (229, 366)
    };
    // True is stored as -1, not 1. Going there and back must end at exactly 0, and the tick on the
    // screen has to agree with the stored value.
    const Case cases[] = {
        {0, "key x\n", -1, kTextboxText},
        {0, "key x\nkey X\n", 0, kTextbox},
        {0, "click 229 364\n", -1, kTextboxText},
        {-1, "click 229 364\n", 0, kTextbox},
        {-1, "click 229 364 right\n", -1, kTextboxText},  // the right button does nothing
        {-1, "key x\n", 0, kTextbox},
    };
    std::string script;
    for (const Case& c : cases) script += std::string(c.steps) + "key Enter\n";
    Start(script);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        LinkType link = Notes();
        link.PauseAfter = c.before;
        SetLinks({link});
        EXPECT_EQ(Edit(false), kTrue);
        EXPECT_EQ(int{Desktop().Links[0].PauseAfter}, c.after);
        EXPECT_EQ(pc::Point(229, 366), c.tick);
    }
}

TEST_F(LinkEditorTest, PathGetsItsBackslashWhenTheBoxIsLeft) {
    // 3 + 47 characters fill the stored path exactly. The box shows a backslash as the 51st, but
    // the record has no room for it, so the path is stored without one.
    const std::string fifty = "C:\\" + std::string(47, 'D');
    struct Case {
        std::string typed;
        std::string leave;  // how the path box is left
        std::string shown;  // the end of the path box's text afterwards
        std::string stored;
    };
    const Case cases[] = {
        {"C:\\GAMES", "key Enter\n", "C:\\GAMES\\", "C:\\GAMES\\"},
        {"C:\\GAMES\\", "key Enter\n", "C:\\GAMES\\", "C:\\GAMES\\"},
        {"A:", "click 300 120\nkey Enter\n", "A:\\", "A:\\"},  // into the description
        {"", "key Enter\n", "", ""},
        {fifty, "key Enter\n", "DDDD\\", fifty},
    };
    std::string script;
    // The first step opens the path box and c.leave takes the editor out of it. For the click this
    // includes an Enter to leave the description, so the last Enter saves in every case.
    for (const Case& c : cases) script += "key t\ntype " + c.typed + "\n" + c.leave + "key Enter\n";
    Start(script);

    for (const Case& c : cases) {
        SCOPED_TRACE("typed " + c.typed);
        LinkType link = Notes();
        // Starting from an empty path, the typed text is the whole text.
        link.Path.Store("");
        SetLinks({link});
        const size_t before = Texts().size();
        EXPECT_EQ(Edit(false), kTrue);
        EXPECT_EQ(Desktop().Links[0].Path.Read(), c.stored);
        const std::string shown = Texts().size() > before ? LastTextAt(227, 330) : "";
        // Only the end is compared, which suffices to see the backslash. The length is checked
        // first because the subtraction is unsigned and would wrap around for a shorter text.
        EXPECT_TRUE(shown.size() >= c.shown.size() &&
                    shown.compare(shown.size() - c.shown.size(), c.shown.size(), c.shown) == 0)
            << "shown: " << shown;
    }
}

TEST_F(LinkEditorTest, StepsThroughTheImagesAndWrapsAround) {
    const std::vector<std::string> icons = ShippedIcons();
    // With three images the first, second and last names differ, so a wrong step cannot pass by
    // chance.
    ASSERT_GE(icons.size(), 3u);
    const std::string first = icons.front(), second = icons[1], last = icons.back();
    struct Case {
        std::string start;
        std::string steps;
        std::string stored;
        std::string shown;
    };
    // Right, Right, Left from the first image goes through places 0, 1, 2 and back to 1, the
    // second. A name not in the list counts as place 0 once a step is made: Right gives the second
    // image, Left wraps to the last.
    const Case cases[] = {
        {first, "key Left\n", last, last},
        {last, "key Right\n", first, first},
        {first, "click 273 174\n", last, last},   // "<"
        {last, "click 367 174\n", first, first},  // ">"
        {first, "key Right\nkey Right\nkey Left\n", second, second},
        // Not in the list (which is compared exactly): shown as it is, and the
        // steps start at the first image.
        {"calc", "", "calc", "CALC"},
        {"calc", "key Right\n", second, second},
        {"NOSUCH", "key Left\n", last, last},
    };
    std::string script;
    for (const Case& c : cases) script += c.steps + "key Enter\n";
    Start(script);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + ": " + c.steps);
        LinkType link = Notes();
        link.IconName.Store(c.start);
        SetLinks({link});
        EXPECT_EQ(Edit(false), kTrue);
        EXPECT_EQ(Desktop().Links[0].IconName.Read(), c.stored);
        // For "calc" the picture must be that of CALC.BIF: the file is found whatever the case of
        // the name, though the list does not match it.
        EXPECT_TRUE(PreviewShows(c.shown));
    }
}

TEST_F(LinkEditorTest, AStepThereAndBackStillRewritesTheIconName) {
    struct Case {
        const char* steps;
        std::string raw;
    };
    // The eight bytes tell whether the name was stored again: a store pads with blanks, an
    // untouched field keeps its zero bytes. The second string needs its length, as it would
    // otherwise end at the first zero.
    const Case cases[] = {
        {"key Left\nkey Right\n", std::string("CALC    ")},
        {"", std::string("CALC\0\0\0\0", 8)},  // not stepped: not stored
    };
    std::string script;
    for (const Case& c : cases) script += std::string(c.steps) + "key Enter\n";
    Start(script);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        LinkType link = Notes();
        std::fill(std::begin(link.IconName.bytes), std::end(link.IconName.bytes), '\0');
        std::copy_n("CALC", 4, link.IconName.bytes);
        SetLinks({link});
        EXPECT_EQ(Edit(false), kTrue);
        EXPECT_EQ(Desktop().Links[0].IconName.Raw(), c.raw);
        EXPECT_TRUE(PreviewShows("CALC"));
    }
}

TEST_F(LinkEditorTest, AnEmptyDescriptionBecomesUnnamedLink) {
    struct Case {
        const char* typed;
        const char* caption;
    };
    const Case cases[] = {{"", "Unnamed link"}, {"   ", "Unnamed link"}, {"Memo  ", "Memo"}};
    std::string script;
    for (const Case& c : cases) {
        script += "key d\n";
        // Five, one for each letter of "Notes", so that the box is empty before the typing starts.
        for (int i = 0; i < 5; ++i) script += "key Backspace\n";
        // The first Enter leaves the description box, the second saves.
        script += "type " + std::string(c.typed) + "\nkey Enter\nkey Enter\n";
    }
    Start(script);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        SetLinks({Notes()});
        EXPECT_EQ(Edit(false), kTrue);
        EXPECT_EQ(Desktop().Links[0].Caption.Read(), c.caption);
        EXPECT_EQ(FileNow(), LinkFile({Desktop().Links[0]}));
    }
}

TEST_F(LinkEditorTest, NoImagesLeaveOnlyUnknown) {
    // The folder stays but is empty, and this must happen before the editor looks for images.
    fs::remove_all(Data("IMAGES"));
    fs::create_directories(Data("IMAGES"));
    Start("key Right\nkey Enter\n");
    SetLinks({Notes()});
    EXPECT_EQ(Edit(false), kTrue);
    // The step replaces DOCUMENT, which has no file now, by the only name left to step to.
    EXPECT_EQ(Desktop().Links[0].IconName.Read(), "UNKNOWN");
    // No file: the placeholder picture.
    EXPECT_EQ(pc::Point(304, 158), 0);
    EXPECT_EQ(pc::Point(305, 188), 4);
}

TEST_F(LinkEditorTest, Screenshot) {
    // The shipped look: no theme file, the built-in colours.
    fs::remove_all(Data("THEMES"));
    // The pause gives the dialog time to appear before the picture is taken; Esc then ends it.
    Start("wait 0.5\n" + ShotStep("add_link_dialog.png") + "key Esc\n");
    LinkType link;
    link.Caption.Store("Unnamed link");
    link.Command.Store("");
    link.Path.Store("");
    link.Parameters.Store("");
    link.IconName.Store("PROGRAM");
    link.X = 25;
    link.Y = 53;
    SetLinks({Notes(), link});
    // The new link is taken out while the desktop is drawn, so the picture shows only the existing
    // one behind the dialog. It must be back before EditLink, which is told to edit index 1.
    Desktop().Links.pop_back();
    MouseHide();
    DrawLinks();
    MouseShow();
    Desktop().Links.push_back(link);
    // Starts as the opposite of the expected answer, so the cancel has to set it.
    Flag saved = kTrue;
    EditLink(1, saved, kTrue);
    EXPECT_EQ(saved, kFalse);
    test::Image shot;
    ASSERT_TRUE(test::ReadPng(drive_ / "add_link_dialog.png", shot));
    KeepShot("add_link_dialog.png");
    // Compares with the colours now in Theme, since the constants above hold only with the test's
    // own theme file. The first pixel is the start of the description's underline, the second is
    // bare window between the parameters box and the path label.
    EXPECT_EQ(shot.Pixel(221, 108), test::VgaRgb(Theme.ClrWindowText));
    EXPECT_EQ(shot.Pixel(320, 300), test::VgaRgb(Theme.ClrWindow));
}

}  // namespace

// Each test starts the machine, which a process can do once: more than one
// test selected, each runs in a process of its own.
int main(int argc, char** argv) {
    return test::RunEachTestInAProcess(argc, argv);
}
