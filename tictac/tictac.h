// Tic tac toe: one player against the computer, or two players.
#pragma once

#include "nelvolib.h"

// The game, valid while the window is open. Cells are (row, column), 1 to 3:
// 0 empty, 1 X, 2 O.
extern int Board[4][4];
extern int CurrentPlayer;
extern int Starter;
extern int MoveCount;
extern bool OnePlayer;

// Clears the board and lets the other player begin. State only: the window
// then shows the empty board and, when ComputersTurn(), lets the computer
// begin.
void NewGame();
bool CheckWin();
// Chooses O's cell after its thinking time, writes 2 into it and returns it.
void ComputerMove(int& row, int& column);

// The turn handling, in state only; the window shows what it decides.
// How the turn of the player who has just moved ended.
enum class TurnEnd { NextPlayer, Won, Drawn };
// The values of a freshly opened window (one player, X to move, O as the last
// starter), then a new game, which X therefore begins.
void OpenGame();
// Switches between one and two players and begins a new game.
void ToggleMode();
// A move by CurrentPlayer: true when the cell was empty in a running game and
// now holds the mark; anything else is ignored.
bool PlaceMark(int row, int column);
// After a mark went down: counts it, ends the game on a win (MoveCount forced
// to 9) or a full board, or else passes the turn to the other player.
TurnEnd EndTurn();
// True when the computer is to put down an O now.
bool ComputersTurn();

// The window. The caller saved the desktop as "DESKTOP"; the game puts it
// back when it closes.
void TicTacToe();
void DrawMark(int row, int column);
