// The editor's window: the grid of cells, the icon at its own size on the desktop colour and on
// the window colour, the palette and the buttons, and the loop that turns every key and click
// into an editing rule or a file command. Closing the window does what Close does.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "iconedit.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

constexpr int16_t kWindowWidth = 540;
constexpr int16_t kWindowHeight = 404;
constexpr int kCell = 10;       // a cell's step on the grid, its line included
constexpr int kGridSide = 321;  // 32 cells of 10 and the closing line
constexpr int kGridLine = 8;    // dark grey between the cells
constexpr int kSwatch = 22;     // a palette cell's side
constexpr int kSwatchStep = 26;
const std::string kDel("\0s", 2);  // the Del key, as ReadKey gives it

const char* const kColourNames[16] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};

int16_t S(int value) {
    return static_cast<int16_t>(value);
}

// The window's widgets and places, all worked out from its top-left corner.
struct EditorWindow {
    WindowType window;
    int gridX = 0, gridY = 0;           // the grid's top-left line
    int panelX = 0;                     // the left edge of everything right of the grid
    int previewY = 0;                   // the top of the two icons at their own size
    int paletteY = 0;                   // the top row of the palette
    AreaType swatches[kColourChoices];  // 0-15, then transparent
    ButtonType newIcon, open, save, saveAs, undo, close;
};

// The editor while its window is up, for the close of the window: the platform reports that
// through a routine without arguments, so this is the program's one state at file scope.
struct OpenEditor {
    EditorWindow* window = nullptr;
    IconEditor* editor = nullptr;
    int boxesUp = 0;            // message and input boxes on the screen now
    bool closeWaiting = false;  // the window was closed while one was up
};
OpenEditor g_open;

void SetButton(ButtonType& button, int x, int y, const char* caption, int16_t hotKey) {
    SetArea(button, S(x), S(y), 78, 22);
    button.Caption.Store(caption);
    button.HotKey = hotKey;
}

void Lay(EditorWindow& w) {
    SetArea(w.window, S((640 - kWindowWidth) / 2), S((480 - kWindowHeight) / 2), kWindowWidth,
            kWindowHeight);
    w.gridX = w.window.X + 14;
    w.gridY = w.window.Y + 34;
    w.panelX = w.gridX + kGridSide + 18;
    w.previewY = w.gridY + 18;
    w.paletteY = w.gridY + 98;
    for (int i = 0; i < 16; ++i) {
        // A swatch's area lies one pixel outside it: MouseInArea wants the pointer strictly inside.
        SetArea(w.swatches[i], S(w.panelX + kSwatchStep * (i % 4) - 1),
                S(w.paletteY + kSwatchStep * (i / 4) - 1), kSwatch + 1, kSwatch + 1);
    }
    SetArea(w.swatches[16], S(w.panelX - 1), S(w.paletteY + 4 * kSwatchStep - 1), kSwatch + 1,
            kSwatch + 1);
    const int row = w.gridY + kGridSide + 12;
    const int step = 78 + 8;
    SetButton(w.newIcon, w.gridX + 2, row, "New", 1);
    SetButton(w.open, w.gridX + 2 + step, row, "Open", 1);
    SetButton(w.save, w.gridX + 2 + 2 * step, row, "Save", 1);
    SetButton(w.saveAs, w.gridX + 2 + 3 * step, row, "Save as", 6);
    SetButton(w.undo, w.gridX + 2 + 4 * step, row, "Undo", 1);
    SetButton(w.close, w.gridX + 2 + 5 * step, row, "Close", 1);
}

// A sunken border just outside (x1, y1)-(x2, y2), as a text box has.
void SunkenBorder(int x1, int y1, int x2, int y2) {
    pc::Line(x1 - 2, y1 - 2, x2 + 1, y1 - 2, Theme.Clr3DShadow);
    pc::Line(x1 - 2, y1 - 2, x1 - 2, y2 + 1, Theme.Clr3DShadow);
    pc::Line(x1 - 1, y1 - 1, x2, y1 - 1, 0);
    pc::Line(x1 - 1, y1 - 1, x1 - 1, y2, 0);
    pc::Line(x1 - 2, y2 + 2, x2 + 2, y2 + 2, 15);
    pc::Line(x2 + 2, y1 - 2, x2 + 2, y2 + 2, 15);
    pc::Line(x1 - 1, y2 + 1, x2 + 1, y2 + 1, Theme.Clr3DLight);
    pc::Line(x2 + 1, y1 - 1, x2 + 1, y2 + 1, Theme.Clr3DLight);
}

// A colour over a square; a transparent value is white with a light grey square in the middle.
void PaintSample(int x1, int y1, int x2, int y2, int16_t value) {
    if (value >= 0) {
        pc::FillBox(x1, y1, x2, y2, value);
        return;
    }
    pc::FillBox(x1, y1, x2, y2, 15);
    const int insetX = (x2 - x1 + 1) / 3, insetY = (y2 - y1 + 1) / 3;
    pc::FillBox(x1 + insetX, y1 + insetY, x2 - insetX, y2 - insetY, 7);
}

// A cell inside its grid lines; the cursor's cell is ringed in black, white and black, which
// shows on any colour, and keeps its colour in the middle.
void DrawCell(const EditorWindow& w, const IconEditor& ed, int x, int y) {
    const int px = w.gridX + kCell * x, py = w.gridY + kCell * y;
    const bool cursor = x == ed.CursorX && y == ed.CursorY;
    pc::Box(px, py, px + kCell, py + kCell, cursor ? 0 : kGridLine);
    PaintSample(px + 1, py + 1, px + kCell - 1, py + kCell - 1, ed.Cells[y * kIconSide + x]);
    if (!cursor) return;
    pc::Box(px + 1, py + 1, px + kCell - 1, py + kCell - 1, 15);
    pc::Box(px + 2, py + 2, px + kCell - 2, py + kCell - 2, 0);
}

void DrawGrid(const EditorWindow& w, const IconEditor& ed) {
    MouseHide();
    pc::FillBox(w.gridX, w.gridY, w.gridX + kGridSide - 1, w.gridY + kGridSide - 1, kGridLine);
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) DrawCell(w, ed, x, y);
    }
    MouseShow();
}

// The icon at its own size, on the desktop colour and on the window colour.
void DrawPreviews(const EditorWindow& w, const IconEditor& ed) {
    MouseHide();
    const int y = w.previewY;
    pc::FillBox(w.panelX, y, w.panelX + 47, y + 47, Theme.ClrDesktop);
    pc::FillBox(w.panelX + 66, y, w.panelX + 113, y + 47, Theme.ClrWindow);
    for (int i = 0; i < kIconCells; ++i) {
        const int16_t value = ed.Cells[i];
        if (value < 0) continue;
        const int c = i % kIconSide, r = i / kIconSide;
        pc::PSet(w.panelX + 8 + c, y + 8 + r, value);
        pc::PSet(w.panelX + 74 + c, y + 8 + r, value);
    }
    MouseShow();
}

int SwatchX(const EditorWindow& w, int choice) {
    return w.swatches[choice].X + 1;
}
int SwatchY(const EditorWindow& w, int choice) {
    return w.swatches[choice].Y + 1;
}

// The place of a colour among the swatches: 0-15, 16 for transparent.
int ChoiceOf(int16_t colour) {
    return colour < 0 ? 16 : colour & 15;
}

// The ring around the current colour's swatch, and its name under the palette.
void DrawCurrentColour(const EditorWindow& w, const IconEditor& ed, bool shown) {
    MouseHide();
    const int choice = ChoiceOf(ed.Colour);
    const int x = SwatchX(w, choice), y = SwatchY(w, choice);
    const int ring = shown ? Theme.ClrWindowText : Theme.ClrWindow;
    pc::Box(x - 3, y - 3, x + kSwatch + 2, y + kSwatch + 2, ring);
    pc::Box(x - 2, y - 2, x + kSwatch + 1, y + kSwatch + 1, ring);
    const int nameY = w.paletteY + 4 * kSwatchStep + kSwatch + 10;
    pc::FillBox(w.panelX, nameY, w.window.X + w.window.Width - 8, nameY + 14, Theme.ClrWindow);
    if (shown) {
        pc::FillBox(w.panelX + 112, w.paletteY, w.panelX + 157, w.paletteY + 45, 0);
        PaintSample(w.panelX + 112, w.paletteY, w.panelX + 157, w.paletteY + 45, ed.Colour);
        const std::string name = ed.Colour < 0 ? "Colour: transparent"
                                               : "Colour " + std::to_string(ed.Colour) + ": " +
                                                     kColourNames[ed.Colour & 15];
        DrawText(name, S(w.panelX), S(nameY), Theme.ClrWindowText, 2);
    }
    MouseShow();
}

void DrawPalette(const EditorWindow& w, const IconEditor& ed) {
    MouseHide();
    for (int i = 0; i < kColourChoices; ++i) {
        const int x = SwatchX(w, i), y = SwatchY(w, i);
        pc::Box(x - 1, y - 1, x + kSwatch, y + kSwatch, 0);
        PaintSample(x, y, x + kSwatch - 1, y + kSwatch - 1, i == 16 ? kTransparent : S(i));
    }
    DrawText("transparent", S(SwatchX(w, 16) + kSwatch + 6), S(SwatchY(w, 16) + 6),
             Theme.ClrWindowText, 2);
    SunkenBorder(w.panelX + 112, w.paletteY, w.panelX + 157, w.paletteY + 45);
    MouseShow();
    DrawCurrentColour(w, ed, true);
}

void DrawCursorPlace(const EditorWindow& w, const IconEditor& ed) {
    const int y = w.paletteY + 4 * kSwatchStep + kSwatch + 26;
    MouseHide();
    pc::FillBox(w.panelX, y, w.window.X + w.window.Width - 8, y + 14, Theme.ClrWindow);
    DrawText("Cell " + std::to_string(ed.CursorX) + ", " + std::to_string(ed.CursorY), S(w.panelX),
             S(y), Theme.ClrWindowText, 2);
    MouseShow();
}

void DrawAll(EditorWindow& w, const IconEditor& ed) {
    MouseHide();
    w.window.Caption.Store(EditorCaption(ed));
    DrawWindow(w.window);
    SunkenBorder(w.gridX, w.gridY, w.gridX + kGridSide - 1, w.gridY + kGridSide - 1);
    DrawGrid(w, ed);
    DrawText("Actual size", S(w.panelX), S(w.gridY), Theme.ClrWindowText, 1);
    SunkenBorder(w.panelX, w.previewY, w.panelX + 47, w.previewY + 47);
    DrawFrame(AreaType{S(w.panelX + 64), S(w.previewY - 2), 51, 51}, 15, 8);
    DrawPreviews(w, ed);
    DrawText("Colour", S(w.panelX), S(w.paletteY - 18), Theme.ClrWindowText, 1);
    DrawPalette(w, ed);
    DrawCursorPlace(w, ed);
    const int helpY = w.paletteY + 4 * kSwatchStep + kSwatch + 46;
    const char* const help[] = {"Space paints, Del clears,", "F fills, P picks the colour,",
                                "PgUp/PgDn colour, R redo,", "I imports, X exports PNG."};
    for (int i = 0; i < 4; ++i) {
        DrawText(help[i], S(w.panelX), S(helpY + 15 * i), Theme.ClrWindowText, 2);
    }
    for (ButtonType* b : {&w.newIcon, &w.open, &w.save, &w.saveAs, &w.undo, &w.close}) {
        DrawButton(*b, kFalse);
    }
    MouseShow();
}

// After the cells changed in one place or everywhere.
void CellChanged(const EditorWindow& w, const IconEditor& ed, int x, int y) {
    MouseHide();
    DrawCell(w, ed, x, y);
    MouseShow();
    DrawPreviews(w, ed);
}
void CellsChanged(const EditorWindow& w, const IconEditor& ed) {
    DrawGrid(w, ed);
    DrawPreviews(w, ed);
}

void MoveCursorTo(const EditorWindow& w, IconEditor& ed, int x, int y) {
    const int oldX = ed.CursorX, oldY = ed.CursorY;
    MoveCursor(ed, x - oldX, y - oldY);
    if (ed.CursorX == oldX && ed.CursorY == oldY) return;
    MouseHide();
    DrawCell(w, ed, oldX, oldY);
    DrawCell(w, ed, ed.CursorX, ed.CursorY);
    MouseShow();
    DrawCursorPlace(w, ed);
}

void ColourChanged(const EditorWindow& w, IconEditor& ed, int16_t before) {
    if (before == ed.Colour) return;
    const int16_t now = ed.Colour;
    ed.Colour = before;
    DrawCurrentColour(w, ed, false);
    ed.Colour = now;
    DrawCurrentColour(w, ed, true);
}

// ---------------------------------------------------------------------------
// Files

std::string Shown(const IconEditor& ed) {
    return ed.Name.empty() ? "untitled" : ed.Name;
}

// The message and input boxes, counted while they are up. A box keeps the screen under it in
// DATA\TEMP by its kind's name, so a second box of the same kind over it would take that
// place: a close of the window waits until the box is answered.
int16_t Ask(const std::string& heading, const std::string& text, int16_t kind) {
    ++g_open.boxesUp;
    const int16_t answer = MsgBox(heading, text, kind);
    --g_open.boxesUp;
    return answer;
}
std::string AskText(const std::string& heading, const std::string& text,
                    const std::string& suggestion) {
    ++g_open.boxesUp;
    std::string answer = InputBox(heading, text, "PAINT", suggestion);
    --g_open.boxesUp;
    return answer;
}

void Tell(const std::string& heading, const std::string& text) {
    Ask(heading, text, 4);
}

// A name asked with the input box, in capitals; "" when cancelled or not a name (which is told).
std::string AskName(const std::string& heading, const std::string& text,
                    const std::string& suggestion) {
    std::string answer = AskText(heading, text, suggestion);
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
    if (answer.empty()) return "";
    if (!ValidIconName(answer)) {
        Tell("\"" + answer + "\" cannot be a name", "A name has 1 to 8 letters, digits, _ or -.");
        return "";
    }
    return pc::UpperAscii(answer);
}

bool WriteIcon(EditorWindow& w, IconEditor& ed, const std::string& name) {
    if (!SaveIconFile(name, ed.Cells)) {
        Tell("The icon could not be saved", ImagePath(name, ".BIF") + " could not be written.\r" +
                                                "The icon stays open with its changes.");
        return false;
    }
    const bool renamed = name != ed.Name;
    MarkSaved(ed, name);
    if (renamed) DrawAll(w, ed);
    return true;
}

// True when the user agrees to replace the file at path (or there is none).
bool MayReplace(const std::string& what, const std::string& path) {
    if (pc::FileSize(path) < 0) return true;
    return Ask("Replace the " + what + "?", path + " exists already.", 3) == kTrue;
}

bool SaveAs(EditorWindow& w, IconEditor& ed) {
    const std::string name =
        AskName("Save the icon as", "The icon's name in DATA\\IMAGES:", ed.Name);
    if (name.empty()) return false;
    if (name != ed.Name && !MayReplace("icon " + name, ImagePath(name, ".BIF"))) return false;
    return WriteIcon(w, ed, name);
}

bool Save(EditorWindow& w, IconEditor& ed) {
    return ed.Name.empty() ? SaveAs(w, ed) : WriteIcon(w, ed, ed.Name);
}

// Before the icon is put away: true when its changes are saved, dropped or there are none.
bool ChangesSettled(EditorWindow& w, IconEditor& ed) {
    if (!HasUnsavedChanges(ed)) return true;
    if (Ask("Save the changes to " + Shown(ed) + "?", "Yes saves the icon; No drops the changes.",
            3) == kTrue) {
        return Save(w, ed);
    }
    return true;
}

// Close, by its button, its keys or the window's close: true when the editor is to end.
bool Closing(EditorWindow& w, IconEditor& ed) {
    const bool settled = ChangesSettled(w, ed);
    // A close of the window while the question was up had its answer.
    g_open.closeWaiting = false;
    return settled;
}

// The close of the window, at the program's next poll: Close at once, or once the box that is
// up is answered. When the editor stays the program goes on where it polled.
void CloseOfWindow() {
    if (g_open.boxesUp > 0) {
        g_open.closeWaiting = true;
        return;
    }
    if (Closing(*g_open.window, *g_open.editor)) pc::End(0);
}

void Open(EditorWindow& w, IconEditor& ed) {
    const std::string name = AskName("Open an icon", "The icon's name in DATA\\IMAGES:", "");
    if (name.empty()) return;
    IconCells cells;
    std::string why;
    if (!LoadIconFile(name, cells, why)) {
        Tell("The icon could not be opened", why);
        return;
    }
    if (!ChangesSettled(w, ed)) return;
    StartIcon(ed, cells, name);
    DrawAll(w, ed);
}

void NewIcon(EditorWindow& w, IconEditor& ed) {
    if (!ChangesSettled(w, ed)) return;
    StartIcon(ed, BlankCells(), "");
    DrawAll(w, ed);
}

void Import(EditorWindow& w, IconEditor& ed) {
    const std::string name =
        AskName("Import a PNG picture", "A 32 x 32 PNG's name in DATA\\IMAGES:", ed.Name);
    if (name.empty()) return;
    IconCells cells;
    std::string why;
    if (!ImportPngFile(name, cells, why)) {
        Tell("The picture could not be imported", why);
        return;
    }
    if (ReplaceCells(ed, cells)) CellsChanged(w, ed);
}

void Export(IconEditor& ed) {
    const std::string name =
        AskName("Export as a PNG picture", "The picture's name in DATA\\IMAGES:", ed.Name);
    if (name.empty()) return;
    const std::string path = ImagePath(name, ".PNG");
    if (!MayReplace("picture " + name, path)) return;
    if (!ExportPngFile(name, ed.Cells)) {
        Tell("The picture could not be exported", path + " could not be written.");
        return;
    }
    Ask("The icon was exported", path, 1);
}

// ---------------------------------------------------------------------------
// Input

// Paints with the mouse while a button is held on the grid: the left button in the current
// colour, the right one transparent; the drag is one step of undo.
void MouseStroke(const EditorWindow& w, IconEditor& ed) {
    const int16_t buttons = MouseButtons();
    if (buttons != -1 && buttons != -2) return;
    auto cellAt = [&](int& x, int& y) {
        const int mx = MouseX() - w.gridX, my = MouseY() - w.gridY;
        if (mx < 0 || my < 0 || mx >= kIconSide * kCell || my >= kIconSide * kCell) return false;
        x = mx / kCell;
        y = my / kCell;
        return true;
    };
    int x = 0, y = 0;
    if (!cellAt(x, y)) return;
    const int16_t value = buttons == -1 ? ed.Colour : kTransparent;
    int lastX = x, lastY = y;
    bool first = true;
    for (;;) {
        if (cellAt(x, y)) {
            // Every cell on the way from the last one, so that a fast drag leaves no gaps.
            const int steps = std::max(std::abs(x - lastX), std::abs(y - lastY));
            for (int i = first ? steps : 1; i <= steps; ++i) {
                const int cx = steps ? lastX + (x - lastX) * i / steps : x;
                const int cy = steps ? lastY + (y - lastY) * i / steps : y;
                if (PaintCell(ed, cx, cy, value, true)) CellChanged(w, ed, cx, cy);
            }
            first = false;
            lastX = x;
            lastY = y;
            MoveCursorTo(w, ed, x, y);
        }
        if (MouseButtons() == 0) break;
    }
    EndStroke(ed);
}

void PaletteClicks(const EditorWindow& w, IconEditor& ed) {
    for (int i = 0; i < kColourChoices; ++i) {
        if (AreaClicked(w.swatches[i]) != kTrue) continue;
        const int16_t before = ed.Colour;
        ed.Colour = i == 16 ? kTransparent : S(i);
        ColourChanged(w, ed, before);
    }
}

// One key; false when the editor is to close.
bool Act(EditorWindow& w, IconEditor& ed, const std::string& k) {
    const int16_t colour = ed.Colour;
    if (k == kUp) {
        MoveCursorTo(w, ed, ed.CursorX, ed.CursorY - 1);
    } else if (k == kDown) {
        MoveCursorTo(w, ed, ed.CursorX, ed.CursorY + 1);
    } else if (k == kLeft) {
        MoveCursorTo(w, ed, ed.CursorX - 1, ed.CursorY);
    } else if (k == kRight) {
        MoveCursorTo(w, ed, ed.CursorX + 1, ed.CursorY);
    } else if (k == kHome) {
        MoveCursorTo(w, ed, 0, 0);
    } else if (k == " " || k == kDel) {
        const int16_t value = k == " " ? ed.Colour : kTransparent;
        if (PaintCell(ed, ed.CursorX, ed.CursorY, value)) {
            CellChanged(w, ed, ed.CursorX, ed.CursorY);
        }
    } else if (k == kPageDown) {
        NextColour(ed);
    } else if (k == kPageUp) {
        PreviousColour(ed);
    } else if (k == "p") {
        PickColour(ed);
    } else if (k == "f") {
        if (FillArea(ed)) CellsChanged(w, ed);
    } else if (k == "u") {
        if (Undo(ed)) CellsChanged(w, ed);
    } else if (k == "r") {
        if (Redo(ed)) CellsChanged(w, ed);
    } else if (k == "n") {
        NewIcon(w, ed);
    } else if (k == "o") {
        Open(w, ed);
    } else if (k == "s") {
        Save(w, ed);
    } else if (k == "a") {
        SaveAs(w, ed);
    } else if (k == "i") {
        Import(w, ed);
    } else if (k == "x") {
        Export(ed);
    } else if (k == "c" || k == kEsc) {
        return !Closing(w, ed);
    }
    ColourChanged(w, ed, colour);
    return true;
}

void Refuse(const std::string& line1, const std::string& line2) {
    pc::TextMode();
    pc::ClearText();
    pc::PrintLine(line1);
    pc::PrintLine(line2);
    pc::PrintLine("");
}

}  // namespace

std::string EditorCaption(const IconEditor& editor) {
    return "Icon Editor - " + Shown(editor);
}

int IconEditorProgram() {
    const std::string base = BasePath();
    if (base.empty()) {
        Refuse("The Icon Editor is a part of The Nelvo Graphical Shell: the environment",
               "variable NELVO110, which names Nelvo's folder, is not set.");
        return 1;
    }
    bool found = true;
    for (const char* font : {"HEADING.FNT", "NORMAL.FNT", "SYSTEM.FNT"}) {
        if (pc::FileSize(base + "DATA\\FONTS\\" + font) <= 0) found = false;
    }
    if (!found || !LoadFonts()) {
        Refuse("One or more font files were not found.",
               "Make sure the font files are in " + base + "DATA\\FONTS.");
        return 1;
    }
    LoadTheme();
    // The message and input boxes keep the screen under them in DATA\TEMP, which a boot
    // would have made.
    pc::MkDir(base + "DATA\\TEMP");

    IconEditor ed;
    StartIcon(ed, BlankCells(), "");
    std::string asked = pc::CommandLine();
    while (!asked.empty() && asked.back() == ' ') asked.pop_back();
    if (asked.size() > 4 && asked.compare(asked.size() - 4, 4, ".BIF") == 0) {
        asked.resize(asked.size() - 4);
    }
    std::string why;
    if (!asked.empty()) {
        IconCells cells;
        if (!ValidIconName(asked)) {
            why = "\"" + asked + "\" cannot be the name of an icon:\r" +
                  "a name has 1 to 8 letters, digits, _ or -.";
        } else if (LoadIconFile(asked, cells, why)) {
            StartIcon(ed, cells, asked);
        }
    }

    while (!pc::Inkey().empty()) {
    }
    pc::GraphicsMode();
    MouseHide();
    // Over the desktop as the shell left it, when it saved it before running the editor.
    if (pc::FileSize(base + "DATA\\TEMP\\DESKTOP.INT") > 0) {
        RestoreScreen("DESKTOP");
    } else {
        pc::FillBox(0, 0, 639, 479, Theme.ClrDesktop);
    }
    MouseShow();
    MouseShow();  // visible, whatever the driver's counter was at the start

    EditorWindow w;
    Lay(w);
    g_open = OpenEditor{.window = &w, .editor = &ed};
    pc::OnWindowClose(CloseOfWindow);
    DrawAll(w, ed);
    if (!why.empty()) Tell("The icon could not be opened", why);

    for (;;) {
        if (g_open.closeWaiting && Closing(w, ed)) break;
        std::string k = ReadKey();
        if (ButtonClicked(w.newIcon) == kTrue) k = "n";
        if (ButtonClicked(w.open) == kTrue) k = "o";
        if (ButtonClicked(w.save) == kTrue) k = "s";
        if (ButtonClicked(w.saveAs) == kTrue) k = "a";
        if (ButtonClicked(w.undo) == kTrue) k = "u";
        if (ButtonClicked(w.close) == kTrue) k = "c";
        MouseStroke(w, ed);
        PaletteClicks(w, ed);
        if (!k.empty() && !Act(w, ed, k)) break;
    }
    pc::OnWindowClose(nullptr);
    g_open = OpenEditor();
    return 0;
}
