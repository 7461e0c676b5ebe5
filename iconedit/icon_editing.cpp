// The editing rules: the cell cursor, the current colour, painting, filling and the steps
// that Undo and Redo go back and forth through.
#include <algorithm>
#include <utility>

#include "iconedit.h"

// Works on one shared IconEditor and neither draws nor touches files. Painting, filling and
// replacing first let TakeStep store a copy of the whole grid and only then write the cells; when
// nothing would change they return false and store nothing. Undo and Redo trade the present grid
// for the last stored one. StrokeOpen ties the cells of one drag into a single step, and filling,
// replacing, Undo and Redo close it.
IconCells BlankCells() {
    IconCells cells;
    cells.fill(kTransparent);
    return cells;
}

static int Index(int x, int y) {
    return y * kIconSide + x;
}

static bool Inside(int x, int y) {
    return x >= 0 && x < kIconSide && y >= 0 && y < kIconSide;
}

// The cells as they are now become a step to undo; what was undone can no longer be redone.
static void TakeStep(IconEditor& state) {
    state.UndoSteps.push_back(state.Cells);
    if (state.UndoSteps.size() > kUndoSteps) state.UndoSteps.pop_front();
    state.RedoSteps.clear();
}

void StartIcon(IconEditor& state, const IconCells& cells, const std::string& name) {
    state.Cells = cells;
    state.Saved = cells;
    state.Name = name;
    state.CursorX = 0;
    state.CursorY = 0;
    state.UndoSteps.clear();
    state.RedoSteps.clear();
    state.StrokeOpen = false;
}

void MarkSaved(IconEditor& state, const std::string& name) {
    state.Saved = state.Cells;
    state.Name = name;
}

// Compares whole grids, so a cell painted and then undone counts as no change.
bool HasUnsavedChanges(const IconEditor& state) {
    return state.Cells != state.Saved;
}

void MoveCursor(IconEditor& state, int dx, int dy) {
    // Held to the grid because PickColour and FillArea index the cells with the cursor unchecked.
    state.CursorX = std::clamp(state.CursorX + dx, 0, kIconSide - 1);
    state.CursorY = std::clamp(state.CursorY + dy, 0, kIconSide - 1);
}

void CursorHome(IconEditor& state) {
    state.CursorX = 0;
    state.CursorY = 0;
}

// The place of a colour in the order 0, 1, ..., 15, transparent.
static int OrderOf(int16_t colour) {
    return colour < 0 ? 16 : colour & 15;
}

static int16_t ColourAt(int order) {
    return order == 16 ? kTransparent : static_cast<int16_t>(order);
}

void NextColour(IconEditor& state) {
    state.Colour = ColourAt((OrderOf(state.Colour) + 1) % kColourChoices);
}

void PreviousColour(IconEditor& state) {
    // Adding 16 instead of subtracting 1 keeps the left side of % from going negative: from colour
    // 0, (0 + 17 - 1) % 17 is 16, transparent.
    state.Colour = ColourAt((OrderOf(state.Colour) + kColourChoices - 1) % kColourChoices);
}

void PickColour(IconEditor& state) {
    state.Colour = state.Cells[Index(state.CursorX, state.CursorY)];
}

bool PaintCell(IconEditor& state, int x, int y, int16_t value, bool stroke) {
    if (!Inside(x, y) || state.Cells[Index(x, y)] == value) return false;
    // Only the first changed cell of a drag takes a step: a drag over five cells that changes
    // three stores one grid.
    if (!stroke || !state.StrokeOpen) TakeStep(state);
    state.StrokeOpen = stroke;
    state.Cells[Index(x, y)] = value;
    return true;
}

void EndStroke(IconEditor& state) {
    state.StrokeOpen = false;
}

bool FillArea(IconEditor& state) {
    state.StrokeOpen = false;
    const int16_t from = state.Cells[Index(state.CursorX, state.CursorY)];
    // The loop below needs this to end: with equal colours a painted cell would still match and be
    // queued again and again.
    if (from == state.Colour) return false;
    TakeStep(state);
    std::vector<int> pending = {Index(state.CursorX, state.CursorY)};
    state.Cells[pending.back()] = state.Colour;
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        const int x = at % kIconSide, y = at / kIconSide;
        for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
            // Inside has to come first: for x = -1, y = 1 Index gives 31, the last cell of the row
            // above.
            if (Inside(nx, ny) && state.Cells[Index(nx, ny)] == from) {
                state.Cells[Index(nx, ny)] = state.Colour;
                pending.push_back(Index(nx, ny));
            }
        }
    }
    return true;
}

bool ReplaceCells(IconEditor& state, const IconCells& cells) {
    state.StrokeOpen = false;
    if (cells == state.Cells) return false;
    TakeStep(state);
    state.Cells = cells;
    return true;
}

bool Undo(IconEditor& state) {
    state.StrokeOpen = false;
    if (state.UndoSteps.empty()) return false;
    state.RedoSteps.push_back(state.Cells);
    state.Cells = state.UndoSteps.back();
    state.UndoSteps.pop_back();
    return true;
}

bool Redo(IconEditor& state) {
    state.StrokeOpen = false;
    if (state.RedoSteps.empty()) return false;
    // Needs no trimming: Undo and Redo only move steps between the two lists, and TakeStep empties
    // the redo side.
    state.UndoSteps.push_back(state.Cells);
    state.Cells = state.RedoSteps.back();
    state.RedoSteps.pop_back();
    return true;
}
