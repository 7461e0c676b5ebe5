// The link editor: one dialog for a new link ("Add desktop link") and for an
// existing one ("Customize desktop link"). It works on copies of the link's
// fields and writes them back, and saves the list, only when the user saves.
#include <string>
#include <vector>

#include "desktop.h"
#include "platform.h"

namespace {

std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Every DATA\IMAGES\*.BIF in the order the directory search gives them,
// without the extension; "UNKNOWN" when there is none.
std::vector<std::string> IconList() {
    std::vector<std::string> names;
    for (std::string file = pc::Dir(BasePath() + "DATA\\IMAGES\\*.BIF"); !file.empty();
         file = pc::DirNext()) {
        names.push_back(file.substr(0, file.size() >= 4 ? file.size() - 4 : 0));
    }
    if (names.empty()) names.push_back("UNKNOWN");
    return names;
}

void DrawPreviewIcon(const std::string& name) {
    IconType icon;
    SetArea(icon, 304, 158, -1, -1);
    icon.ImageName.Store(name);
    DrawIcon(icon);
}

// The preview: the icon on a square of the desktop's colour.
void ShowIcon(const std::string& name) {
    MouseHide();
    pc::FillBox(298, 152, 342, 196, Theme.ClrDesktop);
    MouseShow();
    DrawPreviewIcon(name);
}

void MakeButton(ButtonType& button, int16_t x, int16_t y, int16_t size, const char* caption,
                int16_t hotKey) {
    SetArea(button, x, y, size, 22);
    button.Caption.Store(caption);
    button.HotKey = hotKey;
}

void MakeTextBox(TextBoxType& box, int16_t y, int16_t maxLength) {
    SetArea(box, 222, y, 196, 19);
    box.MaxLength = maxLength;
}

// The labels of the text boxes and the check box, and the line under each
// one's hot key: D of Description, P of Program, r of Parameters, t of Path,
// x of execution. The lines lie where the dialog has always drawn them, not
// where a button would work its underline out from the advances.
struct Label {
    const char* text;
    int16_t x, y, font;
    int underlineFrom, underlineTo, underlineRow;
};

constexpr Label kLabels[] = {
    {"Description (caption):", 222, 97, 1, 221, 228, 108},
    {"Program or DOS command:", 222, 213, 1, 221, 228, 224},
    {"Parameters:", 222, 262, 1, 236, 243, 273},
    {"Path (including drive):", 222, 311, 1, 237, 244, 322},
    {"Pause after execution", 242, 360, 2, 321, 327, 371},
};

}  // namespace

void EditLink(int index, Flag& saved, Flag newLink) {
    saved = kFalse;
    if (index < 0 || index >= static_cast<int>(Desktop().Links.size())) return;
    const bool adding = newLink == kTrue;
    LinkType& link = Desktop().Links[static_cast<size_t>(index)];

    const std::vector<std::string> icons = IconList();
    const int iconCount = static_cast<int>(icons.size());
    const std::string linkIcon = link.IconName.Read();
    int current = 0;
    for (int i = 0; i < iconCount; ++i) {
        if (icons[static_cast<size_t>(i)] == linkIcon) {
            current = i;
            break;
        }
    }
    bool iconChanged = false;

    std::string caption = link.Caption.Read();
    std::string command = link.Command.Read();
    std::string parameters = link.Parameters.Read();
    std::string path = link.Path.Read();

    WindowType window;
    SetArea(window, 210, 65, 220, 350);
    window.Caption.Store(adding ? "Add desktop link" : "Customize desktop link");

    TextBoxType captionBox, commandBox, parametersBox, pathBox;
    MakeTextBox(captionBox, 111, 25);
    MakeTextBox(commandBox, 230, 50);
    MakeTextBox(parametersBox, 276, 50);
    MakeTextBox(pathBox, 325, 50);

    ButtonType previous, next, save, cancel;
    MakeButton(previous, 262, 163, 22, "<", 0);
    MakeButton(next, 356, 163, 22, ">", 0);
    MakeButton(save, 229, 384, 84, adding ? "Add link" : "Save", 1);
    MakeButton(cancel, 326, 384, 84, "Cancel", 1);

    AreaType iconFrame;
    SetArea(iconFrame, 296, 150, 48, 48);

    // The library's standard size: DrawCheckBox fills in 14 x 14.
    CheckBoxType pause;
    SetArea(pause, 222, 357, 0, 0);
    pause.Checked = link.PauseAfter;

    DrawWindow(window);
    DrawTextBox(captionBox, caption, kFalse);
    DrawButton(previous, kFalse);
    DrawFrame(iconFrame, 15, Theme.Clr3DShadow);
    DrawButton(next, kFalse);
    DrawTextBox(commandBox, command, kFalse);
    DrawTextBox(parametersBox, parameters, kFalse);
    DrawTextBox(pathBox, path, kFalse);
    DrawCheckBox(pause);
    DrawButton(save, kFalse);
    DrawButton(cancel, kFalse);
    for (const Label& label : kLabels) {
        DrawText(label.text, label.x, label.y, Theme.ClrWindowText, label.font);
    }

    MouseHide();
    for (const Label& label : kLabels) {
        pc::Line(label.underlineFrom, label.underlineRow, label.underlineTo, label.underlineRow,
                 Theme.ClrWindowText);
    }
    pc::FillBox(298, 152, 342, 196, Theme.ClrDesktop);
    MouseShow();
    // A link whose icon is not among the images still shows its own.
    DrawPreviewIcon(linkIcon);

    for (;;) {
        std::string key = pc::LowerAscii(pc::Inkey());
        if (key == (adding ? "a" : "s")) key = kEnter;

        if (key == kEnter || ButtonClicked(save)) {
            if (WithoutTrailingBlanks(caption).empty()) caption = "Unnamed link";
            link.Caption.Store(WithoutTrailingBlanks(caption));
            link.Command.Store(WithoutTrailingBlanks(command));
            link.Path.Store(WithoutTrailingBlanks(path));
            link.Parameters.Store(WithoutTrailingBlanks(parameters));
            link.PauseAfter = pause.Checked;
            if (iconChanged) link.IconName.Store(icons[static_cast<size_t>(current)]);
            SaveLinks();
            saved = kTrue;
            return;
        }
        if (key == kEsc || key == "c" || ButtonClicked(cancel)) return;
        if (key == kLeft || ButtonClicked(previous)) {
            iconChanged = true;
            current = current == 0 ? iconCount - 1 : current - 1;
            ShowIcon(icons[static_cast<size_t>(current)]);
        }
        if (key == kRight || ButtonClicked(next)) {
            iconChanged = true;
            current = current == iconCount - 1 ? 0 : current + 1;
            ShowIcon(icons[static_cast<size_t>(current)]);
        }
        if (key == "d" || AreaClicked(captionBox)) EditTextBox(captionBox, caption);
        if (key == "p" || AreaClicked(commandBox)) EditTextBox(commandBox, command);
        if (key == "r" || AreaClicked(parametersBox)) EditTextBox(parametersBox, parameters);
        if (key == "t" || AreaClicked(pathBox)) {
            EditTextBox(pathBox, path);
            // A working directory always ends in a backslash.
            if (!path.empty() && path.back() != '\\') {
                path += '\\';
                DrawTextBox(pathBox, path, kFalse);
            }
        }
        CheckBoxClick(pause);
        if (key == "x") {
            pause.Checked = static_cast<Flag>(~pause.Checked);
            DrawCheckBox(pause);
        }
    }
}
