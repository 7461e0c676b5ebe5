// The tip of the day: on the first desktop start of a day, one tip picked at
// random from DATA\DAILYTIP.DAT (a tip a line, "|" where a line breaks). The
// day and month of the last start that showed one are kept in TipLastShown.
#include <cmath>
#include <string>
#include <vector>

#include "desktop.h"
#include "platform.h"

// Day and month, each after a blank: " 5 3" for the 5th of March.
static std::string DayStamp() {
    return " " + std::to_string(pc::Day()) + " " + std::to_string(pc::Month());
}

void TipOfTheDay() {
    // On only for a value of exactly 1: 1.4 is off, unlike the rounded switches.
    if (SettingNumber(ReadSetting(kNelvoCfg, "TipOfTheDay", "1")) != 1.0) return;
    const std::string today = DayStamp();
    if (ReadSetting(kNelvoCfg, "TipLastShown", "") == today) return;

    const std::string tip = ReadDailyTip();
    MouseShow();
    if (!tip.empty()) {
        MsgBox("Did you know?", tip, 5);
    } else {
        MsgBox("Could not read daily tips",
               "Could not read daily tips from " + BasePath() + "DATA\\DAILYTIP.DAT." + '\r' +
                   "Make sure this file exists, and isn't corrupted.",
               4);
    }
    // The desktop shows the pointer again once the menu bar is in.
    MouseHide();
    // Also after a failure, so that a missing file is told once a day.
    WriteSetting(kNelvoCfg, "TipLastShown", today);
}

std::string ReadDailyTip() {
    const int handle = pc::FileOpen(BasePath() + "DATA\\DAILYTIP.DAT", pc::FileMode::Input);
    if (!handle) return std::string();
    // Entry 1 is there before anything is read, so an empty file picks an
    // empty tip; the lines then fill the entries from 1 on.
    std::vector<std::string> tips(1);
    size_t n = 0;
    std::string line;
    while (pc::FileLineInput(handle, line)) {
        if (n == 0) {
            tips[0] = line;
        } else {
            tips.push_back(line);
        }
        ++n;
    }
    pc::FileClose(handle);

    pc::Randomize(pc::Timer());
    const double r = pc::Rnd();
    size_t pick = static_cast<size_t>(std::floor(r * static_cast<double>(n)));
    if (pick >= tips.size()) pick = tips.size() - 1;
    std::string tip = tips[pick];
    for (char& c : tip) {
        if (c == '|') c = '\r';
    }
    return tip;
}
