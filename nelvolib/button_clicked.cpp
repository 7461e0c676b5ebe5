// Tracking a press on a push button: the button shows pressed while the
// pointer is over it and raised while it is not, and fires only on a release
// over it.
#include "nelvolib.h"

Flag ButtonClicked(ButtonType& button) {
    if (MouseButtons() != -1 || !MouseInArea(button)) return kFalse;
    DrawButton(button, kTrue);
    bool shownRaised = false;
    do {
        const bool inside = MouseInArea(button);
        if (inside && shownRaised) {
            DrawButton(button, kTrue);
            shownRaised = false;
        } else if (!inside && !shownRaised) {
            DrawButton(button, kFalse);
            shownRaised = true;
        }
    } while (MouseButtons() != 0);
    if (!shownRaised) DrawButton(button, kFalse);
    return MouseInArea(button);
}
