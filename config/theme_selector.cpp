// The theme selector: steps through the theme files of DATA\THEMES, showing
// each as a miniature desktop drawn by the library's own widgets in that
// theme's colours, and writes the chosen one to NELVO.CFG. The new colours
// are put in force by the configuration window when it closes.
//
// LoadThemeFile, which reads one theme file into the colour roles, lives here
// too; the configuration window uses it again on closing.

#include "config.h"
#include "platform.h"

namespace {

// The next key, letters in small letters; "" when none is waiting.
void MakeButton(ButtonType& button, int16_t x, int16_t width, const char* caption, int16_t hotKey) {
    SetArea(button, x, 380, width, 22);
    button.Caption.Store(caption);
    button.HotKey = hotKey;
}

// The miniature desktop inside the preview frame.
struct Preview {
    WindowType window;
    TextBoxType textBox;
    ButtonType up;
    ButtonType down;
    IconType link;

    Preview() {
        SetArea(window, 190, 150, 260, 145);
        window.Caption.Store(kShellName);
        SetArea(textBox, 202, 224, 236, 19);
        SetArea(up, 204, 261, 111, 22);
        up.Caption.Store("Button up");
        SetArea(down, 323, 261, 111, 22);
        down.Caption.Store("Button down");
        SetArea(link, 270, 320, -1, -1);
        link.ImageName.Store("LOGO");
    }

    // Draws the theme at ThemeIndex with its name and author, then puts the
    // theme in force back into the colour roles.
    void Show(ConfigState& config) {
        LoadThemeFile(config, config.ThemeList[static_cast<size_t>(config.ThemeIndex)]);
        MouseHide();
        pc::FillBox(172, 132, 468, 368, Theme.ClrDesktop);
        MouseShow();

        DrawWindow(window);
        DrawTextBox(textBox, "Textbox contents", kTrue);
        DrawButton(up, kFalse);
        DrawButton(down, kTrue);
        DrawIcon(link);
        DrawText("This is a preview of the theme.", 202, 182, Theme.ClrWindowText, 1);
        DrawText("This is a preview of the theme.", 202, 198, Theme.ClrWindowText, 2);
        DrawText("Preview link", 308, 324, Theme.ClrDesktopText, 1);
        DrawText("preview.exe", 308, 338, Theme.ClrDesktopText, 2);

        // The roles hold the previewed theme now: the strip and the values
        // take the selector window's own colours from the screen.
        const int background = pc::Point(164, 150);
        MouseHide();
        pc::FillBox(268, 95, 470, 125, background);
        MouseShow();
        const int16_t text = static_cast<int16_t>(pc::Point(178, 100));
        DrawText(config.LoadedThemeName, 273, 98, text, 2);
        DrawText(config.LoadedThemeAuthor, 273, 113, text, 2);

        LoadThemeFile(config, Theme.ActiveTheme);
    }
};

// Fills ThemeList from the theme directory and points ThemeIndex at the
// theme ThemeFile names (the first one when none matches).
void FindThemes(ConfigState& config) {
    config.ThemeList.clear();
    config.ThemeIndex = 0;
    for (std::string name = pc::Dir(BasePath() + "DATA\\THEMES\\*.THM"); !name.empty();
         name = pc::DirNext()) {
        config.ThemeList.push_back(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0));
        const std::string setting = ReadSetting(kNelvoCfg, "ThemeFile", "DEFAULT");
        if (pc::UpperAscii(config.ThemeList.back()) == pc::UpperAscii(setting)) {
            config.ThemeIndex = static_cast<int>(config.ThemeList.size()) - 1;
        }
    }
}

}  // namespace

void LoadThemeFile(ConfigState& config, std::string name) {
    const std::string upper = pc::UpperAscii(name);
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".THM") != 0) name += ".THM";
    const std::string file = "DATA\\THEMES\\" + name;

    config.LoadedThemeName = ReadSetting(file, "ThemeName", "Untitled theme");
    config.LoadedThemeAuthor = ReadSetting(file, "ThemeAuthor", "Unknown author");
    // Unlike the start-up theme, a theme file without ClrTitlebar gives a
    // blue title bar here.
    ReadThemeColours(file, 1);
}

void ThemeSelector(ConfigState& config) {
    WindowType window;
    SetArea(window, 158, 66, 324, 347);
    window.Caption.Store("Theme selector");
    ButtonType previous, select, cancel, next;
    MakeButton(previous, 170, 45, "<-", 0);
    MakeButton(select, 247, 69, "Select", 1);
    MakeButton(cancel, 324, 69, "Cancel", 1);
    MakeButton(next, 425, 45, "->", 0);
    AreaType frame;
    SetArea(frame, 170, 130, 300, 240);
    Preview preview;

    DrawWindow(window);
    DrawButton(previous, kFalse);
    DrawButton(select, kFalse);
    DrawButton(cancel, kFalse);
    DrawButton(next, kFalse);
    DrawFrame(frame, 15, Theme.Clr3DShadow);
    MouseHide();
    DrawText("Theme name:", 170, 98, Theme.ClrWindowText, 1);
    DrawText("Theme author:", 170, 113, Theme.ClrWindowText, 1);
    MouseShow();

    FindThemes(config);
    if (config.ThemeList.empty()) {
        MsgBox("No theme files found.",
               "Nelvo could not find any theme files. Make sure that the\r"
               "themes are in DATA\\THEMES, and try again.",
               4);
        return;
    }

    const int count = static_cast<int>(config.ThemeList.size());
    preview.Show(config);
    for (;;) {
        const std::string key = ReadKey();
        if (ButtonClicked(select) || key == "s" || key == kEnter) {
            const std::string& chosen = config.ThemeList[static_cast<size_t>(config.ThemeIndex)];
            if (WriteSetting(kNelvoCfg, "ThemeFile", chosen)) {
                config.DesktopChanged = true;
                Theme.ActiveTheme = chosen;
                return;
            }
            // Nothing has changed: the old settings file is whole and the
            // user may try again or cancel.
            MsgBox("Could not save the theme",
                   "Nelvo could not write the setting to DATA\\CONFIG\\NELVO.CFG.\r"
                   "The theme in force stays as it was.",
                   4);
        } else if (ButtonClicked(cancel) || key == "c" || key == kEsc) {
            return;
        } else if (ButtonClicked(next) || key == kRight) {
            config.ThemeIndex = config.ThemeIndex + 1 >= count ? 0 : config.ThemeIndex + 1;
            preview.Show(config);
        } else if (ButtonClicked(previous) || key == kLeft) {
            config.ThemeIndex = config.ThemeIndex - 1 < 0 ? count - 1 : config.ThemeIndex - 1;
            preview.Show(config);
        }
    }
}
