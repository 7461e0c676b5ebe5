// The start of every run of the shell.
#include "nelvolib.h"
#include "platform.h"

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

    if (!FileExists(BasePath() + "DATA\\TEMP\\RUNSTAT.TMP") &&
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

    // PLACEHOLDER: the fonts, the theme and the graphics screen follow here.
}
