// The desktop: the sliding menu bar, the links, and the loop that polls the
// keyboard and the mouse for the rest of the run.
#include <algorithm>

#include "desktop.h"
#include "platform.h"

namespace {

// The menu bar's buttons, from left to right.
struct MenuBar {
    ButtonType addLink, execute, about, exit;
};

void DefineMenuButton(ButtonType& button, int16_t x, const char* caption, int16_t hotKey) {
    SetArea(button, x, 2, 92, 22);
    button.Caption.Store(caption);
    button.HotKey = hotKey;
}

// Each pass of the slide draws the bar two rows lower. The last one, y = 26, fills rows 0 to 26
// and puts the edge lines on 27 and 28, which is just what the branch without animation draws. The
// buttons come after the slide because every pass paints over that area.
void ShowMenuBar(MenuBar& menu) {
    MouseHide();
    if (AnimationsOn()) {
        for (int y = 0, step = 1; y <= 26; y += 2, ++step) {
            pc::FillBox(0, 0, 639, y, Theme.ClrWindow);
            pc::Line(0, y + 1, 639, y + 1, Theme.Clr3DShadow);
            pc::Line(0, y + 2, 639, y + 2, 0);
            // The slide takes 14 passes, so this waits three times, at steps 4, 8 and 12.
            if (step % 4 == 0) Pause(0.01f);
        }
    } else {
        pc::FillBox(0, 0, 639, 26, Theme.ClrWindow);
        pc::Line(0, 27, 639, 27, Theme.Clr3DShadow);
        pc::Line(0, 28, 639, 28, 0);
    }
    MouseShow();
    for (ButtonType* button : {&menu.addLink, &menu.execute, &menu.about, &menu.exit})
        DrawButton(*button, kFalse);
}

// Both branches end with the same three-row strip: window colour on row 0, shadow on 1, black on
// 2. In the animated one the last pass, y = 1, draws rows 1 and 2, and row 0 is left from the
// first fill, which also wipes the buttons.
void HideMenuBar() {
    MouseHidden hidden;
    if (AnimationsOn()) {
        pc::FillBox(0, 0, 639, 28, Theme.ClrWindow);
        for (int y = 25, step = 1; y >= 1; y -= 2, ++step) {
            pc::Line(0, y, 639, y, Theme.Clr3DShadow);
            pc::Line(0, y + 1, 639, y + 1, 0);
            pc::FillBox(0, y + 2, 639, y + 3, Theme.ClrDesktop);
            if (step % 4 == 0) Pause(0.01f);
        }
    } else {
        pc::FillBox(0, 3, 639, 28, Theme.ClrDesktop);
        pc::Line(0, 0, 639, 0, Theme.ClrWindow);
        pc::Line(0, 1, 639, 1, Theme.Clr3DShadow);
        pc::Line(0, 2, 639, 2, 0);
    }
}

// The last link whose icon square holds the point, or -1.
int LinkAt(int x, int y) {
    if (Desktop().Links.empty() || IsEmptySlot(Desktop().Links[0])) return -1;
    // Backwards, because DrawLinks paints from first to last: where icons overlap, the one on top
    // is hit. A link at 25, 53 takes points from 25 to 56 across and 53 to 84 down.
    for (int i = static_cast<int>(Desktop().Links.size()) - 1; i >= 0; --i) {
        const LinkType& link = Desktop().Links[i];
        if (x >= link.X && x <= link.X + 31 && y >= link.Y && y <= link.Y + 31) return i;
    }
    return -1;
}

void ClearSelection() {
    if (Desktop().SelectedLink == -1) return;
    HighlightOff(Desktop().SelectedLink);
    Desktop().SelectedLink = -1;
}

void LinkClick(int hit, int16_t buttons, int16_t x, int16_t y) {
    HideMenuBar();
    // A button value of -2 opens the menu whatever the setting says; other buttons follow the
    // setting.
    bool menu = buttons == -2 || SettingRoundsToOne(kDesktopCfg, "LinkMenuOnLeftClick", "1");
    if (menu) {
        ClearSelection();
        LinkMenu(hit, x, y);
    } else {
        SaveScreen("DESKTOP");
        OpenLink(hit);
    }
}

// EditLink works on an entry already in the list, so the new link is appended first and taken off
// again if the user cancels.
void AddLink(MenuBar& menu) {
    LinkType link;
    link.Caption.Store("Unnamed link");
    link.Command.Store("");
    link.Path.Store("");
    link.Parameters.Store("");
    link.IconName.Store("PROGRAM");
    link.PauseAfter = 0;
    link.X = 25;
    link.Y = 53;
    Desktop().Links.push_back(link);
    HideMenuBar();
    SaveScreen("DESKTOP");
    Flag saved = kFalse;
    EditLink(static_cast<int>(Desktop().Links.size()) - 1, saved, kTrue);
    if (saved == kTrue) {
        // Saving sorts the links by position, so an index from before may now mean another link.
        Desktop().SelectedLink = -1;
        ReloadLinks();
        MouseHide();
        pc::FillBox(0, 29, 639, 479, Theme.ClrDesktop);
        DrawLinks();
        MouseShow();
    } else {
        // Without a save nothing has been sorted, so the new link is still the last one.
        Desktop().Links.pop_back();
        RestoreScreen("DESKTOP");
    }
    ShowMenuBar(menu);
}

// Only the sign of step counts. With three links and none selected (-1), forward gives 0 and
// backward wraps to 2.
void SelectNext(int step) {
    if (Desktop().Links.empty()) return;
    if (Desktop().SelectedLink != -1) HighlightOff(Desktop().SelectedLink);
    int count = static_cast<int>(Desktop().Links.size());
    if (step > 0) {
        Desktop().SelectedLink =
            Desktop().SelectedLink + 1 >= count ? 0 : Desktop().SelectedLink + 1;
    } else {
        Desktop().SelectedLink =
            Desktop().SelectedLink - 1 < 0 ? count - 1 : Desktop().SelectedLink - 1;
    }
    static const char kNoIcon[8] = {};
    // An entry whose icon name is eight zero bytes gets no highlight; the selection falls back to
    // none.
    if (std::equal(kNoIcon, kNoIcon + 8, Desktop().Links[Desktop().SelectedLink].IconName.bytes)) {
        Desktop().SelectedLink = -1;
    } else {
        HighlightOn(Desktop().SelectedLink);
    }
}

}  // namespace

void DesktopMain() {
    MenuBar menu;
    DefineMenuButton(menu.addLink, 3, "Add link", 5);
    DefineMenuButton(menu.execute, 102, "Execute", 2);
    DefineMenuButton(menu.about, 446, "About...", 1);
    DefineMenuButton(menu.exit, 545, "Exit", 1);

    MouseHide();
    pc::FillBox(0, 2, 639, 479, Theme.ClrDesktop);
    LoadLinks();
    DrawLinks();
    MouseShow();
    Desktop().SelectedLink = -1;

    // Waits for the buttons to be released and empties the key buffer, so that earlier input does
    // not reach the tip or the loop.
    while (MouseButtons() != 0) {
    }
    while (!pc::Inkey().empty()) {
    }

    TipOfTheDay();
    ShowMenuBar(menu);
    // Balances the hide that follows the tip of the day.
    MouseShow();

    for (;;) {
        TellUnreadableFiles();
        std::string key = pc::LowerAscii(pc::Inkey());
        // A click becomes its button's key, so mouse and keyboard share the branches below.
        if (ButtonClicked(menu.addLink)) key = "l";
        if (ButtonClicked(menu.execute)) key = "x";
        if (ButtonClicked(menu.about)) key = "a";
        if (ButtonClicked(menu.exit)) key = "e";

        if (MouseY() > 32 && MouseButtons() != 0) {
            int16_t buttons = MouseButtons();
            int16_t x = MouseX();
            int16_t y = MouseY();
            int hit = LinkAt(x, y);
            if (hit != -1) {
                LinkClick(hit, buttons, x, y);
                ShowMenuBar(menu);
                // The key read in this pass is dropped. A press that misses every link falls
                // through to the key handling.
                continue;
            }
        }
        if (key.empty()) continue;

        if (key == "l") {
            AddLink(menu);
        } else if (key == "x") {
            HideMenuBar();
            ExecuteDialog();
            ShowMenuBar(menu);
        } else if (key == "a") {
            HideMenuBar();
            // Saved with the bar already folded, so the restored picture matches what ShowMenuBar
            // slides over.
            SaveScreen("DESKTOP");
            AboutBox();
            RestoreScreen("DESKTOP");
            ShowMenuBar(menu);
        } else if (key == "e" || key == kEsc) {
            HideMenuBar();
            ExitRequest();
            ShowMenuBar(menu);
        } else if (key == kTab) {
            SelectNext(1);
        } else if (key == kShiftTab) {
            SelectNext(-1);
        } else if ((key == kEnter || key == " ") && Desktop().SelectedLink != -1) {
            int selected = Desktop().SelectedLink;
            // Enter and the space bar both end the selection, but only Enter opens the menu, near
            // the icon's centre: 40, 68 for a link at 25, 53.
            HighlightOff(selected);
            if (key == kEnter) {
                const LinkType& link = Desktop().Links[selected];
                int16_t x = static_cast<int16_t>(link.X + 15);
                int16_t y = static_cast<int16_t>(link.Y + 15);
                HideMenuBar();
                LinkMenu(selected, x, y);
                ShowMenuBar(menu);
            }
            Desktop().SelectedLink = -1;
        }
    }
}
