// A completed left click on a check box turns its tick over.
#include "nelvolib.h"

void CheckBoxClick(CheckBoxType& box) {
    if (MouseButtons() != -1 || !MouseInArea(box)) return;
    while (MouseButtons() != 0) {
    }
    if (!MouseInArea(box)) return;
    box.Checked = static_cast<Flag>(~box.Checked);
    DrawCheckBox(box);
}
