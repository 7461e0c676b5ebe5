// The start of every run of the shell.
#include "nelvolib.h"
#include "platform.h"

namespace {

[[noreturn]] void FontsMissing() {
    pc::ClearText();
    pc::PrintLine("One or more font files were not found.");
    pc::PrintLine("Make sure the font files are in " + BasePath() + "DATA\\FONTS.");
    pc::PrintLine("");
    pc::PrintLine("Press any key to exit.");
    while (pc::Inkey().empty()) {
    }
    pc::End(1);
}

}  // namespace

void InitShell() {
    std::string command = pc::CommandLine();
    if (command.find("/VER") != std::string::npos || command.find("/?") != std::string::npos) {
        pc::PrintLine("");
        pc::PrintLine(kShellName);
        pc::PrintLine(kAuthorCredit);
        pc::PrintLine("");
        pc::PrintLine(kShellVersion);
        pc::PrintLine("");
        pc::End(0);
    }

    std::string base = BasePath();
    if (!FileExists(base + "DATA\\TEMP\\RUNSTAT.TMP") &&
        command.find("/DEV") == std::string::npos) {
        pc::ClearText();
        pc::PrintLine(
            "This program is a part of The Nelvo Graphical Shell and should not be executed");
        pc::PrintLine("directly from the command prompt.");
        pc::PrintLine("");
        pc::PrintLine("To start Nelvo, run NELVO.BAT. If that file doesn't exist, run SETUP.EXE.");
        pc::PrintLine("");
        pc::End(0);
    }

    // Every font is tested, even after one was found missing.
    bool found = true;
    for (const char* font : {"HEADING.FNT", "NORMAL.FNT", "SYSTEM.FNT"}) {
        if (!FileExists(base + "DATA\\FONTS\\" + font)) found = false;
    }
    // A font file too short to hold its font counts as missing too.
    if (!found || !LoadFonts()) FontsMissing();

    LoadTheme();

    while (!pc::Inkey().empty()) {
    }

    pc::GraphicsMode();
    if (FileExists(base + "DATA\\TEMP\\DESKTOP.INT")) {
        MouseHide();
        RestoreScreen("DESKTOP");
        MouseShow();
    } else {
        MouseHidden hidden;
        pc::Paint(0, 0, Theme.ClrDesktop, Theme.ClrDesktop);
    }
    // Visible whatever the driver's counter was when the process started.
    MouseShow();
    // The desktop as it was is on the screen at once; its links and menu bar
    // follow.
    pc::ShowScreen();
    // A settings file that is there but could not be read is not silently
    // taken for a missing one.
    TellUnreadableFiles();
}
