// Tic tac toe: one player against the computer, or two players.
#pragma once

#include "nelvolib.h"

// One game, owned by the window while it is open. Cells are (row, column),
// 1 to 3: 0 empty, 1 X, 2 O.
struct GameState {
    int Board[4][4] = {};
    int CurrentPlayer = 1;
    int Starter = 2;
    int MoveCount = 0;
    bool OnePlayer = true;
};

// Clears the board and lets the other player begin. State only: the window
// then shows the empty board and, when ComputersTurn(), lets the computer
// begin.
void NewGame(GameState& game);
bool CheckWin(const GameState& game);
// Chooses O's cell after its thinking time, writes 2 into it and returns it.
void ComputerMove(GameState& game, int& row, int& column);

// The turn handling, in state only; the window shows what it decides.
// How the turn of the player who has just moved ended.
enum class TurnEnd { NextPlayer, Won, Drawn };
// The values of a freshly opened window (one player, X to move, O as the last
// starter), then a new game, which X therefore begins.
void OpenGame(GameState& game);
// Switches between one and two players and begins a new game.
void ToggleMode(GameState& game);
// A move by CurrentPlayer: true when the cell was empty in a running game and
// now holds the mark; anything else is ignored.
bool PlaceMark(GameState& game, int row, int column);
// After a mark went down: counts it, ends the game on a win (MoveCount forced
// to 9) or a full board, or else passes the turn to the other player.
TurnEnd EndTurn(GameState& game);
// True when the computer is to put down an O now.
bool ComputersTurn(const GameState& game);

// The window. The caller saved the desktop as "DESKTOP"; the game puts it
// back when it closes.
void TicTacToe();
// Draws the mark of the player to move into a cell.
void DrawMark(int player, int row, int column);
