// The calculator window: the display over a keypad of nineteen buttons, and
// the loop that hands every key and click to the engine and shows what the
// engine puts on the display.
#include <string>
#include <utility>

#include "calc.h"
#include "platform.h"

namespace {

// The window's widgets. The digit buttons are indexed by their digit.
struct CalculatorWindow {
    WindowType window;
    TextBoxType display;
    ButtonType digits[10];
    ButtonType clear, clearAll, divide, multiply, subtract, add, equals, point, close;
};

// How a polling pass ended.
enum class PassEnd { Next, Close };

}  // namespace

// The keypad: four columns 50 pixels apart, five rows 33 apart.
static constexpr int16_t kColumn[4] = {226, 276, 326, 376};
static constexpr int16_t kRow[5] = {193, 226, 259, 292, 325};

static void SetButton(ButtonType& button, int column, int row, const std::string& caption,
                      int16_t hotKey = 0, int16_t width = 40) {
    SetArea(button, kColumn[column], kRow[row], width, -1);  // height 0: the default
    button.Caption.Store(caption);
    button.HotKey = hotKey;
}

static void Lay(CalculatorWindow& w) {
    SetArea(w.window, 213, 125, 214, 233);
    w.window.Caption.Store("Calculator");
    SetArea(w.display, 225, 160, 190, -1);  // height 0: the default
    w.display.MaxLength = 25;

    SetButton(w.clear, 0, 0, "C", 1);
    SetButton(w.clearAll, 1, 0, "CE", 2);
    SetButton(w.divide, 2, 0, "/");
    SetButton(w.multiply, 3, 0, "*");
    for (int d = 1; d <= 9; ++d) {
        SetButton(w.digits[d], (d - 1) % 3, 3 - (d - 1) / 3,
                  std::string(1, static_cast<char>('0' + d)));
    }
    SetButton(w.subtract, 3, 1, "-");
    SetButton(w.add, 3, 2, "+");
    SetButton(w.equals, 3, 3, "=");
    SetButton(w.digits[0], 0, 4, "0");
    SetButton(w.point, 1, 4, ".");
    SetButton(w.close, 2, 4, "Close", 2, 90);
}

static void Draw(CalculatorWindow& w) {
    DrawWindow(w.window);
    DrawTextBox(w.display, "", kFalse);
    for (ButtonType& digit : w.digits) DrawButton(digit, kFalse);
    for (ButtonType* button : {&w.clear, &w.clearAll, &w.divide, &w.multiply, &w.subtract, &w.add,
                               &w.equals, &w.point, &w.close}) {
        DrawButton(*button, kFalse);
    }
}

// The engine tells what the display shows by setting Display, and the box is
// redrawn every time it does. To see whether a call set it, Display holds a
// mark that no display text can be while the call runs: a call that replaced
// the mark has set the display (an operation that sets it twice, clearing it
// before a new number, is drawn once, with its final text); otherwise the
// text is put back.
static constexpr const char* kNotSet = "\x01";

static std::string Mark(CalculatorState& calc) {
    std::string shown = calc.Display;
    calc.Display = kNotSet;
    return shown;
}

// After a call into the engine: false when the rest of the pass is skipped.
static bool Follow(CalculatorWindow& w, CalculatorState& calc, std::string shown) {
    if (calc.Display == kNotSet) {
        calc.Display = std::move(shown);
    } else {
        DrawTextBox(w.display, calc.Display, kFalse);
    }
    return !calc.SkipRestOfPass;
}

// One pass of the input loop: one key read without waiting, then every
// button in a fixed order. A click on a button counts as its key.
static PassEnd Poll(CalculatorWindow& w, CalculatorState& calc) {
    calc.SkipRestOfPass = false;
    std::string key = pc::LowerAscii(pc::Inkey());

    if (ButtonClicked(w.close) || key == "l" || key == kEsc) {
        return PassEnd::Close;
    }
    for (int d = 0; d <= 9; ++d) {
        if (ButtonClicked(w.digits[d]) || key == std::string(1, static_cast<char>('0' + d))) {
            std::string shown = Mark(calc);
            EnterDigit(calc, d);
            if (!Follow(w, calc, shown)) return PassEnd::Next;
        }
    }
    if (ButtonClicked(w.clear) || key == "c") {
        std::string shown = Mark(calc);
        ClearEntry(calc);
        if (!Follow(w, calc, shown)) return PassEnd::Next;
    }
    if (ButtonClicked(w.clearAll) || key == "e") {
        std::string shown = Mark(calc);
        ClearAll(calc);
        if (!Follow(w, calc, shown)) return PassEnd::Next;
    }
    if (ButtonClicked(w.point) || key == "." || key == ",") {
        std::string shown = Mark(calc);
        EnterPoint(calc);
        if (!Follow(w, calc, shown)) return PassEnd::Next;
    }
    if (ButtonClicked(w.equals) || key == "=" || key == kEnter) {
        std::string shown = Mark(calc);
        PressEquals(calc);
        if (!Follow(w, calc, shown)) return PassEnd::Next;
    }
    if (ButtonClicked(w.multiply)) key = "*";
    if (ButtonClicked(w.divide)) key = "/";
    if (ButtonClicked(w.add)) key = "+";
    if (ButtonClicked(w.subtract)) key = "-";
    if (key == "+" || key == "-" || key == "*" || key == "/") {
        std::string shown = Mark(calc);
        PressOperator(calc, key[0]);
        Follow(w, calc, shown);
    } else if (key == kBackspace) {
        std::string shown = Mark(calc);
        DeleteLast(calc);
        Follow(w, calc, shown);
    }
    return PassEnd::Next;
}

void Calculator() {
    CalculatorWindow w;
    Lay(w);
    Draw(w);
    MouseShow();

    // Every failure of the arithmetic is caught inside the engine, which
    // resets itself and shows the message; the loop simply goes on.
    CalculatorState calc;
    while (Poll(w, calc) == PassEnd::Next) {
    }

    RestoreScreen("DESKTOP");
    MouseShow();
}
