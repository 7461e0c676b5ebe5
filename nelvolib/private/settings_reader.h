// Several keys of one settings file read at one moment: the file is looked
// at once for all of them, as ReadSetting looks at it for one.
#pragma once

#include <string>
#include <vector>

struct SettingRead {
    std::string key;
    std::string defaultValue;
    std::string value;  // filled in
};

void ReadSettings(const std::string& file, std::vector<SettingRead>& reads);
