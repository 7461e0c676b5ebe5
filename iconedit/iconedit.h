// The icon editor, ICONEDIT.EXE: draws the shell's 32 x 32 icons (DATA\IMAGES\*.BIF) cell by
// cell, by keys or by mouse, and brings 32 x 32 PNG pictures in and out. The editing rules work
// on an IconEditor, which the program owns, and draw nothing; the window shows it and hands
// every key and click to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

constexpr int kIconSide = 32;
constexpr int kIconCells = kIconSide * kIconSide;
// A cell's value: a colour number 0-15, or this for a transparent cell.
constexpr int16_t kTransparent = -1;
// The colours in the order PgDn steps through them: 0, 1, ..., 15, then transparent.
constexpr int kColourChoices = 17;
// Steps that Undo can take back; older ones are forgotten.
constexpr size_t kUndoSteps = 256;

// The cells row by row from the top, each row from the left: value r * 32 + c is column c of
// row r, as in the file.
using IconCells = std::array<int16_t, kIconCells>;

// Every cell transparent.
IconCells BlankCells();

// One icon being edited, with its cursor, its colour and its steps of undo.
struct IconEditor {
    IconCells Cells = BlankCells();
    IconCells Saved = BlankCells();  // the cells as the icon's file holds them
    std::string Name;                // "" while the icon is untitled
    int CursorX = 0;                 // the cell cursor: column and row, 0-31
    int CursorY = 0;
    int16_t Colour = 0;  // the current colour: 0-15 or kTransparent
    std::deque<IconCells> UndoSteps;
    std::deque<IconCells> RedoSteps;
    bool StrokeOpen = false;  // a mouse drag whose changes are one step so far
};

// ---------------------------------------------------------------------------
// Editing rules

// A new or opened icon: these cells under this name ("" for untitled), nothing to undo, the
// cursor on the top-left cell. The current colour stays.
void StartIcon(IconEditor& state, const IconCells& cells, const std::string& name);
// The icon as it now is has been saved under name.
void MarkSaved(IconEditor& state, const std::string& name);
bool HasUnsavedChanges(const IconEditor& state);

// Moves the cell cursor; it stops at the edges.
void MoveCursor(IconEditor& state, int dx, int dy);
void CursorHome(IconEditor& state);

// The next or previous colour in the order 0, 1, ..., 15, transparent, wrapping.
void NextColour(IconEditor& state);
void PreviousColour(IconEditor& state);
// The current colour becomes the colour of the cursor's cell.
void PickColour(IconEditor& state);

// Gives one cell a value; false when it already had it (nothing to undo then). In a stroke
// (a mouse drag) every change after the first belongs to the first one's step, until
// EndStroke.
bool PaintCell(IconEditor& state, int x, int y, int16_t value, bool stroke = false);
void EndStroke(IconEditor& state);
// Fills the area of the cursor cell's value around it (cells that touch at a side) with the
// current colour; false when nothing changed.
bool FillArea(IconEditor& state);
// The whole picture at once, as one step (an imported picture); false when nothing changed.
bool ReplaceCells(IconEditor& state, const IconCells& cells);
// False when there is nothing to undo or redo.
bool Undo(IconEditor& state);
bool Redo(IconEditor& state);

// ---------------------------------------------------------------------------
// Files

// A .BIF file: a 9-byte header (signature "NBIF", version 1, width and height as 16-bit
// numbers), then the cells as little-endian 16-bit values, -1 for transparent.
constexpr size_t kBifHeaderBytes = 9;
constexpr size_t kBifBytes = kBifHeaderBytes + 2 * kIconCells;

// The cells of a .BIF file's bytes, as the shell draws them: the header is not looked at,
// bytes after the cells are ignored, a negative value is transparent and a colour uses its low
// four bits. False when there are fewer than kBifBytes.
bool ParseBif(const uint8_t* data, size_t size, IconCells& cells);
std::vector<uint8_t> BifBytes(const IconCells& cells);

// 1 to 8 letters, digits, _ or -: a name that names one file in DATA\IMAGES and nothing else.
bool ValidIconName(const std::string& name);
// BasePath + DATA\IMAGES\NAME + extension (".BIF", ".PNG").
std::string ImagePath(const std::string& name, const std::string& extension);

// Reads DATA\IMAGES\NAME.BIF. False, with a sentence for the user in why, when it is missing,
// cannot be read or is too short; cells are untouched then.
bool LoadIconFile(const std::string& name, IconCells& cells, std::string& why);
// Writes DATA\IMAGES\NAME.BIF through a temporary file that takes its place in one step:
// false when it could not be written (the old file, if any, is then as it was).
bool SaveIconFile(const std::string& name, const IconCells& cells);

// ---------------------------------------------------------------------------
// PNG pictures

// The standard VGA colour c as 0xRRGGBB.
uint32_t ColourRgb(int colour);
// The colour number nearest to an RGB colour (the lower number of two as near).
int16_t NearestColour(int red, int green, int blue);

// A PNG file larger than this is refused without being read.
constexpr long kPngFileLimit = 4L << 20;

// The cells of a 32 x 32 PNG's bytes: each pixel the nearest of the 16 colours, alpha below
// 128 transparent. False, with the reason in why, for another size or a file libpng cannot
// read.
bool DecodePng(const uint8_t* data, size_t size, IconCells& cells, std::string& why);
// The cells as a 32 x 32 RGBA PNG, transparent cells with alpha 0.
bool EncodePng(const IconCells& cells, std::vector<uint8_t>& png);

// Reads DATA\IMAGES\NAME.PNG, or tells why not (a sentence for the user).
bool ImportPngFile(const std::string& name, IconCells& cells, std::string& why);
// Writes DATA\IMAGES\NAME.PNG through a temporary file, as SaveIconFile does.
bool ExportPngFile(const std::string& name, const IconCells& cells);

// ---------------------------------------------------------------------------
// The program

// The editor's window and loop, after pc::Start: loads the fonts and the theme, opens the
// graphics screen over the saved desktop and edits the icon the command line names (none: a
// new one). Needs no boot: the run-state file is neither asked for nor touched. Closing the
// window is Close: unsaved changes are asked about first. Returns the program's exit code: 0
// when the user closed it (or its window), 1 when it could not start.
int IconEditorProgram();

// The caption of the editor's window: "Icon Editor - NAME", or "untitled" for NAME.
std::string EditorCaption(const IconEditor& editor);
