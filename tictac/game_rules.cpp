// The game: the board, whose turn it is, how a game starts and ends, the test
// for three in a line and the computer, which plays O when the user plays
// alone. Nothing here draws; the window shows what these routines decide.
#include <cmath>

#include "platform.h"
#include "tictac.h"

namespace {

struct Cell {
    int row;
    int column;
};

// The eight lines, in the order every scan visits them: the rows, the
// columns, the diagonal, the anti-diagonal.
constexpr Cell kLines[8][3] = {
    {{1, 1}, {1, 2}, {1, 3}}, {{2, 1}, {2, 2}, {2, 3}}, {{3, 1}, {3, 2}, {3, 3}},
    {{1, 1}, {2, 1}, {3, 1}}, {{1, 2}, {2, 2}, {3, 2}}, {{1, 3}, {2, 3}, {3, 3}},
    {{1, 1}, {2, 2}, {3, 3}}, {{1, 3}, {2, 2}, {3, 1}},
};

int At(const GameState& game, Cell cell) {
    return game.Board[cell.row][cell.column];
}

// The 24 checks: for each line a, b, c in order, the pairs (a, b), (a, c) and
// (b, c) with the third cell as the target. The first check whose pair holds
// mark twice and whose target is empty gives the cell that completes a line.
bool FindCompletion(const GameState& game, int mark, int& row, int& column) {
    for (const auto& line : kLines) {
        const Cell checks[3][3] = {
            {line[0], line[1], line[2]}, {line[0], line[2], line[1]}, {line[1], line[2], line[0]}};
        for (const auto& check : checks) {
            if (At(game, check[0]) == mark && At(game, check[1]) == mark &&
                At(game, check[2]) == 0) {
                row = check[2].row;
                column = check[2].column;
                return true;
            }
        }
    }
    return false;
}

// floor(u * n) + 1 for a random u in [0, 1), worked out in double precision
// so that a u just below 1 cannot round up to n + 1.
int RandomPick(int n) {
    return static_cast<int>(std::floor(static_cast<double>(pc::Rnd()) * n)) + 1;
}

}  // namespace

void NewGame(GameState& game) {
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 3; ++column) game.Board[row][column] = 0;
    }
    game.MoveCount = 0;
    game.Starter = game.Starter == 1 ? 2 : 1;
    game.CurrentPlayer = game.Starter;
}

bool CheckWin(const GameState& game) {
    for (const auto& line : kLines) {
        if (At(game, line[0]) == game.CurrentPlayer && At(game, line[1]) == game.CurrentPlayer &&
            At(game, line[2]) == game.CurrentPlayer) {
            return true;
        }
    }
    return false;
}

// Only called with at least one cell empty, so the random move ends.
void ComputerMove(GameState& game, int& row, int& column) {
    pc::Randomize(pc::Timer());
    // Thinking time: 0.550 s to 1.099 s in steps of 1 ms.
    const double thinking = std::floor(static_cast<double>(pc::Rnd()) * 550) + 550;
    Pause(static_cast<float>(thinking / 1000));

    // Win if it can, else block, else anywhere.
    if (!FindCompletion(game, 2, row, column) && !FindCompletion(game, 1, row, column)) {
        pc::Randomize(pc::Timer());
        do {
            column = RandomPick(3);
            row = RandomPick(3);
        } while (game.Board[row][column] != 0);
    }
    game.Board[row][column] = 2;
}

void OpenGame(GameState& game) {
    game.OnePlayer = true;
    game.CurrentPlayer = 1;
    game.Starter = 2;
    NewGame(game);
}

void ToggleMode(GameState& game) {
    game.OnePlayer = !game.OnePlayer;
    NewGame(game);
}

bool PlaceMark(GameState& game, int row, int column) {
    if (row < 1 || row > 3 || column < 1 || column > 3) return false;
    if (game.MoveCount >= 9 || game.Board[row][column] != 0) return false;
    game.Board[row][column] = game.CurrentPlayer;
    return true;
}

// The win test comes first: a ninth mark that completes a line wins.
TurnEnd EndTurn(GameState& game) {
    ++game.MoveCount;
    if (CheckWin(game)) {
        game.MoveCount = 9;
        return TurnEnd::Won;
    }
    if (game.MoveCount >= 9) return TurnEnd::Drawn;
    game.CurrentPlayer = game.CurrentPlayer == 1 ? 2 : 1;
    return TurnEnd::NextPlayer;
}

bool ComputersTurn(const GameState& game) {
    return game.OnePlayer && game.CurrentPlayer == 2 && game.MoveCount < 9;
}
