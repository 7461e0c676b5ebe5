// The configuration program: the theme selector, the file association
// editor and the other settings.
#pragma once

#include <string>
#include <vector>

#include "nelvolib.h"

// What the configuration program keeps between its windows, owned by the
// desktop for the whole run of the shell.
struct ConfigState {
    // Set when a theme is selected or a setting that changes how desktop
    // links are drawn is toggled; never cleared while the shell runs.
    bool DesktopChanged = false;
    // The theme names the selector found; emptied when the window closes.
    std::vector<std::string> ThemeList = {""};
    int ThemeIndex = 0;
    std::string LoadedThemeName;
    std::string LoadedThemeAuthor;
};

// The configuration window, from drawing to closing. The caller saved the
// desktop as "DESKTOP". Returns -1 when the desktop changed: the screen has
// then been cleared in the theme in force and the caller draws the desktop's
// links on it; 0 when the saved desktop picture was put back.
Flag ConfigProgram(ConfigState& config);

void ThemeSelector(ConfigState& config);
// Reads a theme file (name with or without .THM) into the colour roles and
// the config's LoadedThemeName / LoadedThemeAuthor.
void LoadThemeFile(ConfigState& config, std::string name);
void FileAssociationEditor();
void OtherSettings(ConfigState& config);
