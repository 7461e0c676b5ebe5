// The configuration window: three choices (theme selector, file associations,
// other settings) and Close. Each choice opens its window over this one; the
// picture saved as "CONF" just before is what wipes it away again. Closing
// either puts the saved desktop back or, when something that changes the
// desktop's look was set, clears the screen in the theme the settings name.
#include "config.h"
#include "platform.h"

namespace {

// One of the three choices: a transparent icon button with a heading and two
// lines of description beside it, the heading's first letter its hot key.
struct Choice {
    int16_t y;
    const char* image;
    const char* heading;
    const char* line1;
    const char* line2;
    const char* key;
    int16_t underlineEnd;  // last x of the hot-key line
};

const Choice kChoices[] = {
    {154, "THEMES", "Theme selector", "Change the colors of the user interface. Nelvo comes",
     "with a collection of themes for you to choose from.", "t", 195},
    {214, "UNKNOWN", "File associations", "Enable or disable file associations, and define which",
     "programs should open different file types.", "f", 193},
    {274, "MISCOPT", "Other settings", "Tweak various aspects of Nelvo, like how the desktop",
     "acts and if certain things require confirmation.", "o", 195},
};
constexpr int kChoiceCount = 3;
constexpr int16_t kButtonX = 129;
constexpr int16_t kTextX = 189;

// The next key, letters in small letters; "" when none is waiting.
// Runs a sub-window over this one and wipes it away afterwards.
template <typename SubWindow>
void OpenOver(SubWindow subWindow) {
    SaveScreen("CONF");
    subWindow();
    RestoreScreen("CONF");
}

}  // namespace

Flag ConfigProgram(ConfigState& config) {
    WindowType window;
    SetArea(window, 115, 118, 410, 245);
    window.Caption.Store("Configuration");

    ButtonType buttons[kChoiceCount];
    IconType icons[kChoiceCount];
    for (int i = 0; i < kChoiceCount; ++i) {
        SetArea(buttons[i], kButtonX, kChoices[i].y, 46, 46);
        buttons[i].Transparent = kTrue;
        SetArea(icons[i], static_cast<int16_t>(kButtonX + 7),
                static_cast<int16_t>(kChoices[i].y + 7), -1, -1);
        icons[i].ImageName.Store(kChoices[i].image);
    }
    ButtonType close;
    SetArea(close, 420, 328, 0, 0);
    close.Caption.Store("Close");
    close.HotKey = 1;

    DrawWindow(window);
    for (ButtonType& button : buttons) DrawButton(button, kFalse);
    for (IconType& icon : icons) DrawIcon(icon);
    DrawButton(close, kFalse);

    for (const Choice& choice : kChoices) {
        DrawText(choice.heading, kTextX, choice.y, Theme.ClrWindowText, 1);
        DrawText(choice.line1, kTextX, static_cast<int16_t>(choice.y + 15), Theme.ClrWindowText, 2);
        DrawText(choice.line2, kTextX, static_cast<int16_t>(choice.y + 29), Theme.ClrWindowText, 2);
    }
    MouseHide();
    for (const Choice& choice : kChoices) {
        pc::Line(kTextX - 1, choice.y + 11, choice.underlineEnd, choice.y + 11,
                 Theme.ClrWindowText);
    }
    MouseShow();

    for (;;) {
        std::string key = ReadKey();
        // Every button is asked on every pass; a later click wins.
        for (int i = 0; i < kChoiceCount; ++i) {
            if (ButtonClicked(buttons[i])) key = kChoices[i].key;
        }
        if (ButtonClicked(close)) key = "c";

        if (key == kEsc || key == "c") break;
        if (key == "t") OpenOver([&config] { ThemeSelector(config); });
        if (key == "f") OpenOver(FileAssociationEditor);
        if (key == "o") OpenOver([&config] { OtherSettings(config); });
    }

    config.ThemeList.assign(1, "");
    if (!config.DesktopChanged) {
        RestoreScreen("DESKTOP");
        return kFalse;
    }
    // The desktop is drawn afresh in the theme the settings name; the caller
    // puts the links on it.
    LoadThemeFile(config, ReadSetting(kNelvoCfg, "ThemeFile", "Default"));
    MouseHide();
    pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
    MouseShow();
    return kTrue;
}
