// The configuration program: the theme selector, the file association
// editor and the other settings.
#pragma once

#include <string>
#include <vector>

#include "nelvolib.h"

// Set when a theme is selected or a setting that changes how desktop links
// are drawn is toggled; never cleared while the shell runs.
extern bool DesktopChanged;
// The theme names the selector found; emptied when the window closes.
extern std::vector<std::string> ThemeList;
extern int ThemeIndex;
extern std::string LoadedThemeName;
extern std::string LoadedThemeAuthor;

// The configuration window, from drawing to closing. The caller saved the
// desktop as "DESKTOP". Returns -1 when the desktop changed: the screen has
// then been cleared in the theme in force and the caller draws the desktop's
// links on it; 0 when the saved desktop picture was put back.
Flag ConfigProgram();

void ThemeSelector();
// Reads a theme file (name with or without .THM) into the colour roles and
// LoadedThemeName / LoadedThemeAuthor.
void LoadThemeFile(std::string name);
void FileAssociationEditor();
void OtherSettings();
