// A window: a raised face with a black cast line on its right and below, and
// a sunken title bar carrying the caption.
#include "nelvolib.h"
#include "platform.h"

void DrawWindow(WindowType& window) {
    const int x1 = window.X, y1 = window.Y;
    const int x2 = x1 + window.Width, y2 = y1 + window.Height;
    MouseHidden hidden;
    pc::FillBox(x1 + 2, y1 + 2, x2 - 1, y2 - 1, Theme.ClrWindow);
    pc::Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, 15);
    pc::Line(x1 + 2, y1 + 1, x2 - 1, y1 + 1, 15);
    pc::Line(x2 + 1, y1 + 2, x2 + 1, y2 + 1, 0);
    pc::Line(x1 + 1, y2 + 1, x2, y2 + 1, 0);
    pc::Line(x1, y1, x2, y1, Theme.Clr3DLight);
    pc::Line(x1, y1, x1, y2, Theme.Clr3DLight);
    pc::Line(x1 + 1, y2, x2, y2, Theme.Clr3DShadow);
    pc::Line(x2, y1 + 1, x2, y2 - 1, Theme.Clr3DShadow);
    // The title bar.
    pc::Box(x1 + 4, y1 + 4, x2 - 4, y1 + 22, Theme.Clr3DShadow);
    pc::FillBox(x1 + 5, y1 + 5, x2 - 5, y1 + 21, Theme.ClrTitlebar);
    pc::Line(x1 + 4, y1 + 23, x2 - 4, y1 + 23, 15);
    pc::Line(x2 - 3, y1 + 4, x2 - 3, y1 + 22, 15);

    std::string caption = window.Caption.Read();
    if (!caption.empty()) {
        int w = TextWidth(caption, 1);
        int x = x1 + RoundHalfEven((window.Width - w) / 2.0);
        DrawText(caption, static_cast<int16_t>(x), static_cast<int16_t>(y1 + 9),
                 Theme.ClrTitlebarText, 1);
    }
}
