// Settings read as switches.
#include "nelvolib.h"

// Counts a setting as on only when its number rounds to exactly 1: "1.2" is on, "2" is off.
bool SettingRoundsToOne(const std::string& file, const std::string& key,
                        const std::string& defaultValue) {
    return RoundHalfEven(SettingNumber(ReadSetting(file, key, defaultValue))) == 1;
}

bool AnimationsOn() {
    return SettingRoundsToOne(kNelvoCfg, "Animations", "1");
}
