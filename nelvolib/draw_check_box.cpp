// A check box: a sunken 16 x 16 square, ticked or empty.
#include "nelvolib.h"
#include "platform.h"

namespace {

// The tick: a column and the top row of its three pixels, from the left.
constexpr int kTick[][2] = {{4, 7}, {5, 8}, {6, 9}, {7, 8}, {8, 7}, {9, 6}, {10, 5}};

}  // namespace

void DrawCheckBox(CheckBoxType& box) {
    if (box.Width == 0) box.Width = 14;
    if (box.Height == 0) box.Height = 14;
    const int x = box.X, y = box.Y;  // always drawn 16 x 16
    MouseHidden hidden;
    pc::FillBox(x + 2, y + 2, x + 13, y + 13, Theme.ClrTextbox);
    pc::Line(x, y, x, y + 15, 0);
    pc::Line(x + 1, y, x + 15, y, 0);
    pc::Line(x + 1, y + 1, x + 1, y + 14, Theme.Clr3DShadow);
    pc::Line(x + 2, y + 1, x + 14, y + 1, Theme.Clr3DShadow);
    pc::Line(x + 2, y + 14, x + 14, y + 14, Theme.Clr3DLight);
    pc::Line(x + 14, y + 2, x + 14, y + 13, Theme.Clr3DLight);
    pc::Line(x + 1, y + 15, x + 15, y + 15, 15);
    pc::Line(x + 15, y + 1, x + 15, y + 14, 15);
    if (box.Checked == kTrue) {
        for (const auto& [column, row] : kTick) {
            pc::Line(x + column, y + row, x + column, y + row + 2, Theme.ClrTextboxText);
        }
    }
}
