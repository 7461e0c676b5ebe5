// Loads the theme named by ThemeFile in NELVO.CFG into the colour roles. The
// defaults below are the built-in theme: they apply to every key that the
// theme file lacks, and to all of them when there is no theme file.
#include <algorithm>

#include "nelvolib.h"

namespace {

struct ColourRole {
    const char* key;
    const char* defaultValue;  // "" for the title bar: the caller's
    int16_t* role;
};

// In the order the keys are read.
const ColourRole kRoles[] = {
    {"ClrDesktop", "3", &ClrDesktop},
    {"ClrDesktopText", "0", &ClrDesktopText},
    {"ClrWindow", "7", &ClrWindow},
    {"ClrButton", "7", &ClrButton},
    {"ClrTextbox", "15", &ClrTextbox},
    {"ClrTextboxText", "0", &ClrTextboxText},
    {"ClrWindowText", "0", &ClrWindowText},
    {"ClrTitlebar", "", &ClrTitlebar},
    {"ClrTitlebarText", "15", &ClrTitlebarText},
    {"Clr3DLight", "7", &Clr3DLight},
    {"Clr3DShadow", "8", &Clr3DShadow},
    {"ClrSelect", "1", &ClrSelect},
    {"ClrSelectText", "15", &ClrSelectText},
};

}  // namespace

void ReadThemeColours(const std::string& themeFile, int16_t titlebarDefault) {
    const std::string titlebar = std::to_string(titlebarDefault);
    for (const ColourRole& entry : kRoles) {
        const std::string fallback = *entry.defaultValue ? entry.defaultValue : titlebar;
        // Numbers outside 0-15 are kept (drawing uses the low four bits),
        // as far as a 16-bit role holds them.
        int value = RoundHalfEven(SettingNumber(ReadSetting(themeFile, entry.key, fallback)));
        *entry.role = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
}

void LoadTheme() {
    ActiveTheme = ReadSetting("DATA\\CONFIG\\NELVO.CFG", "ThemeFile", "Default");
    ReadThemeColours("DATA\\THEMES\\" + ActiveTheme + ".THM", 0);
}
