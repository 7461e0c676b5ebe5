// A small program on the shell library, for the tests of the message box, the
// input box and the widgets' mouse and keyboard handling. It starts as the
// shell does (fonts, theme, graphics screen with the desktop colour and a bar
// of all sixteen colours), runs one dialog and reports its answer:
//
//   dialog_probe msg KIND HEADING TEXT            prints "result N"
//   dialog_probe input HEADING TEXT ICON DEFAULT  prints "answer [TEXT]"
//   dialog_probe widgets [WIDTH MAXLENGTH TEXT]   a window of every widget;
//       prints "button N" for every press tracked on its OK button, "checked N"
//       when its check box turns over and "text [TEXT]" after every edit of
//       its text box (a click into it, or the key t); Esc ends it
//
// In the texts \r stands for a carriage return, \n for a line feed, \t for a
// tab and \\ for a backslash. The pointer stays hidden, so that screenshots
// show the picture alone, unless NELVO_PROBE_POINTER is 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nelvolib.h"
#include "platform.h"

namespace {

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: dialog_probe msg KIND HEADING TEXT\n"
                 "       dialog_probe input HEADING TEXT ICON DEFAULT\n"
                 "       dialog_probe widgets [WIDTH MAXLENGTH TEXT]\n");
    pc::End(2);
}

void Desktop() {
    MouseHide();
    pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
    for (int c = 0; c < 16; ++c) pc::FillBox(c * 40, 456, c * 40 + 39, 479, c);
    MouseShow();
    if (pc::Environ("NELVO_PROBE_POINTER") == "1") MouseShow();
}

[[noreturn]] void Widgets(int width, int maxLength, const std::string& start) {
    WindowType window;
    SetArea(window, 110, 70, 420, 320);
    window.Caption.Store("Widget Gallery");
    DrawWindow(window);

    AreaType group;
    SetArea(group, 126, 104, 388, 76);
    DrawFrame(group, 15, 8);
    CheckBoxType ticked, plain;
    SetArea(ticked, 142, 118, 0, 0);
    ticked.Checked = kTrue;
    SetArea(plain, 142, 146, 0, 0);
    DrawCheckBox(ticked);
    DrawCheckBox(plain);
    DrawText("Ticked check box", 166, 119, Theme.ClrWindowText, 2);
    DrawText("Empty check box", 166, 147, Theme.ClrWindowText, 2);

    DrawText("Name:", 126, 196, Theme.ClrWindowText, 1);
    TextBoxType box;
    SetArea(box, 126, 212, static_cast<int16_t>(width), 0);
    box.MaxLength = static_cast<int16_t>(maxLength);
    std::string text = start;
    DrawTextBox(box, text, kFalse);
    TextBoxType withCaret;
    SetArea(withCaret, 126, 250, 0, 0);
    DrawTextBox(withCaret, "Caret", kTrue);

    ButtonType ok, pressed, flat;
    SetArea(ok, 126, 340, 0, 0);
    ok.Caption.Store("OK");
    ok.HotKey = 1;
    SetArea(pressed, 230, 340, 0, 0);
    pressed.Caption.Store("Cancel");
    pressed.HotKey = 1;
    SetArea(flat, 334, 340, 0, 0);
    flat.Caption.Store("Apply");
    flat.HotKey = 2;
    DrawButton(ok, kFalse);
    DrawButton(pressed, kTrue);
    DrawButton(flat, kFalse);

    for (;;) {
        std::string key = pc::Inkey();
        if (key == "\x1b") pc::End(0);
        if (MouseButtons() == -1 && MouseInArea(ok) == kTrue) {
            std::printf("button %d\n", ButtonClicked(ok));
            std::fflush(stdout);
        }
        Flag before = plain.Checked;
        CheckBoxClick(plain);
        if (plain.Checked != before) {
            std::printf("checked %d\n", plain.Checked);
            std::fflush(stdout);
        }
        if (key == "t" || AreaClicked(box) == kTrue) {
            EditTextBox(box, text);
            std::printf("text [%s]\n", text.c_str());
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    pc::Start(argc, argv);
    if (argc < 2) Usage();
    const std::string mode = argv[1];
    if (!LoadFonts()) {
        std::fprintf(stderr, "dialog_probe: the fonts are missing\n");
        pc::End(1);
    }
    LoadTheme();
    pc::GraphicsMode();
    Desktop();

    if (mode == "msg" && argc == 5) {
        int16_t result =
            MsgBox(Unescape(argv[3]), Unescape(argv[4]), static_cast<int16_t>(std::atoi(argv[2])));
        std::printf("result %d\n", result);
    } else if (mode == "input" && argc == 6) {
        std::string answer =
            InputBox(Unescape(argv[2]), Unescape(argv[3]), Unescape(argv[4]), Unescape(argv[5]));
        std::printf("answer [%s]\n", answer.c_str());
    } else if (mode == "widgets" && (argc == 2 || argc == 5)) {
        if (argc == 2) Widgets(200, 0, "Hello");
        Widgets(std::atoi(argv[2]), std::atoi(argv[3]), Unescape(argv[4]));
    } else {
        Usage();
    }
    pc::End(0);
}
