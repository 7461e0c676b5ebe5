// The game: the board, whose turn it is, how a game starts and ends, the test
// for three in a line and the computer, which plays O when the user plays
// alone. Nothing here draws; the window shows what these routines decide.
#include <cmath>

#include "platform.h"
#include "tictac.h"

int Board[4][4];
int CurrentPlayer = 1;
int Starter = 2;
int MoveCount = 0;
bool OnePlayer = true;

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

int At(Cell cell) {
    return Board[cell.row][cell.column];
}

// The 24 checks: for each line a, b, c in order, the pairs (a, b), (a, c) and
// (b, c) with the third cell as the target. The first check whose pair holds
// mark twice and whose target is empty gives the cell that completes a line.
bool FindCompletion(int mark, int& row, int& column) {
    for (const auto& line : kLines) {
        const Cell checks[3][3] = {
            {line[0], line[1], line[2]}, {line[0], line[2], line[1]}, {line[1], line[2], line[0]}};
        for (const auto& check : checks) {
            if (At(check[0]) == mark && At(check[1]) == mark && At(check[2]) == 0) {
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

void NewGame() {
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 3; ++column) Board[row][column] = 0;
    }
    MoveCount = 0;
    Starter = Starter == 1 ? 2 : 1;
    CurrentPlayer = Starter;
}

bool CheckWin() {
    for (const auto& line : kLines) {
        if (At(line[0]) == CurrentPlayer && At(line[1]) == CurrentPlayer &&
            At(line[2]) == CurrentPlayer) {
            return true;
        }
    }
    return false;
}

// Only called with at least one cell empty, so the random move ends.
void ComputerMove(int& row, int& column) {
    pc::Randomize(pc::Timer());
    // Thinking time: 0.550 s to 1.099 s in steps of 1 ms.
    const double thinking = std::floor(static_cast<double>(pc::Rnd()) * 550) + 550;
    Pause(static_cast<float>(thinking / 1000));

    // Win if it can, else block, else anywhere.
    if (!FindCompletion(2, row, column) && !FindCompletion(1, row, column)) {
        pc::Randomize(pc::Timer());
        do {
            column = RandomPick(3);
            row = RandomPick(3);
        } while (Board[row][column] != 0);
    }
    Board[row][column] = 2;
}

void OpenGame() {
    OnePlayer = true;
    CurrentPlayer = 1;
    Starter = 2;
    NewGame();
}

void ToggleMode() {
    OnePlayer = !OnePlayer;
    NewGame();
}

bool PlaceMark(int row, int column) {
    if (row < 1 || row > 3 || column < 1 || column > 3) return false;
    if (MoveCount >= 9 || Board[row][column] != 0) return false;
    Board[row][column] = CurrentPlayer;
    return true;
}

// The win test comes first: a ninth mark that completes a line wins.
TurnEnd EndTurn() {
    ++MoveCount;
    if (CheckWin()) {
        MoveCount = 9;
        return TurnEnd::Won;
    }
    if (MoveCount >= 9) return TurnEnd::Drawn;
    CurrentPlayer = CurrentPlayer == 1 ? 2 : 1;
    return TurnEnd::NextPlayer;
}

bool ComputersTurn() {
    return OnePlayer && CurrentPlayer == 2 && MoveCount < 9;
}
