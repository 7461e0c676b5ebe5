// The other settings dialog, run as the configuration window runs it, in a
// child process of the test for each opening: a headless install driven by a
// script, with the shipped fonts and icons and the built-in theme. What the
// tests look at afterwards is what a user would be left with: the two
// settings files, whether the desktop is to be repainted, the texts drawn
// (NELVO_TEXTLOG) and the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "platform.h"
#include "support.h"

extern "C" char** environ;

namespace {

namespace fs = std::filesystem;

// The built-in theme's roles, as the dialog draws with them.
constexpr int kWindow = 7, kText = 0, kShadow = 8, kTextbox = 15, kTick = 0;

// The eight boxes, in the order of the files.
struct Box {
    int x, y;
    const char* caption;
    int lineFrom, lineTo;  // the hot-key line, from the box's x
};
const Box kBoxes[] = {
    {149, 132, "Show link descriptions", 81, 88},
    {171, 154, "Show link targets", 81, 87},
    {149, 186, "Show link menu on both left and right click", 81, 91},
    {149, 208, "Confirm link removal", 97, 102},
    {149, 262, "Animate user interface (sliding menus)", 19, 27},
    {149, 284, "Confirm when trying to exit Nelvo", 169, 175},
    {149, 306, "Grey out screen while showing a messagebox", 19, 26},
    {149, 328, "Show start-up \"Tip of the Day\" messages", 41, 51},
};
enum { kDescriptions, kTargets, kLinkMenu, kLinkRemoval, kAnimations, kExit, kGreyOut, kTip };

// A click in the middle of a box.
std::string ClickOn(int box) {
    return "click " + std::to_string(kBoxes[box].x + 7) + " " + std::to_string(kBoxes[box].y + 7) +
           "\n";
}
const std::string kClickSave = "click 353 377\n";
const std::string kClickCancel = "click 457 377\n";

// The caption as the text log has it: "x y colour font text".
std::string CaptionLine(int box, int colour) {
    return std::to_string(kBoxes[box].x + 20) + " " + std::to_string(kBoxes[box].y + 3) + " " +
           std::to_string(colour) + " 2 " + kBoxes[box].caption;
}

// The files as Save writes them when both were missing: every key, in the
// order of the dialog, with its value.
std::string DesktopFile(const char* d, const char* t, const char* m, const char* r) {
    return std::string("$ShowLinkDescriptions,\"") + d + "\"\r\n$ShowLinkTargetFiles,\"" + t +
           "\"\r\n$LinkMenuOnLeftClick,\"" + m + "\"\r\n$ConfirmLinkDelete,\"" + r + "\"\r\n";
}
std::string NelvoFile(const char* a, const char* x, const char* g, const char* w) {
    return std::string("$Animations,\"") + a + "\"\r\n$ConfirmExit,\"" + x +
           "\"\r\n$GreyOutOnMsgbox,\"" + g + "\"\r\n$TipOfTheDay,\"" + w + "\"\r\n";
}

struct Outcome {
    int exitCode = -1;
    bool desktopChanged = false;
    std::vector<std::string> log;  // the text log, one entry a line
    bool Drew(const std::string& line) const {
        for (const std::string& l : log) {
            if (l == line) return true;
        }
        return false;
    }
    bool Said(const std::string& text) const {
        for (const std::string& l : log) {
            if (l.ends_with(text)) return true;
        }
        return false;
    }
};

class OtherSettingsTest : public testing::Test {
   protected:
    void SetUp() override { test::LayOutData(install_.drive.path(), {"FONTS", "IMAGES"}); }

    std::string Config(const std::string& name) const {
        return install_.Dir() + "/DATA/CONFIG/" + name;
    }
    std::string File(const std::string& name) const { return install_.drive / name; }

    // Opens the dialog in a new process fed by the script: first the pointer
    // out of the way, a pause for the dialog to be ready, then the steps.
    // The script's shot steps write beside it.
    Outcome Open(const std::string& steps) {
        const std::string scriptFile = File("input.scr");
        const std::string logFile = File("text.log");
        const std::string changedFile = File("changed");
        test::WriteFile(scriptFile, "move 639 479\nwait 1\n" + steps);
        fs::remove(logFile);
        fs::remove(changedFile);

        const pid_t pid = fork();
        if (pid == 0) Child(scriptFile, logFile, changedFile);
        Outcome outcome;
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.desktopChanged = test::ReadFile(changedFile) == "1";
        std::istringstream log(test::ReadFile(logFile));
        for (std::string line; std::getline(log, line);) outcome.log.push_back(line);
        return outcome;
    }

    // A picture the script took.
    test::Image Shot(const std::string& name) const {
        test::Image image;
        EXPECT_TRUE(test::ReadPng(File(name), image)) << name;
        if (image.width == 0) image = {640, 480, std::vector<unsigned char>(640 * 480 * 3)};
        return image;
    }
    void Keep(const std::string& name, const std::string& as) const {
        if (const char* keep = std::getenv("NELVO_TEST_SHOTS")) {
            fs::copy_file(File(name), fs::path(keep) / as, fs::copy_options::overwrite_existing);
        }
    }

    void WriteBoth(const std::string& desktop, const std::string& nelvo) const {
        test::WriteFile(Config("DESKTOP.CFG"), desktop);
        test::WriteFile(Config("NELVO.CFG"), nelvo);
    }

   private:
    // The child: the machine started as the shell starts it, the desktop's
    // colour on the screen and the pointer shown, so that an unpaired hide
    // shows as exit code 4.
    [[noreturn]] void Child(const std::string& script, const std::string& log,
                            const std::string& changed) {
        if (!test::StartMachine({{"NELVO110", "C:\\NELVO"},
                                 {"NELVO_DRIVE_C", install_.drive.path()},
                                 {"NELVO_CLOCK", "2024-03-05 10:00:00"},
                                 {"NELVO_SCRIPT", script},
                                 {"NELVO_TEXTLOG", log}})) {
            pc::End(5);
        }
        pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
        MouseShow();
        ConfigState config;
        OtherSettings(config);
        test::WriteFile(changed, config.DesktopChanged ? "1" : "0");
        pc::End(test::PointerShown() ? 0 : 4);
    }

    test::Install install_;
};

// The colour at the middle of a box's tick: the tick's, the field's, or the
// window's when the box is greyed.
int TickColour(const test::Image& shot, int box) {
    const unsigned rgb = shot.Pixel(kBoxes[box].x + 7, kBoxes[box].y + 9);
    for (int c = 0; c < 16; ++c) {
        if (test::VgaRgb(c) == rgb) return c;
    }
    return -1;
}

// Whether the box's inside, (2, 2) to (13, 13), is all of one colour.
bool InsideIs(const test::Image& shot, int box, int colour) {
    for (int y = kBoxes[box].y + 2; y <= kBoxes[box].y + 13; ++y) {
        for (int x = kBoxes[box].x + 2; x <= kBoxes[box].x + 13; ++x) {
            if (shot.Pixel(x, y) != test::VgaRgb(colour)) return false;
        }
    }
    return true;
}

// Whether the box's hot-key line is drawn in colour, all along.
bool HotKeyLineIs(const test::Image& shot, int box, int colour) {
    const Box& b = kBoxes[box];
    for (int x = b.x + b.lineFrom; x <= b.x + b.lineTo; ++x) {
        if (shot.Pixel(x, b.y + 14) != test::VgaRgb(colour)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(OtherSettingsTest, WithoutSettingsFilesEveryBoxOpensWithItsDefault) {
    Outcome run = Open("shot dialog.png\nkey c\n");
    ASSERT_EQ(run.exitCode, 0);
    const test::Image shot = Shot("dialog.png");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(TickColour(shot, i), i == kGreyOut ? kTextbox : kTick) << kBoxes[i].caption;
        EXPECT_TRUE(run.Drew(CaptionLine(i, kText))) << kBoxes[i].caption;
        EXPECT_TRUE(HotKeyLineIs(shot, i, kText)) << kBoxes[i].caption;
    }
    EXPECT_TRUE(run.Drew("147 113 0 1 Desktop"));
    EXPECT_TRUE(run.Drew("147 243 0 1 Various settings"));
    EXPECT_TRUE(run.Said(" 91 15 1 Other settings"));  // the title bar
    EXPECT_TRUE(run.Said(" 1 Save"));
    EXPECT_TRUE(run.Said(" 1 Cancel"));
    // The group frames, white behind shadow, with a gap before each title.
    for (int y : {116, 246}) {
        EXPECT_EQ(shot.Pixel(143, y), test::VgaRgb(kShadow)) << y;
        EXPECT_EQ(shot.Pixel(143, y + 1), test::VgaRgb(15)) << y;
        for (int x = 144; x <= 146; ++x) {
            EXPECT_EQ(shot.Pixel(x, y), test::VgaRgb(kWindow)) << x << "," << y;
            EXPECT_EQ(shot.Pixel(x, y + 1), test::VgaRgb(kWindow)) << x << "," << y;
        }
    }
    EXPECT_EQ(shot.Pixel(202, 116), test::VgaRgb(kShadow));
    EXPECT_EQ(shot.Pixel(254, 247), test::VgaRgb(15));
    EXPECT_EQ(shot.Pixel(137, 233), test::VgaRgb(kShadow));  // the corners
    EXPECT_EQ(shot.Pixel(503, 234), test::VgaRgb(15));
    EXPECT_EQ(shot.Pixel(503, 353), test::VgaRgb(15));
    // The two buttons, 92 x 22.
    for (int x : {307, 411}) {
        EXPECT_EQ(shot.Pixel(x, 366), test::VgaRgb(15)) << x;
        EXPECT_EQ(shot.Pixel(x + 92, 366 + 22), test::VgaRgb(0)) << x;
    }
    // Nothing written by opening and cancelling.
    EXPECT_FALSE(test::Exists(Config("DESKTOP.CFG")));
    EXPECT_FALSE(test::Exists(Config("NELVO.CFG")));
    EXPECT_FALSE(run.desktopChanged);
    Keep("dialog.png", "other_settings.png");
}

TEST_F(OtherSettingsTest, ABoxIsTickedOnlyWhenItsSettingsNumberIsOne) {
    WriteBoth(
        "$ShowLinkDescriptions,\"01\"\r\n$ShowLinkTargetFiles,\"1.4\"\r\n"
        "$LinkMenuOnLeftClick,\"yes\"\r\n$ConfirmLinkDelete,\"\"\r\n",
        "$ANIMATIONS,\"1.0\"\r\n$ConfirmExit,\"2\"\r\n$GreyOutOnMsgBox,\"1\"\r\n"
        "$TipOfTheDay,\"-1\"\r\n");
    Outcome run = Open("shot dialog.png\nkey s\n");
    ASSERT_EQ(run.exitCode, 0);
    const test::Image shot = Shot("dialog.png");
    const int want[] = {kTick, kTextbox, kTextbox, kTextbox, kTick, kTextbox, kTick, kTextbox};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(TickColour(shot, i), want[i]) << kBoxes[i].caption;
    // Written back as 1 and 0, each line in its place and in the file's
    // spelling of its key.
    EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), DesktopFile("1", "0", "0", "0"));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")),
              "$ANIMATIONS,\"1\"\r\n$ConfirmExit,\"0\"\r\n$GreyOutOnMsgBox,\"1\"\r\n"
              "$TipOfTheDay,\"0\"\r\n");
}

// ---------------------------------------------------------------------------
// The targets box and the descriptions box

TEST_F(OtherSettingsTest, WithoutDescriptionsTheTargetsBoxIsGreyedAndKeepsItsState) {
    for (const char* targets : {"1", "0"}) {
        WriteBoth(DesktopFile("0", targets, "1", "1"), "");
        Outcome run = Open("shot greyed.png\nkey t\n" + ClickOn(kTargets) +
                           "key T\nmove 639 479\nshot after.png\nkey s\n");
        ASSERT_EQ(run.exitCode, 0) << targets;
        EXPECT_TRUE(run.Drew(CaptionLine(kTargets, kShadow))) << targets;
        EXPECT_FALSE(run.Drew(CaptionLine(kTargets, kText))) << targets;
        for (const char* name : {"greyed.png", "after.png"}) {
            const test::Image shot = Shot(name);
            EXPECT_TRUE(InsideIs(shot, kTargets, kWindow)) << name << " " << targets;
            EXPECT_TRUE(HotKeyLineIs(shot, kTargets, kWindow)) << name << " " << targets;
            EXPECT_TRUE(HotKeyLineIs(shot, kDescriptions, kText)) << name << " " << targets;
        }
        EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), DesktopFile("0", targets, "1", "1"));
        EXPECT_FALSE(run.desktopChanged) << targets;
        if (targets[0] == '1') Keep("greyed.png", "other_settings_greyed.png");
    }
}

TEST_F(OtherSettingsTest, UntickingDescriptionsGreysTargetsAndTickingRestoresThem) {
    for (const char* targets : {"1", "0"}) {
        WriteBoth(DesktopFile("1", targets, "1", "1"), "");
        // Off by its key, on again by a click on the box; in between the
        // targets box takes neither its key nor a click.
        Outcome run = Open("key d\nshot off.png\nkey t\n" + ClickOn(kTargets) +
                           ClickOn(kDescriptions) + "move 639 479\nshot on.png\nkey s\n");
        ASSERT_EQ(run.exitCode, 0) << targets;
        const test::Image off = Shot("off.png"), on = Shot("on.png");
        EXPECT_EQ(TickColour(off, kDescriptions), kTextbox) << targets;
        EXPECT_TRUE(InsideIs(off, kTargets, kWindow)) << targets;
        EXPECT_TRUE(HotKeyLineIs(off, kTargets, kWindow)) << targets;
        EXPECT_TRUE(run.Drew(CaptionLine(kTargets, kShadow))) << targets;

        EXPECT_EQ(TickColour(on, kDescriptions), kTick) << targets;
        EXPECT_EQ(TickColour(on, kTargets), targets[0] == '1' ? kTick : kTextbox) << targets;
        EXPECT_TRUE(HotKeyLineIs(on, kTargets, kText)) << targets;
        // The caption is black again: the last drawing of it is.
        std::string last;
        for (const std::string& l : run.log) {
            if (l.ends_with(" 2 Show link targets")) last = l;
        }
        EXPECT_EQ(last, CaptionLine(kTargets, kText)) << targets;

        EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), DesktopFile("1", targets, "1", "1"));
        EXPECT_TRUE(run.desktopChanged) << targets;
    }
}

TEST_F(OtherSettingsTest, TheTargetsBoxChangesByClickAndKeyWhileEnabled) {
    Outcome run = Open(ClickOn(kTargets) + "move 639 479\nshot clicked.png\nkey s\n");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(TickColour(Shot("clicked.png"), kTargets), kTextbox);
    EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), DesktopFile("1", "0", "1", "1"));
    EXPECT_TRUE(run.desktopChanged);

    fs::remove(Config("DESKTOP.CFG"));
    Outcome keyed = Open("key t\nkey t\nkey t\nkey s\n");
    ASSERT_EQ(keyed.exitCode, 0);
    EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), DesktopFile("1", "0", "1", "1"));
    EXPECT_TRUE(keyed.desktopChanged);
}

// ---------------------------------------------------------------------------
// DesktopChanged

TEST_F(OtherSettingsTest, OnlyTheTwoLinkTextBoxesMarkTheDesktopChangedEvenWhenCancelled) {
    struct Case {
        std::string steps;
        bool changed;
    };
    const Case cases[] = {
        {"key d\n", true},
        {"key t\n", true},
        {"key d\nkey d\n", true},
        {ClickOn(kDescriptions), true},
        {ClickOn(kTargets), true},
        {"key m\nkey r\nkey a\nkey x\nkey g\nkey w\n", false},
        {ClickOn(kLinkMenu) + ClickOn(kLinkRemoval) + ClickOn(kAnimations) + ClickOn(kExit) +
             ClickOn(kGreyOut) + ClickOn(kTip),
         false},
        {"", false},
    };
    for (const Case& c : cases) {
        Outcome run = Open(c.steps + "key Esc\n");
        ASSERT_EQ(run.exitCode, 0) << c.steps;
        EXPECT_EQ(run.desktopChanged, c.changed) << c.steps;
        EXPECT_FALSE(test::Exists(Config("DESKTOP.CFG"))) << c.steps;
        EXPECT_FALSE(test::Exists(Config("NELVO.CFG"))) << c.steps;
    }
}

// ---------------------------------------------------------------------------
// Save and Cancel

TEST_F(OtherSettingsTest, SaveWritesAllEightKeysEvenWhenNothingChanged) {
    // Both files missing: each is made with its four keys.
    Outcome run = Open("key s\n");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), DesktopFile("1", "1", "1", "1"));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), NelvoFile("1", "1", "0", "1"));
    EXPECT_FALSE(run.Said("Could not save the settings"));
    EXPECT_FALSE(run.desktopChanged);

    // Some keys there, among others of other parts: those stay, the ones
    // there are rewritten in place, the missing ones are added.
    WriteBoth("$ConfirmLinkDelete,\"0\"\r\n; links\r\n",
              "$ThemeFile,\"Ocean\"\r\n$TipOfTheDay,\"0\"\r\n$TipLastShown,\"5.3\"\r\n");
    Outcome again = Open(kClickSave);
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")),
              "$ConfirmLinkDelete,\"0\"\r\n; links\r\n$ShowLinkDescriptions,\"1\"\r\n"
              "$ShowLinkTargetFiles,\"1\"\r\n$LinkMenuOnLeftClick,\"1\"\r\n");
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")),
              "$ThemeFile,\"Ocean\"\r\n$TipOfTheDay,\"0\"\r\n$TipLastShown,\"5.3\"\r\n"
              "$Animations,\"1\"\r\n$ConfirmExit,\"1\"\r\n$GreyOutOnMsgbox,\"0\"\r\n");
}

TEST_F(OtherSettingsTest, EachKeyTogglesItsBoxAndUpperCaseKeysWorkToo) {
    Outcome run = Open("type TMRAXGWD\nshot toggled.png\nkey S\n");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), DesktopFile("0", "0", "0", "0"));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), NelvoFile("0", "0", "1", "0"));
    EXPECT_TRUE(run.desktopChanged);
    const test::Image shot = Shot("toggled.png");
    EXPECT_TRUE(InsideIs(shot, kTargets, kWindow));
    for (int i : {kDescriptions, kLinkMenu, kLinkRemoval, kAnimations, kExit, kTip}) {
        EXPECT_EQ(TickColour(shot, i), kTextbox) << kBoxes[i].caption;
    }
    EXPECT_EQ(TickColour(shot, kGreyOut), kTick);

    // The six by clicks on their boxes.
    fs::remove(Config("DESKTOP.CFG"));
    fs::remove(Config("NELVO.CFG"));
    Outcome clicked = Open(ClickOn(kLinkMenu) + ClickOn(kLinkRemoval) + ClickOn(kAnimations) +
                           ClickOn(kExit) + ClickOn(kGreyOut) + ClickOn(kTip) + "key s\n");
    ASSERT_EQ(clicked.exitCode, 0);
    EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), DesktopFile("1", "1", "0", "0"));
    EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), NelvoFile("0", "0", "1", "0"));
    EXPECT_FALSE(clicked.desktopChanged);
}

TEST_F(OtherSettingsTest, CancelWritesNothing) {
    const std::string desktop = DesktopFile("1", "0", "1", "0") + "note\r\n";
    const std::string nelvo = "$ThemeFile,\"Ocean\"\r\n" + NelvoFile("1", "0", "1", "0");
    for (const std::string& cancel :
         {std::string("key c\n"), std::string("key C\n"), std::string("key Esc\n"), kClickCancel}) {
        WriteBoth(desktop, nelvo);
        Outcome run = Open("type dtmraxgw\n" + ClickOn(kTip) + cancel);
        ASSERT_EQ(run.exitCode, 0) << cancel;
        EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), desktop) << cancel;
        EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), nelvo) << cancel;
        EXPECT_TRUE(run.desktopChanged) << cancel;
    }
}

TEST_F(OtherSettingsTest, SettingsThatCannotBeWrittenAreReportedAndNothingIsLost) {
    struct Case {
        bool desktopBlocked, nelvoBlocked;
        const char* named;
    };
    const Case cases[] = {
        {true, false, "written to DESKTOP.CFG."},
        {false, true, "written to NELVO.CFG."},
        {true, true, "written to DESKTOP.CFG and NELVO.CFG."},
    };
    const std::string desktop = "$ShowLinkDescriptions,\"0\"\r\nnote\r\n";
    const std::string nelvo = "$ThemeFile,\"Ocean\"\r\n$ConfirmExit,\"0\"\r\n";
    for (const Case& c : cases) {
        WriteBoth(desktop, nelvo);
        fs::remove_all(Config("DESKTOP.TMP"));
        fs::remove_all(Config("NELVO.TMP"));
        // A directory where the temporary file would go: no write succeeds.
        if (c.desktopBlocked) fs::create_directory(Config("DESKTOP.TMP"));
        if (c.nelvoBlocked) fs::create_directory(Config("NELVO.TMP"));
        Outcome run = Open("key m\nkey a\nkey s\nshot failed.png\nkey Enter\n");
        ASSERT_EQ(run.exitCode, 0) << c.named;
        EXPECT_TRUE(run.Said(" 1 Could not save the settings")) << c.named;
        EXPECT_TRUE(run.Said(c.named)) << c.named;
        if (c.desktopBlocked) {
            EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")), desktop) << c.named;
        } else {
            EXPECT_EQ(test::ReadFile(Config("DESKTOP.CFG")),
                      "$ShowLinkDescriptions,\"0\"\r\nnote\r\n$ShowLinkTargetFiles,\"1\"\r\n"
                      "$LinkMenuOnLeftClick,\"0\"\r\n$ConfirmLinkDelete,\"1\"\r\n")
                << c.named;
        }
        if (c.nelvoBlocked) {
            EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")), nelvo) << c.named;
        } else {
            EXPECT_EQ(test::ReadFile(Config("NELVO.CFG")),
                      "$ThemeFile,\"Ocean\"\r\n$ConfirmExit,\"0\"\r\n$Animations,\"0\"\r\n"
                      "$GreyOutOnMsgbox,\"0\"\r\n$TipOfTheDay,\"1\"\r\n")
                << c.named;
        }
        if (c.desktopBlocked && c.nelvoBlocked) Keep("failed.png", "other_settings_failed.png");
    }
}

}  // namespace
