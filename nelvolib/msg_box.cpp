// The two modal dialogs every part of the shell asks and tells through: the
// message box (MsgBox) and the input box (InputBox). Both size themselves to
// their text, sit in the middle of the screen, may grey out what lies behind
// them, and put the screen back as it was before they return.
#include <algorithm>
#include <string>
#include <vector>

#include "nelvolib.h"
#include "platform.h"

namespace {

constexpr char kLineBreak = 13;  // between the lines of a message's text

int16_t S(int value) {
    return static_cast<int16_t>(value);
}

// The lines of a text: a carriage return starts a new one, except one at the
// very end, which is dropped.
std::vector<std::string> SplitLines(std::string text) {
    if (!text.empty() && text.back() == kLineBreak) text.pop_back();
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(kLineBreak, start);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The widest line in the body font.
int Widest(const std::vector<std::string>& lines) {
    int widest = TextWidth(lines.front(), 2);
    for (const std::string& line : lines) widest = std::max(widest, int{TextWidth(line, 2)});
    return widest;
}

// Centred on the 640 x 480 screen.
void Centre(AreaType& area) {
    area.X = S(RoundHalfEven((640 - area.Width) / 2.0));
    area.Y = S(RoundHalfEven((480 - area.Height) / 2.0));
}

// Covers every pixel whose x + y is even with the shadow colour, when the
// setting asks for it.
void GreyOut() {
    std::string setting = ReadSetting(kNelvoCfg, "GreyOutOnMsgBox", "0");
    if (RoundHalfEven(SettingNumber(setting)) != 1) return;
    MouseHidden hidden;
    for (int x = 0; x < 640; ++x) pc::Line(x, x % 2, x, 479, Theme.Clr3DShadow, 0xAAAA);
}

void MakeButton(ButtonType& button, int x, int y, const char* caption) {
    SetArea(button, S(x), S(y), 80, 22);
    button.Caption.Store(caption);
    button.HotKey = 1;
}

struct Kind {
    const char* caption;
    const char* icon;
    int minWidth;
};

Kind KindOf(int16_t kind) {
    switch (kind) {
        case 1:
            return {"Information", "MSGINFO", 102};
        case 2:
            return {"Warning", "MSGWARN", 102};
        case 3:
            return {"Question", "MSGQUEST", 194};
        case 4:
            return {"Error", "MSGERROR", 102};
        case 5:
            return {"Tip of the Day", "TIPBULB", 102};
        default:
            return {"", "", 102};
    }
}

}  // namespace

int16_t MsgBox(std::string heading, std::string text, int16_t kind) {
    const std::vector<std::string> lines = SplitLines(text);
    const int n = static_cast<int>(lines.size());
    const Kind look = KindOf(kind);

    WindowType window;
    window.Width = S(std::max(Widest(lines) + 68, look.minWidth));
    window.Height = S(15 * n + 92);
    Centre(window);
    window.Caption.Store(look.caption);

    IconType icon;
    SetArea(icon, S(window.X + 13), S(window.Y + 33), -1, -1);
    icon.ImageName.Store(look.icon);

    // A single button sits in the middle; Yes and No lie either side of it.
    const int row = window.Y + 60 + 15 * n;
    ButtonType first, second;
    if (kind == 3) {
        MakeButton(first, 234, row, "Yes");
        MakeButton(second, 326, row, "No");
    } else {
        MakeButton(first, 280, row, kind == 5 ? "Continue" : "OK");
    }

    SaveScreen("MSGBOX");
    GreyOut();
    MouseHide();
    DrawWindow(window);
    DrawIcon(icon);
    DrawButton(first, kFalse);
    if (kind == 3) DrawButton(second, kFalse);
    DrawText(heading, S(window.X + 56), S(window.Y + 33), Theme.ClrWindowText, 1);
    for (int i = 1; i <= n; ++i) {
        DrawText(lines[i - 1], S(window.X + 56), S(window.Y + 35 + 15 * i), Theme.ClrWindowText, 2);
    }
    MouseShow();

    int16_t result = 0;
    for (;;) {
        std::string k = ReadKey();
        if (ButtonClicked(first)) k = kEnter;
        if (kind == 3 && ButtonClicked(second)) k = kEsc;
        if (k.empty()) continue;
        if (kind == 3) {
            if (k == "y" || k == kEnter) {
                result = -1;
                break;
            }
            if (k == "n" || k == kEsc) {
                result = 0;
                break;
            }
        } else {
            const char* letter = kind == 5 ? "c" : "o";
            if (k == kEnter || k == kEsc || k == " " || k == letter) {
                result = -1;
                break;
            }
        }
    }

    RestoreScreen("MSGBOX");
    return result;
}

std::string InputBox(std::string heading, std::string text, std::string iconName,
                     std::string defaultAnswer) {
    const std::vector<std::string> lines = SplitLines(text);
    const int n = static_cast<int>(lines.size());

    WindowType window;
    window.Width = S(std::max(Widest(lines) + 76, 194));
    window.Height = S(15 * n + 134);
    Centre(window);
    window.Caption.Store("Input required");

    TextBoxType box;
    SetArea(box, S(window.X + 12), S(window.Y + 74 + 15 * n), S(window.Width - 24), 0);
    box.MaxLength = 0;

    ButtonType ok, cancel;
    MakeButton(ok, window.X + window.Width - 182, box.Y + 30, "OK");
    MakeButton(cancel, window.X + window.Width - 92, box.Y + 30, "Cancel");

    // The icon goes a little lower when the text has more than one line.
    const bool withIcon = !iconName.empty();
    IconType icon;
    if (withIcon) {
        SetArea(icon, S(window.X + 12), S(window.Y + (n > 1 ? 38 : 33)), -1, -1);
        icon.ImageName.Store(iconName);
    }

    SaveScreen("INPUTBOX");
    GreyOut();
    MouseHide();
    DrawWindow(window);
    DrawButton(ok, kFalse);
    DrawButton(cancel, kFalse);
    DrawTextBox(box, defaultAnswer, kFalse);
    if (withIcon) DrawIcon(icon);
    DrawText(heading, S(window.X + (withIcon ? 53 : 12)), S(window.Y + 33), Theme.ClrWindowText, 1);
    // The first two lines stand beside the icon, the rest below it.
    for (int i = 1; i <= n; ++i) {
        const int x = window.X + (withIcon && i < 3 ? 53 : 12);
        DrawText(lines[i - 1], S(x), S(window.Y + 35 + 15 * i), Theme.ClrWindowText, 2);
    }
    // The label of the text box, its "n" underlined as the hot key.
    DrawText("Input:", box.X, S(box.Y - 16), Theme.ClrWindowText, 1);
    pc::Line(box.X + 5, box.Y - 6, box.X + 12, box.Y - 6, Theme.ClrWindowText);
    MouseShow();

    std::string answer = defaultAnswer;
    std::string result;
    for (;;) {
        const std::string k = ReadKey();
        if (k == "o" || ButtonClicked(ok) || k == kEnter) {
            result = answer;
            break;
        }
        if (k == "c" || ButtonClicked(cancel) || k == kEsc) {
            result.clear();
            break;
        }
        if (k == "n" || AreaClicked(box)) EditTextBox(box, answer);
    }

    RestoreScreen("INPUTBOX");
    return result;
}
