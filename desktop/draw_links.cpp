// The links on the desktop: each icon at its own pixel position with its
// texts beside or under it, and the raised frame that marks the link chosen
// with the keyboard.
#include <cstring>
#include <string>

#include "desktop.h"
#include "platform.h"

namespace {

bool SettingOn(const char* key) {
    return SettingRoundsToOne(kDesktopCfg, key, "1");
}

int16_t S(int value) {
    return static_cast<int16_t>(value);
}

void DrawOneLink(const LinkType& link, bool descriptions, bool targets) {
    const int x = link.X, y = link.Y;
    IconType icon;
    icon.X = link.X;
    icon.Y = link.Y;
    std::memcpy(icon.ImageName.bytes, link.IconName.bytes, sizeof icon.ImageName.bytes);
    DrawIcon(icon);

    if (!descriptions) return;
    if (targets) {
        DrawText(link.Caption.Raw(), S(x + 38), S(y + 4), Theme.ClrDesktopText, 1);
        const std::string second =
            IsBuiltIn(link) ? "Built-in" : pc::LowerAscii(link.Command.Raw());
        DrawText(second, S(x + 38), S(y + 18), Theme.ClrDesktopText, 2);
    } else {
        const int width = TextWidth(link.Caption.Read(), 2);
        const int left = RoundHalfEven(x + 16 - width / 2.0);
        DrawText(link.Caption.Raw(), S(left), S(y + 38), Theme.ClrDesktopText, 2);
    }
}

}  // namespace

void DrawLinks() {
    if (Desktop().Links.empty()) return;
    static const char kNoCaption[sizeof Desktop().Links[0].Caption.bytes] = {};
    const LinkType& first = Desktop().Links[0];
    if (first.IconName.Read().empty() ||
        std::memcmp(first.Caption.bytes, kNoCaption, sizeof kNoCaption) == 0) {
        return;
    }
    MouseHidden hidden;
    // How the texts go, as the settings say when the drawing begins.
    const bool descriptions = SettingOn("ShowLinkDescriptions");
    const bool targets = SettingOn("ShowLinkTargetFiles");
    for (const LinkType& link : Desktop().Links) DrawOneLink(link, descriptions, targets);
}

void HighlightOn(int index) {
    if (index < 0 || index >= static_cast<int>(Desktop().Links.size())) return;
    const LinkType& link = Desktop().Links[index];
    MouseHidden hidden;
    Desktop().SelectedIcon.X = link.X;
    Desktop().SelectedIcon.Y = link.Y;
    std::memcpy(Desktop().SelectedIcon.ImageName.bytes, link.IconName.bytes,
                sizeof Desktop().SelectedIcon.ImageName.bytes);
    // Set field by field: SetArea would take an X or Y of -1 as "unchanged".
    ButtonType frame;
    frame.X = S(link.X - 3);
    frame.Y = S(link.Y - 3);
    frame.Width = 38;
    frame.Height = 38;
    DrawButton(frame, kFalse);
    DrawIcon(Desktop().SelectedIcon);
}

void HighlightOff(int index) {
    if (index < 0 || index >= static_cast<int>(Desktop().Links.size())) return;
    const int x = Desktop().Links[index].X, y = Desktop().Links[index].Y;
    MouseHidden hidden;
    pc::FillBox(x - 3, y - 3, x + 35, y + 35, Theme.ClrDesktop);
    DrawIcon(Desktop().SelectedIcon);
}
