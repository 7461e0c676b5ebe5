// The other settings: eight on/off settings as check boxes in two groups, the
// four of the desktop's links (DESKTOP.CFG) and four general ones
// (NELVO.CFG), all eight written on Save. "Show link targets" can change only
// while "Show link descriptions" is ticked, and both change how the desktop
// draws its links, so toggling either marks the desktop as changed.
#include <string>

#include "config.h"
#include "platform.h"

static constexpr char kLineBreak = 13;

namespace {

struct Setting {
    int16_t x, y;
    const char* caption;
    char key;  // the key that toggles the box
    const char* file;
    const char* name;
    const char* defaultValue;
    int16_t lineFrom, lineTo;  // the hot-key line, from the box's x
};

// In the order the settings are read, drawn and written.
enum { kDescriptions, kTargets, kLinkMenu, kLinkRemoval, kAnimations, kExit, kGreyOut, kTip };

}  // namespace

static constexpr int kSettings = 8;

static const Setting kTable[kSettings] = {
    {149, 132, "Show link descriptions", 'd', kDesktopCfg, "ShowLinkDescriptions", "1", 81, 88},
    {171, 154, "Show link targets", 't', kDesktopCfg, "ShowLinkTargetFiles", "1", 81, 87},
    {149, 186, "Show link menu on both left and right click", 'm', kDesktopCfg,
     "LinkMenuOnLeftClick", "1", 81, 91},
    {149, 208, "Confirm link removal", 'r', kDesktopCfg, "ConfirmLinkDelete", "1", 97, 102},
    {149, 262, "Animate user interface (sliding menus)", 'a', kNelvoCfg, "Animations", "1", 19, 27},
    {149, 284, "Confirm when trying to exit Nelvo", 'x', kNelvoCfg, "ConfirmExit", "1", 169, 175},
    {149, 306, "Grey out screen while showing a messagebox", 'g', kNelvoCfg, "GreyOutOnMsgbox", "0",
     19, 26},
    {149, 328, "Show start-up \"Tip of the Day\" messages", 'w', kNelvoCfg, "TipOfTheDay", "1", 41,
     51},
};

// The boxes other than the two of the links' text, in the order their clicks
// are asked for.
static constexpr int kClickOrder[] = {kLinkMenu, kLinkRemoval, kExit, kGreyOut, kAnimations, kTip};

// The key waiting, a letter in small letters; 0 when none is waiting or the
// key is an extended one.
static char NextKey() {
    const std::string key = ReadKey();
    return key.size() == 1 ? key[0] : 0;
}

static void Caption(int i, int16_t colour) {
    DrawText(kTable[i].caption, static_cast<int16_t>(kTable[i].x + 20),
             static_cast<int16_t>(kTable[i].y + 3), colour, 2);
}

// Drawn with the pointer hidden by the caller.
static void HotKeyLine(int i, int colour) {
    const Setting& s = kTable[i];
    pc::Line(s.x + s.lineFrom, s.y + 14, s.x + s.lineTo, s.y + 14, colour);
}

static void Toggle(CheckBoxType& box) {
    box.Checked = static_cast<Flag>(~box.Checked);
    DrawCheckBox(box);
}

// The targets box as it stands while the descriptions box is ticked.
static void TargetsEnabled(CheckBoxType& box) {
    DrawCheckBox(box);
    Caption(kTargets, Theme.ClrWindowText);
    MouseHidden hidden;
    HotKeyLine(kTargets, Theme.ClrWindowText);
}

// The targets box greyed: an empty interior, the caption in the shadow
// colour and no hot-key line (wiped when it was shown).
static void TargetsDisabled(const CheckBoxType& box, bool wipeLine) {
    Caption(kTargets, Theme.Clr3DShadow);
    MouseHidden hidden;
    pc::FillBox(box.X + 2, box.Y + 2, box.X + 13, box.Y + 13, Theme.ClrWindow);
    if (wipeLine) HotKeyLine(kTargets, Theme.ClrWindow);
}

// Writes all eight settings, changed or not. Each write replaces its file in
// one step, so one that fails leaves that file as it was; the rest are still
// tried, and the user hears of the failure once.
static void Save(const CheckBoxType (&boxes)[kSettings]) {
    bool desktopFailed = false, generalFailed = false;
    for (int i = 0; i < kSettings; ++i) {
        const char* value = boxes[i].Checked == kTrue ? "1" : "0";
        if (WriteSetting(kTable[i].file, kTable[i].name, value)) continue;
        (i < kAnimations ? desktopFailed : generalFailed) = true;
    }
    if (!desktopFailed && !generalFailed) return;
    const std::string files = desktopFailed && generalFailed ? "DESKTOP.CFG and NELVO.CFG"
                              : desktopFailed                ? "DESKTOP.CFG"
                                                             : "NELVO.CFG";
    MsgBox("Could not save the settings",
           "The settings could not be written to " + files + "." + kLineBreak +
               "Those settings keep the values they had before.",
           4);
}

void OtherSettings(ConfigState& config) {
    CheckBoxType boxes[kSettings];
    for (int i = 0; i < kSettings; ++i) {
        const Setting& s = kTable[i];
        const double value = SettingNumber(ReadSetting(s.file, s.name, s.defaultValue));
        SetArea(boxes[i], s.x, s.y, 14, 14);
        boxes[i].Checked = value == 1 ? kTrue : kFalse;
    }
    CheckBoxType& descriptions = boxes[kDescriptions];
    CheckBoxType& targets = boxes[kTargets];

    WindowType window;
    SetArea(window, 125, 82, 390, 318);
    window.Caption.Store("Other settings");
    AreaType desktopGroup, generalGroup;
    SetArea(desktopGroup, 137, 116, 366, 118);
    SetArea(generalGroup, 137, 246, 366, 107);
    ButtonType save, cancel;
    SetArea(save, 307, 366, 92, 22);
    save.Caption.Store("Save");
    save.HotKey = 1;
    SetArea(cancel, 411, 366, 92, 22);
    cancel.Caption.Store("Cancel");
    cancel.HotKey = 1;

    DrawWindow(window);
    DrawFrame(desktopGroup, 15, Theme.Clr3DShadow);
    DrawFrame(generalGroup, 15, Theme.Clr3DShadow);
    // The titles stand in gaps of the frame lines.
    MouseHide();
    pc::Box(144, 116, 201, 117, Theme.ClrWindow);
    pc::Box(144, 246, 253, 247, Theme.ClrWindow);
    MouseShow();
    DrawText("Desktop", 147, 113, Theme.ClrWindowText, 1);
    DrawText("Various settings", 147, 243, Theme.ClrWindowText, 1);
    for (CheckBoxType& box : boxes) DrawCheckBox(box);
    DrawButton(save, kFalse);
    DrawButton(cancel, kFalse);
    Caption(kDescriptions, Theme.ClrWindowText);
    if (descriptions.Checked == kTrue) {
        Caption(kTargets, Theme.ClrWindowText);
        MouseHide();
        HotKeyLine(kTargets, Theme.ClrWindowText);
        MouseShow();
    } else {
        TargetsDisabled(targets, false);
    }
    for (int i = kLinkMenu; i < kSettings; ++i) Caption(i, Theme.ClrWindowText);
    MouseHide();
    HotKeyLine(kDescriptions, Theme.ClrWindowText);
    for (int i = kLinkMenu; i < kSettings; ++i) HotKeyLine(i, Theme.ClrWindowText);
    MouseShow();

    for (;;) {
        char key = NextKey();

        // A click on the descriptions box goes the way of its key, which
        // also sees to the targets box.
        const Flag wasDescribed = descriptions.Checked;
        CheckBoxClick(descriptions);
        if (descriptions.Checked != wasDescribed) {
            descriptions.Checked = wasDescribed;
            key = kTable[kDescriptions].key;
        }

        if (descriptions.Checked == kTrue) {
            const Flag wasTargeted = targets.Checked;
            CheckBoxClick(targets);
            if (targets.Checked != wasTargeted) config.DesktopChanged = true;
        }

        for (int i : kClickOrder) CheckBoxClick(boxes[i]);

        if (ButtonClicked(cancel) || key == 'c' || key == kEsc[0]) return;

        if (ButtonClicked(save) || key == 's') {
            Save(boxes);
            return;
        }

        if (key == kTable[kDescriptions].key) {
            Toggle(descriptions);
            config.DesktopChanged = true;
            if (descriptions.Checked == kTrue) {
                TargetsEnabled(targets);
            } else {
                TargetsDisabled(targets, true);
            }
        } else if (key == kTable[kTargets].key) {
            if (descriptions.Checked == kTrue) {
                Toggle(targets);
                config.DesktopChanged = true;
            }
        } else {
            for (int i = kLinkMenu; i < kSettings; ++i) {
                if (key == kTable[i].key) Toggle(boxes[i]);
            }
        }
    }
}
