// The About box, the Execute dialog and the exit request, through the real
// executable started inside a boot cycle and driven by a script. The desktop
// empties the keyboard buffer when it starts, so every script waits first.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"
#include "nelvolib.h"
#include "platform.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

using Text = test::LoggedText;

// The link of a test's desktop, its icon at (300, 300).
LinkType MakeLink(const std::string& command, const std::string& parameters,
                  const std::string& path, Flag pause) {
    LinkType link;
    link.Caption.Store("Notes");
    link.Command.Store(command);
    link.Parameters.Store(parameters);
    link.Path.Store(path);
    link.IconName.Store("DOCUMENT");
    link.PauseAfter = pause;
    link.X = 300;
    link.Y = 300;
    return link;
}

// An install at the desktop: one link (so that no reset is reported), no
// tip of the day, and the settings a test adds.
struct Desktop {
    test::Install install;

    explicit Desktop(const std::string& settings = "",
                     const LinkType& link = MakeLink("NOTES.TXT", "", "", 0)) {
        install.CopyData();
        install.StartCycle();
        std::string bytes("\x01\x00", 2);
        bytes.append(reinterpret_cast<const char*>(&link), sizeof link);
        test::WriteFile(install.Dir() + "/DATA/CONFIG/DESKLINK.DAT", bytes);
        test::WriteFile(install.Dir() + "/DATA/CONFIG/NELVO.CFG",
                        "$TipOfTheDay,\"0\"\r\n" + settings);
    }

    std::string File(const std::string& name) const { return install.drive / name; }

    test::RunResult Run(const std::string& script) const {
        fs::remove(File("text.log"));
        return install.Shell({}, script, {{"NELVO_TEXTLOG", File("text.log")}});
    }

    std::vector<Text> Texts() const { return test::ReadTextLog(File("text.log")); }
    bool Drew(const std::string& text) const {
        std::vector<Text> texts = Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const Text& t) { return t.text == text; });
    }

    // Two screenshots of the script are the same picture.
    bool Same(const std::string& shot1, const std::string& shot2) const {
        test::Image a, b;
        return test::ReadPng(File(shot1), a) && test::ReadPng(File(shot2), b) &&
               a.width == b.width && a.height == b.height && a.rgb == b.rgb;
    }

    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(install.Dir() + "/DATA/TEMP")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

// ---------------------------------------------------------------------------
// About

TEST(AboutBox, ShowsTheShellAndItsCreditsOnThePanel) {
    Desktop desktop;
    test::RunResult r = desktop.Run("wait 2\nkey a\nwait 1\nkey Enter\nwait 1\n");
    ASSERT_EQ(r.exitCode, 3) << r.err;

    // Every text on the white panel, in the order drawn.
    std::vector<Text> panel;
    for (const Text& t : desktop.Texts()) {
        if ((t.x == 168 || t.x == 210) && t.y >= 106 && t.y <= 338) panel.push_back(t);
    }
    std::map<int, std::string> lines;  // by row, texts at x 168
    for (const Text& t : panel) {
        EXPECT_EQ(t.colour, 0) << t.text;
        if (t.x == 168) lines[t.y] = t.text;
    }
    ASSERT_GE(panel.size(), 2u);
    EXPECT_EQ(panel[0].y, 117);
    EXPECT_EQ(panel[0].font, 1);
    EXPECT_EQ(panel[0].text, "The Nelvo Graphical Shell");
    EXPECT_EQ(panel[1].y, 131);
    EXPECT_EQ(panel[1].font, 2);
    EXPECT_EQ(panel[1].text, "Version 1.1.0");

    // The author credit starts at row 153 (a credit too wide for the panel
    // goes on below it, before the font credit).
    std::string credit;
    for (const auto& [y, text] : lines) {
        if (y >= 153 && y < 195) credit += (credit.empty() ? "" : " ") + text;
    }
    EXPECT_TRUE(lines.count(153));
    EXPECT_EQ(credit, kAuthorCredit);
    for (int y : {195, 279, 293, 307, 321}) EXPECT_FALSE(lines[y].empty()) << "row " << y;
    EXPECT_TRUE(desktop.Drew("Close"));

    // Every line ends inside the panel (x 162 to 479), measured with the
    // shell's own fonts.
    setenv("NELVO_DRIVE_C", desktop.install.drive.path().c_str(), 1);
    setenv("NELVO110", "C:\\NELVO", 1);
    test::StartPlatform();
    ASSERT_EQ(LoadFonts(), kTrue);
    for (const Text& t : panel) {
        EXPECT_LE(t.x + TextWidth(t.text, static_cast<int16_t>(t.font)), 479) << t.text;
    }
    unsetenv("NELVO_DRIVE_C");
    unsetenv("NELVO110");
}

TEST(AboutBox, ClosesOnCEnterEscAndItsButton) {
    for (const char* close : {"key C", "key c", "key Enter", "key Esc", "click 320 359"}) {
        SCOPED_TRACE(close);
        Desktop desktop;
        // The pointer rests where the button will be, so both pictures have it there.
        test::RunResult r = desktop.Run("move 320 359\nwait 2\nshot before.png\nkey a\nwait 1\n" +
                                        std::string(close) + "\nwait 1\nshot after.png\n");
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_TRUE(desktop.Drew("The Nelvo Graphical Shell"));
        EXPECT_TRUE(desktop.Same("before.png", "after.png")) << "the desktop is back";
    }
}

// ---------------------------------------------------------------------------
// Execute

constexpr const char* kOpenExecute = "wait 2\nshot before.png\nkey x\nwait 1\n";
// Clears the "C:\" the box starts with.
constexpr const char* kEditAndClear =
    "key n\nwait 1\nkey Backspace\nkey Backspace\nkey Backspace\n";

TEST(ExecuteDialog, LeavesTheDesktopAsItWasWhenNothingIsGiven) {
    const std::string cases[] = {
        "key Enter\n",                                                  // C:\ as it stands
        "key Esc\n",                                                    // cancelled
        "key c\n",                                                      // cancelled by its hot key
        std::string(kEditAndClear) + "type MEM\nkey Enter\nkey Esc\n",  // edited, then cancelled
        std::string(kEditAndClear) + "type C:\\\nkey Enter\nkey Enter\n",  // "C:\" typed again
    };
    for (const std::string& answer : cases) {
        SCOPED_TRACE(answer);
        Desktop desktop;
        test::RunResult r =
            desktop.Run(std::string(kOpenExecute) + answer + "wait 1\nshot after.png\n");
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_TRUE(desktop.Drew("Execute program or command"));
        EXPECT_TRUE(desktop.Drew("You can also use this dialog to open any file"));
        EXPECT_TRUE(desktop.Drew("associated with a program (like README.TXT)."));
        EXPECT_TRUE(desktop.Drew("C:\\"));
        EXPECT_FALSE(test::Exists(desktop.install.Temp("RUN.BAT")));
        EXPECT_TRUE(desktop.Same("before.png", "after.png")) << "the desktop is back";
    }
}

TEST(ExecuteDialog, RunsATypedCommandAndPausesAfterIt) {
    Desktop desktop;
    test::RunResult r = desktop.Run(std::string(kOpenExecute) + kEditAndClear +
                                    "type MEM /C\nkey Enter\nwait 1\nkey Enter\nwait 1\n");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(test::ReadFile(desktop.install.Temp("RUN.BAT")),
              "@ECHO OFF\r\nMEM /C\r\nPAUSE\r\nC:\r\nCD C:\\NELVO\r\n");
    EXPECT_TRUE(test::Exists(desktop.install.Temp("DESKTOP.INT"))) << "the desktop was saved";
}

TEST(ExecuteDialog, ADocumentOfTheShellItselfComesBackToTheDesktop) {
    Desktop desktop;  // the shipped FILETYPE.CFG gives TXT to the shell
    test::RunResult r = desktop.Run(std::string(kOpenExecute) + kEditAndClear +
                                    "type README.TXT\nkey Enter\nwait 1\nkey Enter\nwait 1\n"
                                    "key Enter\nwait 1\nshot after.png\n");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_FALSE(test::Exists(desktop.install.Temp("RUN.BAT")));
    // The viewer is asked for it, and says it is not there.
    EXPECT_TRUE(desktop.Drew("File not found"));
    EXPECT_TRUE(desktop.Drew("README.TXT"));
    EXPECT_TRUE(desktop.Same("before.png", "after.png")) << "the desktop is back";
}

// ---------------------------------------------------------------------------
// Opening a link (a left click opens it at once with the link menu off)

TEST(OpenLink, StartsWhatTheLinkStandsFor) {
    struct Case {
        LinkType link;
        std::string shown;  // the caption of the window opened; empty: RUN.BAT is written
        std::string batch = "";
        std::string close = "Esc";  // the key that closes the window
    };
    const std::string cr = "\r";
    const Case cases[] = {
        {MakeLink("(accessory)", "", cr + "TICTAC", 0), "Tic Tac Toe for Nelvo", "", "c"},
        {MakeLink("(accessory)", "", cr + "CONFIG", 0), "Configuration"},
        {MakeLink("(accessory)", "", cr + "TEXTVIEW", 0), "Textviewer"},
        {MakeLink("(accessory)", "", cr + "CALC", 0), "Calculator"},
        {MakeLink("DOCS\\CHANGES.TXT", "", "%NELVO110%\\", 0),
         "Textviewer - C:\\NELVO\\DOCS\\CHANGES.TXT"},
        {MakeLink("EDIT.COM", "/H", "C:\\DOCS\\", -1), "",
         "@ECHO OFF\r\nC:\r\nCD\\\r\nCD C:\\DOCS\r\nEDIT.COM /H\r\nPAUSE\r\n"
         "C:\r\nCD C:\\NELVO\r\n"},
        // Only the module names in capitals are built in; the CR of such a
        // path would start a line of its own in RUN.BAT, and is refused.
        {MakeLink("(accessory)", "", cr + "calc", 0), "Could not start the program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.Path.Read());
        Desktop desktop("", c.link);
        test::WriteFile(desktop.install.Dir() + "/DATA/CONFIG/DESKTOP.CFG",
                        "$LinkMenuOnLeftClick,\"0\"\r\n");
        test::RunResult r = desktop.Run(
            "move 316 316\nwait 2\nshot before.png\n"
            "click 316 316\nwait 1\nkey " +
            c.close + "\nwait 1\nshot after.png\n");
        if (c.shown.empty()) {
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_EQ(test::ReadFile(desktop.install.Temp("RUN.BAT")), c.batch);
        } else {
            EXPECT_EQ(r.exitCode, 3) << r.err;
            EXPECT_TRUE(desktop.Drew(c.shown));
            EXPECT_FALSE(test::Exists(desktop.install.Temp("RUN.BAT")));
            EXPECT_TRUE(desktop.Same("before.png", "after.png")) << "the desktop is back";
        }
    }
}

// ---------------------------------------------------------------------------
// Exit

constexpr const char* kQuestion = "Exit The Nelvo Graphical Shell";

TEST(ExitRequest, AsksAndEndsTheBootCycleOnYes) {
    for (const char* key : {"e", "E", "Esc"}) {
        SCOPED_TRACE(key);
        Desktop desktop;
        test::RunResult r = desktop.Run("wait 2\nkey " + std::string(key) + "\nwait 1\nkey y\n");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(desktop.Drew(kQuestion));
        EXPECT_TRUE(desktop.Drew("Question"));
        EXPECT_TRUE(desktop.Drew("This will exit Nelvo and return you to the DOS"));
        EXPECT_TRUE(desktop.Drew("prompt. Are you sure?"));
        EXPECT_TRUE(desktop.TempFiles().empty()) << "the boot cycle's files are cleared";
    }
}

TEST(ExitRequest, NoLeavesTheDesktopWithItsMenuBar) {
    for (const char* no : {"key n", "key N", "key Esc"}) {
        SCOPED_TRACE(no);
        Desktop desktop;
        test::RunResult r = desktop.Run("wait 2\nshot before.png\nkey e\nwait 1\n" +
                                        std::string(no) + "\nwait 1\nshot after.png\n");
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_TRUE(desktop.Drew(kQuestion));
        EXPECT_TRUE(test::Exists(desktop.install.Temp("RUNSTAT.TMP")));
        EXPECT_TRUE(desktop.Same("before.png", "after.png"));
    }
}

TEST(ExitRequest, AsksOnlyWhenConfirmExitIsExactlyOne) {
    for (const char* value : {"0", " 1", "1.0", ""}) {
        SCOPED_TRACE("\"" + std::string(value) + "\"");
        Desktop desktop("$ConfirmExit,\"" + std::string(value) + "\"\r\n");
        test::RunResult r = desktop.Run("wait 2\nkey e\nwait 2\n");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(desktop.Drew(kQuestion));
        EXPECT_TRUE(desktop.TempFiles().empty());
    }
}

}  // namespace
