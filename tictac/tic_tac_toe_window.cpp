// The tic tac toe window: the board of nine sunken cells, the New game, mode
// and Close buttons, the status line under them, and the loop that turns keys
// and clicks into moves and commands.
#include <string>

#include "platform.h"
#include "tictac.h"

namespace {

// The window's widgets and the game it shows.
struct TicTacToeWindow {
    WindowType window;
    TextBoxType cells[4][4];  // (row, column), 1 to 3, like the board
    ButtonType newGame;
    ButtonType mode;
    ButtonType close;
    GameState game;
};

// The keys of the cells, laid out as on a numeric keypad.
constexpr const char* kCellKeys[4][4] = {
    {}, {"", "7", "8", "9"}, {"", "4", "5", "6"}, {"", "1", "2", "3"}};

int16_t CellX(int column) {
    return static_cast<int16_t>(156 + 70 * (column - 1));
}
int16_t CellY(int row) {
    return static_cast<int16_t>(151 + 70 * (row - 1));
}

std::string Mark(int player) {
    return player == 1 ? "X" : "O";
}

void SetButton(ButtonType& button, int16_t y, const std::string& caption, int16_t hotKey) {
    SetArea(button, 376, y, 100, 25);
    button.Caption.Store(caption);
    button.HotKey = hotKey;
}

// The status text's top row, and the lowest row its letters reach: the
// descenders of the fonts end 12 rows below a text's top.
constexpr int kStatusTop = 271;
constexpr int kStatusBottom = kStatusTop + 12;

// Wipes part of the status line; both corners are included.
void WipeStatus(int x1, int y1, int x2, int y2) {
    MouseHidden hidden;
    pc::FillBox(x1, y1, x2, y2, Theme.ClrWindow);
}

void ShowTurn(const GameState& game) {
    WipeStatus(376, kStatusTop, 476, kStatusBottom);
    DrawText(Mark(game.CurrentPlayer), 400, 271, Theme.ClrWindowText, 3);
    DrawText("'s turn", 408, 271, Theme.ClrWindowText, 2);
}

// The turn has passed: only the letter changes.
void ShowTurnLetter(const GameState& game) {
    WipeStatus(400, kStatusTop, 405, kStatusBottom);
    DrawText(Mark(game.CurrentPlayer), 400, 271, Theme.ClrWindowText, 3);
}

void ShowTurnEnd(const GameState& game, TurnEnd end) {
    switch (end) {
        case TurnEnd::Won:
            WipeStatus(376, kStatusTop, 476, kStatusBottom);
            DrawText(Mark(game.CurrentPlayer), 377, 271, Theme.ClrWindowText, 3);
            DrawText("wins the game!", 388, 271, Theme.ClrWindowText, 2);
            break;
        case TurnEnd::Drawn:
            WipeStatus(376, kStatusTop, 476, kStatusBottom);
            DrawText("It's a draw!", 393, 271, Theme.ClrWindowText, 2);
            break;
        case TurnEnd::NextPlayer:
            ShowTurnLetter(game);
            break;
    }
}

// The computer thinks (the status line already shows O), puts its O down and
// hands the turn back.
void ComputerReply(GameState& game) {
    int row = 0, column = 0;
    ComputerMove(game, row, column);
    DrawMark(game.CurrentPlayer, row, column);
    ShowTurnEnd(game, EndTurn(game));
}

// The board after NewGame: every cell drawn empty, which wipes its mark, the
// turn indicator, and the computer's first move when it begins.
void ShowNewGame(TicTacToeWindow& w) {
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 3; ++column) DrawTextBox(w.cells[row][column], "", kFalse);
    }
    ShowTurn(w.game);
    if (ComputersTurn(w.game)) ComputerReply(w.game);
}

void HumanMove(GameState& game, int row, int column) {
    if (!PlaceMark(game, row, column)) return;
    DrawMark(game.CurrentPlayer, row, column);
    ShowTurnEnd(game, EndTurn(game));
    if (ComputersTurn(game)) ComputerReply(game);
}

}  // namespace

void TicTacToe() {
    TicTacToeWindow w;
    SetArea(w.window, 146, 119, 348, 242);
    w.window.Caption.Store("Tic Tac Toe for Nelvo");
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 3; ++column) {
            w.cells[row][column] = TextBoxType{};
            SetArea(w.cells[row][column], CellX(column), CellY(row), 60, 60);
        }
    }
    SetButton(w.newGame, 151, "New game", 1);
    SetButton(w.mode, 186, "2 players", 3);
    SetButton(w.close, 221, "Close", 1);

    DrawWindow(w.window);
    DrawButton(w.newGame, kFalse);
    DrawButton(w.mode, kFalse);
    DrawButton(w.close, kFalse);

    OpenGame(w.game);
    ShowNewGame(w);

    for (;;) {
        const std::string key = pc::LowerAscii(pc::Inkey());
        if (ButtonClicked(w.newGame) || key == "n") {
            NewGame(w.game);
            ShowNewGame(w);
            continue;
        }
        if (ButtonClicked(w.close) || key == "c") break;
        if (ButtonClicked(w.mode) || key == "p") {
            ToggleMode(w.game);
            // The button names the mode a press switches to.
            w.mode.Caption.Store(w.game.OnePlayer ? "2 players" : "1 player");
            DrawButton(w.mode, kFalse);
            ShowNewGame(w);
            continue;
        }
        if (w.game.MoveCount < 9) {
            // Every cell is asked on every pass; a later one replaces an
            // earlier one.
            int chosenRow = 0, chosenColumn = 0;
            for (int row = 1; row <= 3; ++row) {
                for (int column = 1; column <= 3; ++column) {
                    if (AreaClicked(w.cells[row][column]) || key == kCellKeys[row][column]) {
                        chosenRow = row;
                        chosenColumn = column;
                    }
                }
            }
            if (chosenRow != 0) HumanMove(w.game, chosenRow, chosenColumn);
        }
    }
    RestoreScreen("DESKTOP");
}

void DrawMark(int player, int row, int column) {
    const int x = CellX(column);
    const int y = CellY(row);
    const int c = Theme.ClrTextboxText;
    MouseHidden hidden;
    if (player == 1) {
        // Two diagonals, four pixels thick.
        pc::Line(x + 11, y + 12, x + 48, y + 49, c);
        pc::Line(x + 11, y + 13, x + 47, y + 49, c);
        pc::Line(x + 12, y + 12, x + 49, y + 49, c);
        pc::Line(x + 13, y + 12, x + 49, y + 48, c);
        pc::Line(x + 11, y + 48, x + 47, y + 12, c);
        pc::Line(x + 11, y + 49, x + 48, y + 12, c);
        pc::Line(x + 12, y + 49, x + 49, y + 12, c);
        pc::Line(x + 13, y + 49, x + 49, y + 13, c);
    } else if (player == 2) {
        // A ring three pixels wide; the pixels and short lines close the gaps
        // the three outlines leave between them.
        for (int radius : {19, 18, 17}) pc::Circle(x + 30, y + 30, radius, c);
        static constexpr int kGaps[16][2] = {
            {14, 23}, {15, 21}, {21, 15}, {23, 14}, {14, 37}, {15, 39}, {21, 45}, {23, 46},
            {37, 46}, {39, 45}, {45, 39}, {46, 37}, {46, 23}, {45, 21}, {39, 15}, {37, 14}};
        for (const auto& p : kGaps) pc::PSet(x + p[0], y + p[1], c);
        pc::Line(x + 16, y + 18, x + 18, y + 16, c);
        pc::Line(x + 42, y + 16, x + 44, y + 18, c);
        pc::Line(x + 44, y + 42, x + 42, y + 44, c);
        pc::Line(x + 16, y + 42, x + 18, y + 44, c);
    }
}
