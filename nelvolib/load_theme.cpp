// Loads the theme named by ThemeFile in NELVO.CFG into the colour roles. The
// defaults below are the built-in theme: they apply to every key that the
// theme file lacks, and to all of them when there is no theme file.
#include <algorithm>

#include "nelvolib.h"
#include "settings_reader.h"

namespace {

struct ColourRole {
    const char* key;
    const char* defaultValue;  // "" for the title bar: the caller's
    int16_t ThemeType::*role;
};

// In the order the keys are read.
const ColourRole kRoles[] = {
    {"ClrDesktop", "3", &ThemeType::ClrDesktop},
    {"ClrDesktopText", "0", &ThemeType::ClrDesktopText},
    {"ClrWindow", "7", &ThemeType::ClrWindow},
    {"ClrButton", "7", &ThemeType::ClrButton},
    {"ClrTextbox", "15", &ThemeType::ClrTextbox},
    {"ClrTextboxText", "0", &ThemeType::ClrTextboxText},
    {"ClrWindowText", "0", &ThemeType::ClrWindowText},
    {"ClrTitlebar", "", &ThemeType::ClrTitlebar},
    {"ClrTitlebarText", "15", &ThemeType::ClrTitlebarText},
    {"Clr3DLight", "7", &ThemeType::Clr3DLight},
    {"Clr3DShadow", "8", &ThemeType::Clr3DShadow},
    {"ClrSelect", "1", &ThemeType::ClrSelect},
    {"ClrSelectText", "15", &ThemeType::ClrSelectText},
};

}  // namespace

void ReadThemeColours(const std::string& themeFile, int16_t titlebarDefault) {
    const std::string titlebar = std::to_string(titlebarDefault);
    std::vector<SettingRead> reads;
    for (const ColourRole& entry : kRoles) {
        reads.push_back({entry.key, *entry.defaultValue ? entry.defaultValue : titlebar, ""});
    }
    // The thirteen keys of one theme, from the file as it is at this moment.
    ReadSettings(themeFile, reads);
    for (size_t i = 0; i < std::size(kRoles); ++i) {
        // Numbers outside 0-15 are kept (drawing uses the low four bits),
        // as far as a 16-bit role holds them.
        int value = RoundHalfEven(SettingNumber(reads[i].value));
        Theme.*kRoles[i].role = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
}

void LoadTheme() {
    Theme.ActiveTheme = ReadSetting(kNelvoCfg, "ThemeFile", "Default");
    ReadThemeColours("DATA\\THEMES\\" + Theme.ActiveTheme + ".THM", 0);
}
