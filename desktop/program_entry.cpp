// The program entry, the boot and the end of a boot cycle.
#include "desktop.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

// Every temporary file of a boot cycle, in the order they are cleared.
constexpr const char* kTempPatterns[] = {"*.DAT", "*.TMP", "*.INT", "*.BLU", "*.RED", "*.GRN"};
// The temporary files of the saves in DATA\CONFIG (settings and links).
constexpr const char* kConfigTemps[] = {"NELVO.TMP", "DESKTOP.TMP", "FILETYPE.TMP", "DESKLINK.TMP"};

void ShowBanner() {
    pc::TextColor(15, 0);
    pc::PrintLine("");
    pc::PrintLine("  " + std::string(kShellName));
    pc::TextColor(7, 0);
    pc::PrintLine("  " + std::string(kShellVersion));
    pc::PrintLine("");
    pc::PrintLine("  " + std::string(kAuthorCredit));
    pc::PrintLine("");
}

[[noreturn]] void BootSequence() {
    std::string base = BasePath();

    // Nothing of the preparation may stop the boot: failures are passed over.
    pc::ChDrive(base[0]);
    std::string dir = base.substr(0, base.size() - 1);
    pc::ChDir(dir.size() == 2 ? dir + "\\" : dir);
    pc::MkDir("DATA");
    if (pc::ChDir("DATA")) {
        for (const char* sub : {"TEMP", "CONFIG", "FONTS", "IMAGES", "THEMES"}) pc::MkDir(sub);
        pc::ChDir("..");
    }
    for (const char* pattern : kTempPatterns) pc::Kill(base + "DATA\\TEMP\\" + pattern);
    // What an interrupted save left of the settings and links: the shell's
    // own temporary names only; anything else there is the user's.
    for (const char* temp : kConfigTemps) pc::DeleteFile(base + "DATA\\CONFIG\\" + temp);

    std::string runState = base + "DATA\\TEMP\\RUNSTAT.TMP";
    // It lives for the session: written out, without waiting for the disk.
    if (!pc::WriteWholeFile(runState, "1\r\n")) {
        pc::TextMode();
        pc::PrintLine("Nelvo could not write " + runState + ".");
        pc::PrintLine("Make sure the disk is not full or write-protected, and start Nelvo again.");
        pc::PrintLine("");
        pc::End(1);
    }

    pc::TextMode();
    pc::TextColor(7, 0);
    pc::ClearText();
    ShowBanner();
    Pause(1.9f);

    InitShell();
    DesktopMain();
}

}  // namespace

void ProgramEntry() {
    pc::OnWindowClose(ExitShell);
    if (pc::CommandLine() == "/BOOT") {
        std::string base = BasePath();
        if (base.empty() || !FileExists(base + "NELVO110.EXE")) {
            pc::TextMode();
            pc::ClearText();
            pc::PrintLine(
                "The environment variable NELVO110, which contains the path to Nelvo, is either");
            pc::PrintLine("not set or contains an invalid path.");
            pc::PrintLine("");
            pc::PrintLine("Run SETUP.EXE to fix this issue.");
            pc::PrintLine("");
            pc::End(1);
        }
        BootSequence();
    }
    InitShell();
    DesktopMain();
}

void ExitShell() {
    std::string base = BasePath();
    if (pc::CommandLine() != "/DEV") pc::Kill(base + "DATA\\TEMP\\*.DAT");
    for (const char* pattern : kTempPatterns) {
        if (std::string(pattern) != "*.DAT") pc::Kill(base + "DATA\\TEMP\\" + pattern);
    }
    pc::TextMode();
    pc::TextColor(7, 0);
    pc::End(1);
}
