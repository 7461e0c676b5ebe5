// A 3-D push button, raised or pressed, with its caption centred on the face
// and the hot key's letter underlined.
#include "nelvolib.h"
#include "platform.h"

void DrawButton(ButtonType& button, Flag pressed) {
    if (button.Width == 0) button.Width = 92;
    if (button.Height == 0) button.Height = 22;
    const int x1 = button.X, y1 = button.Y;
    const int x2 = x1 + button.Width, y2 = y1 + button.Height;

    // Outer and inner edges: top-left pair A, B; bottom-right pair C (inner), D (outer).
    const bool raised = pressed == 0;
    const int a = raised ? 15 : 0;
    const int b = raised ? Theme.Clr3DLight : Theme.Clr3DShadow;
    const int c = raised ? Theme.Clr3DShadow : Theme.Clr3DLight;
    const int d = raised ? 0 : 15;

    MouseHidden hidden;
    if (button.Transparent == 0) pc::FillBox(x1 + 2, y1 + 2, x2 - 2, y2 - 2, Theme.ClrButton);
    pc::Line(x1, y1, x1, y2, a);
    pc::Line(x1 + 1, y1, x2, y1, a);
    pc::Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, b);
    pc::Line(x1 + 2, y1 + 1, x2 - 1, y1 + 1, b);
    pc::Line(x1 + 2, y2 - 1, x2 - 1, y2 - 1, c);
    pc::Line(x2 - 1, y1 + 2, x2 - 1, y2 - 2, c);
    pc::Line(x1 + 1, y2, x2, y2, d);
    pc::Line(x2, y1 + 1, x2, y2 - 1, d);

    std::string caption = button.Caption.Read();
    if (!caption.empty()) {
        int tx = x1 + RoundHalfEven((button.Width - TextWidth(caption, 1)) / 2.0);
        int ty = y1 + RoundHalfEven((button.Height - 9) / 2.0);
        if (pressed == kTrue) {  // the caption sinks with the face
            ++tx;
            ++ty;
        }
        DrawText(caption, static_cast<int16_t>(tx), static_cast<int16_t>(ty), Theme.ClrWindowText,
                 1);

        const int hotKey = button.HotKey;
        if (hotKey > 0 && static_cast<int>(caption.size()) >= hotKey) {
            int from = tx + TextWidth(caption.substr(0, hotKey - 1), 1) - 1;
            int to = tx + TextWidth(caption.substr(0, hotKey), 1);
            pc::Line(from, ty + 11, to, ty + 11, Theme.ClrWindowText);
        }
    }
}
