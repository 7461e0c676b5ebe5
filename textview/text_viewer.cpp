// The viewer's window: 27 rows of the text in the system font, moved by line
// and by page, other files opened through an input box.
#include <algorithm>
#include <string>

#include "platform.h"
#include "textview.h"

namespace {

constexpr int kRows = 27;
constexpr int kStripLeft = 7;
constexpr int kStripRight = 633;
constexpr int kTextX = 9;

// Keys as the loop sees them, in lower case; extended keys are byte 0 and the
// scan code's letter.

struct Viewer {
    explicit Viewer(TextViewerState& shown) : text(shown) {}
    TextViewerState& text;
    WindowType window;
    ButtonType open, pageUp, pageDown, close;
    TextBoxType textArea;
    std::string fileName;
    bool loaded = false;
    bool pageButtons = false;  // the page buttons are on the screen
    int topLine = 1;
    pc::Block strip;  // one row of pixels on its way to its new place
};

}  // namespace

// Row k (1 to 27) is the strip from y 54 + 15k to 68 + 15k.
static int RowTop(int row) {
    return 54 + 15 * row;
}

static int LastIndex(const TextViewerState& text) {
    return static_cast<int>(text.TextLines.size()) - 1;
}

// Clears row k and draws entry i in it; an entry that does not exist leaves
// the row empty.
static void DrawRow(const TextViewerState& text, int row, int entry) {
    pc::FillBox(kStripLeft, RowTop(row), kStripRight, RowTop(row) + 14, Theme.ClrTextbox);
    if (entry >= 0 && entry <= LastIndex(text)) {
        DrawText(text.TextLines[static_cast<size_t>(entry)], kTextX,
                 static_cast<int16_t>(RowTop(row) + 2), Theme.ClrTextboxText, 3);
    }
}

// Copies row `from` into row `to` through the strip buffer.
static void MoveRow(Viewer& v, int from, int to) {
    pc::GetBlock(kStripLeft, RowTop(from), kStripRight, RowTop(from) + 14, v.strip);
    pc::PutBlock(kStripLeft, RowTop(to), v.strip);
}

// The highest first row: the end marker on the last row, or 1 for a text
// that fits on one page.
static int MaxTopLine(const TextViewerState& text) {
    return std::max(1, LastIndex(text) - (kRows - 1));
}

static void ButtonAt(ButtonType& button, int16_t x, const char* caption, int16_t hotKey) {
    SetArea(button, x, 35, 0, 0);
    button.Caption.Store(caption);
    button.HotKey = hotKey;
}

static void DrawViewerWindow(Viewer& v) {
    if (v.loaded) v.window.Caption.Store("Textviewer - " + v.fileName);
    DrawWindow(v.window);
    DrawButton(v.open, kFalse);
    v.pageButtons = !v.loaded || LastIndex(v.text) > kRows;
    if (v.pageButtons) {
        DrawButton(v.pageUp, kFalse);
        DrawButton(v.pageDown, kFalse);
    }
    DrawButton(v.close, kFalse);
    DrawTextBox(v.textArea, "", kFalse);
    if (v.loaded) {
        v.topLine = 1;
        DrawTextPage(v.text, 1);
    }
}

static void OpenFile(Viewer& v) {
    const std::string previousName = v.fileName;
    const bool previousLoaded = v.loaded;
    v.fileName = pc::UpperAscii(InputBox("Open text file",
                                         "Type the path and filename of the file below,\r"
                                         "and click OK to open the file.",
                                         "35DISK", v.fileName));
    if (!v.fileName.empty() && v.fileName != previousName) {
        v.loaded = LoadTextFile(v.text, v.fileName);
        if (v.loaded) {
            DrawViewerWindow(v);
            return;
        }
        // The text shown is still there, but a failed read wipes the loading
        // panel's place, in the middle of the page.
        if (previousLoaded) DrawTextPage(v.text, v.topLine);
    }
    v.fileName = previousName;
    v.loaded = previousLoaded;
}

void DrawTextPage(const TextViewerState& viewer, int first) {
    MouseHidden hidden;
    for (int entry = first; entry <= first + kRows - 1; ++entry) {
        if (entry >= 0 && entry <= LastIndex(viewer)) DrawRow(viewer, entry - first + 1, entry);
    }
}

int16_t TextViewer(TextViewerState& viewer, std::string fileName) {
    Viewer v(viewer);
    v.strip.pixels.reserve(static_cast<size_t>(kStripRight - kStripLeft + 1) * 15);
    SetArea(v.window, 0, 3, 639, 476);
    v.window.Caption.Store("Textviewer");
    ButtonAt(v.open, 11, "Open file...", 1);
    ButtonAt(v.pageUp, 113, "Page up", 6);
    ButtonAt(v.pageDown, 215, "Page down", 6);
    ButtonAt(v.close, 537, "Close", 1);
    SetArea(v.textArea, 5, 67, 630, 408);

    const size_t first = fileName.find_first_not_of(' ');
    if (first != std::string::npos) {
        v.fileName = fileName.substr(first, fileName.find_last_not_of(' ') - first + 1);
        if (!FileExists(v.fileName)) {
            MsgBox("File not found",
                   fileName + "\rTextviewer could not find the file you are trying to load.", 4);
            return 0;
        }
        v.loaded = LoadTextFile(v.text, v.fileName);
    }
    DrawViewerWindow(v);

    for (;;) {
        std::string key = ReadKey();

        if (key == kUp && v.loaded) {
            const int before = v.topLine;
            v.topLine = std::max(1, v.topLine - 1);
            if (v.topLine != before) {
                // The text moves down: the bottom row first.
                MouseHidden hidden;
                for (int row = kRows - 1; row >= 1; --row) MoveRow(v, row, row + 1);
                DrawRow(v.text, 1, v.topLine);
            }
        }
        if (key == kDown && v.loaded) {
            const int before = v.topLine;
            v.topLine = std::min(v.topLine + 1, MaxTopLine(v.text));
            if (v.topLine != before) {
                // The text moves up: the top row first.
                MouseHidden hidden;
                for (int row = 1; row <= kRows - 1; ++row) MoveRow(v, row + 1, row);
                DrawRow(v.text, kRows, v.topLine + kRows - 1);
            }
        }
        // A page button that is not on the screen cannot be pressed.
        const bool pageUp = v.pageButtons && ButtonClicked(v.pageUp);
        if (v.loaded && (pageUp || key == "u" || key == kPageUp)) {
            const int before = v.topLine;
            v.topLine = std::max(1, v.topLine - kRows);
            if (v.topLine != before) DrawTextPage(v.text, v.topLine);
        }
        const bool pageDown = v.pageButtons && ButtonClicked(v.pageDown);
        if (v.loaded && (pageDown || key == "d" || key == kPageDown)) {
            const int before = v.topLine;
            v.topLine = std::min(v.topLine + kRows, MaxTopLine(v.text));
            if (v.topLine != before) DrawTextPage(v.text, v.topLine);
        }
        if (key == kHome && v.loaded && v.topLine != 1) {
            v.topLine = 1;
            DrawTextPage(v.text, 1);
        }
        if (key == kEnd && v.loaded) {
            const int before = v.topLine;
            v.topLine = MaxTopLine(v.text);
            if (v.topLine != before) DrawTextPage(v.text, v.topLine);
        }
        if (ButtonClicked(v.open) || key == "o") OpenFile(v);
        if (ButtonClicked(v.close) || key == "c" || key == kEsc) {
            v.text.TextLines.assign(2, std::string());
            RestoreScreen("DESKTOP");
            return 0;
        }
    }
}
