// Editing the text of a text box in place: characters are added and taken
// away at the end only; Enter (or a click outside the box) keeps the text,
// Esc brings back the text as it was.
#include "nelvolib.h"
#include "platform.h"

namespace {

int W(const std::string& text) {
    return TextWidth(text, 1);
}

// The caret after s, as DrawTextBox puts it; drawn in the text colour to
// show it and in the box colour to take it away.
void Caret(int tx, int ty, const std::string& s, int colour) {
    const int x = tx + W(s) + 2;
    MouseHidden hidden;
    pc::Line(x, ty - 1, x, ty + 10, colour);
}

}  // namespace

void EditTextBox(TextBoxType& box, std::string& text) {
    const int tx = box.X + 5, ty = box.Y + 5;
    const size_t limit = box.MaxLength == 0 ? 256 : static_cast<size_t>(box.MaxLength);
    const int room = box.Width - 10;
    const std::string saved = text;
    std::string t = text;
    auto fits = [room](const std::string& s) { return W(s) + 2 < room; };

    while (!pc::Inkey().empty()) {
    }
    if (fits(t)) {
        Caret(tx, ty, t, Theme.ClrTextboxText);
    } else {
        DrawTextBox(box, t, kTrue);
    }

    for (;;) {
        std::string key = pc::Inkey();
        const int16_t buttons = MouseButtons();
        const Flag inside = MouseInArea(box);
        // A click elsewhere ends the editing as Enter does; the press itself
        // is left to whatever lies under the pointer.
        if (buttons != 0 && inside == kFalse) key = kEnter;
        if (key.size() != 1) continue;  // nothing yet, or an extended key
        const char k = key[0];

        if (key == kBackspace) {
            if (t.empty()) continue;
            if (fits(t)) {
                const int right = tx + W(t) + 2;
                const int left = tx + W(t) - W(t.substr(t.size() - 1));
                MouseHide();
                pc::FillBox(right, ty - 2, left, ty + 11, Theme.ClrTextbox);
                MouseShow();
                t.pop_back();
                Caret(tx, ty, t, Theme.ClrTextboxText);
            } else {
                t.pop_back();
                DrawTextBox(box, t, kTrue);
            }
        } else if (key == kEnter) {
            text = t;
            if (fits(t)) {
                Caret(tx, ty, t, Theme.ClrTextbox);
            } else {
                DrawTextBox(box, t, kFalse);
            }
            return;
        } else if (key == kEsc) {
            text = saved;
            DrawTextBox(box, saved, kFalse);
            return;
        } else if (k >= 32 && k <= 126) {
            if (t.size() >= limit) continue;
            if (fits(t + k)) {
                Caret(tx, ty, t, Theme.ClrTextbox);
                t += k;
                DrawText(t, static_cast<int16_t>(tx), static_cast<int16_t>(ty),
                         Theme.ClrTextboxText, 1);
                Caret(tx, ty, t, Theme.ClrTextboxText);
            } else {
                t += k;
                DrawTextBox(box, t, kTrue);  // scrolls to keep the end in view
            }
        }
    }
}
