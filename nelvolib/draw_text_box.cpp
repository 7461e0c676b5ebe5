// A single-line text box: a sunken field showing as much of the end of its
// text as fits, with an optional caret after it.
#include "nelvolib.h"
#include "platform.h"

void DrawTextBox(TextBoxType& box, std::string text, Flag caret) {
    if (box.Width == 0) box.Width = 120;
    if (box.Height == 0) box.Height = 19;
    const int x1 = box.X, y1 = box.Y;
    const int x2 = x1 + box.Width, y2 = y1 + box.Height;

    MouseHidden hidden;
    pc::FillBox(x1 + 2, y1 + 2, x2 - 2, y2 - 2, Theme.ClrTextbox);
    pc::Line(x1, y1, x1, y2, 0);
    pc::Line(x1 + 1, y1, x2, y1, 0);
    pc::Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, Theme.Clr3DShadow);
    pc::Line(x1 + 2, y1 + 1, x2 - 1, y1 + 1, Theme.Clr3DShadow);
    pc::Line(x1 + 2, y2 - 1, x2 - 1, y2 - 1, Theme.Clr3DLight);
    pc::Line(x2 - 1, y1 + 2, x2 - 1, y2 - 2, Theme.Clr3DLight);
    pc::Line(x1 + 1, y2, x2, y2, 15);
    pc::Line(x2, y1 + 1, x2, y2 - 1, 15);

    if (!text.empty()) {
        // Too long a text shows its end. The width is kept up to date as the
        // characters go, so a long text costs one pass.
        const int room = box.Width - 10;
        int width = TextWidth(text, 1);
        size_t first = 0;
        while (first < text.size() && width >= room) {
            width -= TextWidth(text.substr(first, 1), 1) + 2;  // the character's advance
            ++first;
        }
        text.erase(0, first);
        DrawText(text, static_cast<int16_t>(x1 + 5), static_cast<int16_t>(y1 + 5),
                 Theme.ClrTextboxText, 1);
    }
    if (caret == kTrue) {
        const int x = x1 + 7 + TextWidth(text, 1);
        pc::Line(x, y1 + 4, x, y1 + 15, Theme.ClrTextboxText);
    }
}
