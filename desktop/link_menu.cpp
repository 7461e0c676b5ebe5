// The pop-up menu of one desktop link (Open/run, Customize.., Move, Remove)
// and the four actions behind it, with the refusals for built-in links.
#include <string>

#include "desktop.h"
#include "platform.h"

namespace {

// The menu spans (left, top) to (left+94, top+69).
constexpr int kWidth = 94;
constexpr int kHeight = 69;

struct Item {
    const char* text;
    const char* key;
    // Rows below the menu's top: the text, its underline, and the rows of the
    // highlight bar, which are also those the pointer hovers over.
    int textTop, underline, firstRow, lastRow;
};

// Item n (1 to 4) is kItems[n - 1].
constexpr Item kItems[] = {
    {"Open/run", "o", 6, 17, 3, 18},
    {"Customize..", "c", 22, 33, 19, 34},
    {"Move", "m", 38, 49, 35, 51},
    {"Remove", "r", 54, 65, 52, 66},
};

struct MenuType {
    AreaType area;  // left, top, 94, 69
    bool growsRight = true, growsDown = true;
    pc::Block background;  // the screen under the menu
    pc::Block clean;       // the finished menu without a highlight
    int highlighted = 0;   // 0 none, else 1 to 4
};

void WaitForNoButton() {
    while (MouseButtons() != 0) {
    }
}

void DrawItem(const MenuType& menu, int n, int16_t colour) {
    const Item& item = kItems[n - 1];
    const int left = menu.area.X, top = menu.area.Y;
    DrawText(item.text, static_cast<int16_t>(left + 6), static_cast<int16_t>(top + item.textTop),
             colour, 1);
    MouseHidden hidden;
    pc::Line(left + 5, top + item.underline, left + 12, top + item.underline, colour);
}

// The outline grows from the anchor's corner to the whole rectangle.
void Grow(const MenuType& menu) {
    const int left = menu.area.X, top = menu.area.Y;
    const int right = left + kWidth, bottom = top + kHeight;
    int x1 = menu.growsRight ? left : right, x2 = x1;
    int y1 = menu.growsDown ? top : bottom, y2 = y1;
    int outlines = 0;
    do {
        pc::Box(x1, y1, x2, y2, Theme.ClrWindow);
        if (x1 > left) --x1;
        if (y1 > top) --y1;
        if (x2 < right) ++x2;
        if (y2 < bottom) ++y2;
        if (++outlines % 25 == 0) Pause(0.01f);
    } while (x1 != left || y1 != top || x2 != right || y2 != bottom);
}

// The clean menu with the highlighted item on it; returns once no mouse
// button is down, so that the press that opened or changed it is spent.
void Redraw(const MenuType& menu) {
    const int left = menu.area.X, top = menu.area.Y;
    MouseHide();
    pc::PutBlock(left, top, menu.clean);
    if (menu.highlighted >= 1 && menu.highlighted <= 4) {
        const Item& item = kItems[menu.highlighted - 1];
        pc::FillBox(left + 2, top + item.firstRow, left + 92, top + item.lastRow, Theme.ClrSelect);
        DrawItem(menu, menu.highlighted, Theme.ClrSelectText);
    }
    MouseShow();
    WaitForNoButton();
}

void Highlight(MenuType& menu, int n) {
    menu.highlighted = n;
    Redraw(menu);
}

void OpenMenu(MenuType& menu, int16_t x, int16_t y) {
    menu.growsRight = x + kWidth <= 639;
    menu.growsDown = y + kHeight <= 479;
    const int left = menu.growsRight ? x : x - kWidth;
    const int top = menu.growsDown ? y : y - kHeight;
    SetArea(menu.area, static_cast<int16_t>(left), static_cast<int16_t>(top), kWidth, kHeight);

    MouseHide();
    pc::GetBlock(left, top, left + kWidth, top + kHeight, menu.background);
    if (AnimationsOn()) Grow(menu);
    MouseShow();

    ButtonType frame;
    SetArea(frame, menu.area.X, menu.area.Y, kWidth, kHeight);
    DrawButton(frame, kFalse);
    MouseHide();
    pc::FillBox(left + 2, top + 2, left + 92, top + 67, Theme.ClrWindow);
    MouseShow();
    for (int n = 1; n <= 4; ++n) DrawItem(menu, n, Theme.ClrWindowText);

    MouseHide();
    pc::GetBlock(left, top, left + kWidth, top + kHeight, menu.clean);
    MouseShow();
    Highlight(menu, 0);
}

// The caller hides the pointer around it.
void PutBackground(const MenuType& menu) {
    pc::PutBlock(menu.area.X, menu.area.Y, menu.background);
}

void CloseMenu(const MenuType& menu) {
    MouseHidden hidden;
    PutBackground(menu);
}

// The item the pointer is over, or 0.
int Hovered(const MenuType& menu) {
    const int left = menu.area.X, top = menu.area.Y;
    const int x = MouseX();
    const int y = MouseY();
    if (x < left + 2 || x > left + 92) return 0;
    for (int n = 1; n <= 4; ++n) {
        if (y >= top + kItems[n - 1].firstRow && y <= top + kItems[n - 1].lastRow) return n;
    }
    return 0;
}

bool PointerInside(const MenuType& menu) {
    return MouseInArea(menu.area);
}

void RepaintDesktop(int fromRow) {
    MouseHidden hidden;
    pc::FillBox(0, fromRow, 639, 479, Theme.ClrDesktop);
    DrawLinks();
}

void OpenRun(int index, const MenuType& menu) {
    CloseMenu(menu);
    SaveScreen("DESKTOP");
    OpenLink(index);
}

void Customize(int index, const MenuType& menu) {
    CloseMenu(menu);
    WaitForNoButton();
    if (IsBuiltIn(Desktop().Links[static_cast<size_t>(index)])) {
        MsgBox("This link cannot be customized",
               "This link points to a built-in program and\rcannot be customized.", 1);
        return;
    }
    SaveScreen("DESKTOP");
    Flag saved = kFalse;
    EditLink(index, saved, kFalse);
    if (saved == kTrue) {
        RepaintDesktop(29);
    } else {
        RestoreScreen("DESKTOP");
    }
}

// Sets the driver's horizontal (7) or vertical (8) range.
void PointerRange(int16_t function, int16_t low, int16_t high) {
    int16_t ax = function, bx = 0, cx = low, dx = high;
    MouseCall(ax, bx, cx, dx);
}

void Move(int index, const MenuType& menu) {
    MouseHide();
    PutBackground(menu);
    // A range of a single point puts the pointer on the icon's centre; then
    // the range is opened up again.
    const int16_t x = static_cast<int16_t>(Desktop().Links[static_cast<size_t>(index)].X + 16);
    const int16_t y = static_cast<int16_t>(Desktop().Links[static_cast<size_t>(index)].Y + 16);
    PointerRange(7, x, x);
    PointerRange(7, 0, 640);
    PointerRange(8, y, y);
    PointerRange(8, 0, 479);
    MouseShow();
    MoveLink(index);
    RepaintDesktop(2);
}

void Remove(int index, const MenuType& menu) {
    if (IsBuiltIn(Desktop().Links[static_cast<size_t>(index)])) {
        CloseMenu(menu);
        MsgBox("This link cannot be removed",
               "This link points to a built-in program and\rcannot be removed.", 1);
        return;
    }
    Flag yes = kTrue;
    if (ReadSetting(kDesktopCfg, "ConfirmLinkDelete", "1") == "1") {
        CloseMenu(menu);
        yes = MsgBox("Remove desktop link",
                     "This will permanently delete this\rdesktop link. Are you sure?", 3);
    }
    if (yes != kTrue) return;
    // A blank caption makes the link an empty slot: the save leaves it out
    // and the load drops it.
    Desktop().Links[static_cast<size_t>(index)].Caption.Store("");
    SaveLinks();
    ReloadLinks();
    RepaintDesktop(2);
    WaitForNoButton();
}

}  // namespace

void LinkMenu(int index, int16_t x, int16_t y) {
    if (index < 0 || index >= static_cast<int>(Desktop().Links.size())) return;
    MenuType menu;
    OpenMenu(menu, x, y);

    for (;;) {
        std::string key = pc::LowerAscii(pc::Inkey());
        if (key == kEsc) {
            CloseMenu(menu);
            return;
        }
        const int hovered = Hovered(menu);
        if (hovered != 0 && hovered != menu.highlighted) {
            Highlight(menu, hovered);
            continue;
        }
        if (!PointerInside(menu) && menu.highlighted != 0) {
            Highlight(menu, 0);
            continue;
        }
        if (MouseButtons() != -1 && key.empty()) continue;

        if (!key.empty() || PointerInside(menu)) {
            // A press inside the menu chooses the highlighted item, also on
            // the menu's inner edge, outside every hover zone.
            if (MouseButtons() != 0 && menu.highlighted != 0) {
                key = kItems[menu.highlighted - 1].key;
            }
            if (key == "o") return OpenRun(index, menu);
            if (key == "c") return Customize(index, menu);
            if (key == "m") return Move(index, menu);
            if (key == "r") return Remove(index, menu);
        }

        if (!PointerInside(menu)) {
            if (MouseButtons() != 0) {
                CloseMenu(menu);
                WaitForNoButton();
                return;
            }
            if (menu.highlighted != 0) Highlight(menu, 0);
        }
    }
}
