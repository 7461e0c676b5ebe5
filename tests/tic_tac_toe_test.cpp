// Tic tac toe. The rules and the computer player in the test's own process,
// on a board set up directly; the window end to end through tests/tictac_probe
// run by the script player: what the status line says (from the text log),
// which marks the cells show (from screenshots), that a game replays from the
// same input and clock, and that closing puts the desktop back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "support.h"
#include "tictac.h"

namespace {

// ---------------------------------------------------------------------------
// The rules, in process

// A board as three rows of X, O and '.', separated by '/': "XO./.X./..O".
void SetBoard(GameState& game, const std::string& rows) {
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 3; ++column) {
            const char c = rows[static_cast<size_t>((row - 1) * 4 + column - 1)];
            game.Board[row][column] = c == 'X' ? 1 : c == 'O' ? 2 : 0;
        }
    }
}

std::string BoardText(const GameState& game) {
    std::string rows;
    for (int row = 1; row <= 3; ++row) {
        if (row > 1) rows += '/';
        for (int column = 1; column <= 3; ++column) rows += ".XO"[game.Board[row][column]];
    }
    return rows;
}

std::string CellName(int row, int column) {
    return "(" + std::to_string(row) + "," + std::to_string(column) + ")";
}

// The virtual clock from a fixed time of day, so that every run draws the
// same random numbers and no thinking pause meets midnight. A script that
// waits a day keeps the headless machine from ending through the long runs
// of polls in which nothing on the screen changes.
class Rules : public testing::Test {
   protected:
    void SetUp() override {
        setenv("NELVO_CLOCK", "2024-05-01 10:00:00", 1);
        test::WriteFile(dir_ / "wait.txt", "wait 86400\n");
        setenv("NELVO_SCRIPT", (dir_ / "wait.txt").c_str(), 1);
        test::StartPlatform();
        unsetenv("NELVO_SCRIPT");
        OpenGame(game);
    }
    test::TempDir dir_;
    GameState game;
};

TEST_F(Rules, TheFirstGameIsXsAndTheNextTheComputersWithoutInput) {
    EXPECT_TRUE(game.OnePlayer);
    EXPECT_EQ(game.Starter, 1);
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(game.MoveCount, 0);
    EXPECT_EQ(BoardText(game), ".../.../...");
    EXPECT_FALSE(ComputersTurn(game));

    ASSERT_TRUE(PlaceMark(game, 2, 2));
    EXPECT_EQ(EndTurn(game), TurnEnd::NextPlayer);
    EXPECT_TRUE(ComputersTurn(game)) << "the computer answers X's move at once";

    NewGame(game);
    EXPECT_EQ(BoardText(game), ".../.../...");
    EXPECT_EQ(game.MoveCount, 0);
    EXPECT_EQ(game.Starter, 2);
    EXPECT_EQ(game.CurrentPlayer, 2);
    ASSERT_TRUE(ComputersTurn(game)) << "the second game begins with the computer";
    int row = 0, column = 0;
    ComputerMove(game, row, column);
    EXPECT_EQ(game.Board[row][column], 2);
    EXPECT_EQ(EndTurn(game), TurnEnd::NextPlayer);
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(game.MoveCount, 1);
    EXPECT_FALSE(ComputersTurn(game));
}

TEST_F(Rules, TwoPlayersTakeTurnsWithoutTheComputer) {
    ToggleMode(game);
    EXPECT_FALSE(game.OnePlayer);
    EXPECT_EQ(game.CurrentPlayer, 2) << "the toggle began a game, and O's turn to begin";
    EXPECT_FALSE(ComputersTurn(game));
    ASSERT_TRUE(PlaceMark(game, 1, 1));
    EXPECT_EQ(EndTurn(game), TurnEnd::NextPlayer);
    ASSERT_TRUE(PlaceMark(game, 1, 2));
    EXPECT_EQ(EndTurn(game), TurnEnd::NextPlayer);
    EXPECT_EQ(BoardText(game), "OX./.../...");
    EXPECT_EQ(game.CurrentPlayer, 2);
    EXPECT_FALSE(ComputersTurn(game));
}

TEST_F(Rules, TogglingTwiceKeepsTheStarterAndClearsTheBoard) {
    ASSERT_TRUE(PlaceMark(game, 1, 1));
    EndTurn(game);
    ToggleMode(game);
    ToggleMode(game);
    EXPECT_TRUE(game.OnePlayer);
    EXPECT_EQ(game.Starter, 1) << "two new games: X, O, X";
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(game.MoveCount, 0);
    EXPECT_EQ(BoardText(game), ".../.../...");
}

TEST_F(Rules, HowAMoveEndsItsTurn) {
    struct Case {
        const char* name;
        const char* board;  // before the move
        int moves;          // game.MoveCount before the move
        int player;
        int row, column;
        TurnEnd end;
        int movesAfter, playerAfter;
    };
    const Case cases[] = {
        {"a ninth mark that completes a line wins", "XOO/OXX/XO.", 8, 1, 3, 3, TurnEnd::Won, 9, 1},
        {"a ninth mark without a line draws", "XOX/XOO/OX.", 8, 1, 3, 3, TurnEnd::Drawn, 9, 1},
        {"an early win ends the game", "OO./XX./...", 4, 1, 2, 3, TurnEnd::Won, 9, 1},
        {"O wins as well", "XX./OO./X..", 5, 2, 2, 3, TurnEnd::Won, 9, 2},
        {"otherwise the turn passes", "XOX/XOO/O..", 7, 1, 3, 2, TurnEnd::NextPlayer, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBoard(game, c.board);
        game.MoveCount = c.moves;
        game.CurrentPlayer = c.player;
        ASSERT_TRUE(PlaceMark(game, c.row, c.column));
        EXPECT_EQ(game.Board[c.row][c.column], c.player);
        EXPECT_EQ(EndTurn(game), c.end);
        EXPECT_EQ(game.MoveCount, c.movesAfter);
        EXPECT_EQ(game.CurrentPlayer, c.playerAfter);
        EXPECT_EQ(ComputersTurn(game), c.end == TurnEnd::NextPlayer && c.playerAfter == 2);
    }
}

TEST_F(Rules, MovesAreIgnoredOnTakenCellsAndAfterAWin) {
    SetBoard(game, "XO./.../...");
    game.MoveCount = 2;
    EXPECT_FALSE(PlaceMark(game, 1, 2)) << "a taken cell";
    EXPECT_EQ(BoardText(game), "XO./.../...");

    SetBoard(game, "XX./OO./...");
    game.MoveCount = 4;
    game.CurrentPlayer = 1;
    ASSERT_TRUE(PlaceMark(game, 1, 3));
    ASSERT_EQ(EndTurn(game), TurnEnd::Won);
    for (int player : {1, 2}) {
        game.CurrentPlayer = player;
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 3; ++column) {
                EXPECT_FALSE(PlaceMark(game, row, column)) << CellName(row, column);
            }
        }
    }
    EXPECT_EQ(BoardText(game), "XXX/OO./...");
    EXPECT_EQ(game.MoveCount, 9);
}

TEST_F(Rules, TheComputerWinsElseBlocksTheFirstLineInTableOrder) {
    struct Case {
        const char* name;
        const char* board;
        int row, column;
    };
    const Case cases[] = {
        {"winning beats blocking an earlier line", "XX./OO./...", 2, 3},
        {"of three wins (checks 4, 12, 24) the first", ".X./OO./OXX", 2, 3},
        {"a win on the anti-diagonal", "X../XO./O.X", 1, 3},
        {"blocks the two ends of the diagonal in the middle", "X../.../..X", 2, 2},
        {"blocks a column", ".O./X../X..", 1, 1},
        {"of two threats, blocks the first", "XX./.O./XO.", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBoard(game, c.board);
        std::string expected = c.board;
        expected[static_cast<size_t>((c.row - 1) * 4 + c.column - 1)] = 'O';
        game.CurrentPlayer = 2;
        int row = 0, column = 0;
        ComputerMove(game, row, column);
        EXPECT_EQ(CellName(row, column), CellName(c.row, c.column));
        EXPECT_EQ(BoardText(game), expected);
    }
}

TEST_F(Rules, AForkBeatsTheComputer) {
    // X threatens row 1 at (1,3) and column 1 at (2,1).
    SetBoard(game, "XX./.O./XO.");
    game.MoveCount = 5;
    game.CurrentPlayer = 2;
    int row = 0, column = 0;
    ComputerMove(game, row, column);
    EXPECT_EQ(CellName(row, column), "(1,3)");
    EXPECT_EQ(EndTurn(game), TurnEnd::NextPlayer);
    ASSERT_TRUE(PlaceMark(game, 2, 1));
    EXPECT_EQ(EndTurn(game), TurnEnd::Won);
    EXPECT_EQ(game.CurrentPlayer, 1);
}

TEST_F(Rules, TheThinkingTimeLiesBetween550And1099Milliseconds) {
    // Measured on the virtual clock, so it is the time the game waited. The
    // reads of the 18.2 Hz clock around the pause add up to two ticks (and
    // the clock's single precision a little): allowed above the longest
    // pause, never below the shortest. A read of the clock straight after
    // another, with no other poll between, waits for the next tick; the polls
    // of the keyboard keep the game's first read on our tick.
    const double tick = 65536.0 / 1193180.0, rounding = 0.01;
    double shortest = 10, longest = 0;
    int pinned = 0;
    for (int i = 0; i < 300; ++i) {
        SetBoard(game, "OO./XX./...");  // the win is found at once: no further random numbers
        const float before = pc::Timer();
        pc::Inkey();
        int row = 0, column = 0;
        ComputerMove(game, row, column);
        pc::Inkey();
        const double took = static_cast<double>(pc::Timer()) - before;
        const float next = pc::Rnd();
        ASSERT_GE(took, 0.55) << "call " << i;
        ASSERT_LE(took, 1.099 + 2 * tick + rounding) << "call " << i;
        shortest = std::min(shortest, took);
        longest = std::max(longest, took);

        // When the game seeded from the reading we took, its first number
        // gives the thinking time: (floor(u * 550) + 550) / 1000 seconds.
        pc::Randomize(before);
        const float u = pc::Rnd();
        if (pc::Rnd() != next) continue;
        ++pinned;
        const double thinking = (std::floor(static_cast<double>(u) * 550) + 550) / 1000;
        EXPECT_GE(took, thinking) << "call " << i;
        EXPECT_LE(took, thinking + 2 * tick + rounding) << "call " << i;
    }
    EXPECT_GT(pinned, 250) << "the game seeds from the time of day before it draws the pause";
    EXPECT_LT(shortest, 0.55 + 2 * tick + rounding) << "the pause varies over its whole range";
    EXPECT_GT(longest, 1.099);
}

TEST_F(Rules, TheRandomMoveReachesEveryEmptyCellAndNoOther) {
    // Boards without two in a line for either side.
    for (const char* board : {".../.../...", ".../.X./...", "X../.O./..X", ".XO/OXX/XO."}) {
        SCOPED_TRACE(board);
        std::set<std::string> empty, chosen;
        SetBoard(game, board);
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 3; ++column) {
                if (game.Board[row][column] == 0) empty.insert(CellName(row, column));
            }
        }
        for (int i = 0; i < 200; ++i) {
            SetBoard(game, board);
            int row = 0, column = 0;
            ComputerMove(game, row, column);
            ASSERT_EQ(empty.count(CellName(row, column)), 1u) << CellName(row, column);
            std::string expected = board;
            expected[static_cast<size_t>((row - 1) * 4 + column - 1)] = 'O';
            ASSERT_EQ(BoardText(game), expected);
            chosen.insert(CellName(row, column));
        }
        EXPECT_EQ(chosen, empty);
    }
}

TEST_F(Rules, TheRandomMoveReseedsAndDrawsTheColumnBeforeTheRow) {
    // The game reseeds straight after its pause; our next reading, after a
    // poll of the keyboard, falls on the same tick.
    const char* board = "XO./.../...";
    int pinned = 0;
    for (int i = 0; i < 200; ++i) {
        SetBoard(game, board);
        int row = 0, column = 0;
        ComputerMove(game, row, column);
        pc::Inkey();
        const float seed = pc::Timer();
        const float next = pc::Rnd();

        SetBoard(game, board);
        pc::Randomize(seed);
        int r = 0, c = 0;
        do {
            c = static_cast<int>(std::floor(static_cast<double>(pc::Rnd()) * 3)) + 1;
            r = static_cast<int>(std::floor(static_cast<double>(pc::Rnd()) * 3)) + 1;
        } while (game.Board[r][c] != 0);
        if (pc::Rnd() != next) continue;
        ++pinned;
        EXPECT_EQ(CellName(row, column), CellName(r, c)) << "call " << i;
    }
    EXPECT_GT(pinned, 150);
}

// ---------------------------------------------------------------------------
// The window, end to end

#ifdef NELVO_TICTAC_PROBE_EXE
#define NEED_PROBE()
#else
#define NEED_PROBE() \
    GTEST_FAIL() << "built without tests/tictac_probe (tests/CMakeLists.txt builds it)"
#define NELVO_TICTAC_PROBE_EXE ""
#endif

// The theme of these tests: every role a colour of its own.
constexpr int kDesktop = 3, kWindow = 7, kWindowText = 1, kButton = 6, kTextbox = 14,
              kTextboxText = 5, kTitlebar = 2, kLight = 12, kShadow = 8;

constexpr const char* kClock = "2024-05-01 10:00:00";

int CellX(int column) {
    return 156 + 70 * (column - 1);
}
int CellY(int row) {
    return 151 + 70 * (row - 1);
}
// A step that clicks the middle of a cell.
std::string ClickCell(int row, int column) {
    return "click " + std::to_string(CellX(column) + 30) + " " + std::to_string(CellY(row) + 30) +
           "\n";
}

// One line of NELVO_TEXTLOG.
using Text = test::LoggedText;

// The status line's texts, as the window draws them.
Text Turn(const char* mark) {
    return {400, 271, kWindowText, 3, mark};
}
Text TurnRest() {
    return {408, 271, kWindowText, 2, "'s turn"};
}
Text Winner(const char* mark) {
    return {377, 271, kWindowText, 3, mark};
}
Text WinsTheGame() {
    return {388, 271, kWindowText, 2, "wins the game!"};
}
Text Draw() {
    return {393, 271, kWindowText, 2, "It's a draw!"};
}

// A played game: its exit, what it printed, its texts and its screenshots.
struct Played {
    test::RunResult run;
    std::vector<Text> texts;
    std::map<std::string, test::Image> shots;

    // The texts of the status line, in the order they were drawn.
    std::vector<Text> Status() const {
        std::vector<Text> status;
        for (const Text& t : texts) {
            if (t.y == 271) status.push_back(t);
        }
        return status;
    }
    bool Drew(const std::string& text) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const Text& t) { return t.text == text; });
    }
    const test::Image& Shot(const std::string& name) const { return shots.at(name); }
};

// A scratch install with the shipped fonts and the test theme. The probe
// shows its desktop, the script's first steps take a shot of it ("desktop")
// and open the game.
class Window : public testing::Test {
   protected:
    void SetUp() override {
        NEED_PROBE();
        install_.CopyData();
        test::WriteFile(install_.Dir() + "/DATA/CONFIG/NELVO.CFG", "$ThemeFile,\"TESTING\"\r\n");
        test::WriteFile(install_.Dir() + "/DATA/THEMES/TESTING.THM",
                        "$ClrDesktop,\"3\"\r\n$ClrDesktopText,\"13\"\r\n$ClrWindow,\"7\"\r\n"
                        "$ClrWindowText,\"1\"\r\n$ClrButton,\"6\"\r\n$ClrTextbox,\"14\"\r\n"
                        "$ClrTextboxText,\"5\"\r\n$ClrTitlebar,\"2\"\r\n$ClrTitlebarText,\"11\"\r\n"
                        "$Clr3DLight,\"12\"\r\n$Clr3DShadow,\"8\"\r\n");
        test::MakeDirs(install_.Temp(""));
    }

    // Plays the steps in the open game, closes it with the close steps and
    // takes a shot of what is left ("closed"); "shot NAME.png" steps are read
    // back as NAME.
    Played Play(const std::string& steps, const std::string& close = "key c\n") {
        const std::string script =
            "wait 1\nshot desktop.png\nkey o\n" + steps + close + "shot closed.png\nkey Esc\n";
        const std::string scriptFile = install_.drive / "input.scr";
        const std::string log = install_.drive / "text.log";
        test::WriteFile(scriptFile, script);
        test::WriteFile(log, "");
        Played played;
        played.run = test::Run({NELVO_TICTAC_PROBE_EXE},
                               {{"NELVO110", "C:\\NELVO"},
                                {"NELVO_DRIVE_C", install_.drive.path()},
                                {"NELVO_SCRIPT", scriptFile},
                                {"NELVO_TEXTLOG", log},
                                {"NELVO_CLOCK", kClock}},
                               install_.drive.path());
        EXPECT_EQ(played.run.exitCode, 0) << played.run.err;
        EXPECT_EQ(played.run.out, "closed\n");

        played.texts = test::ReadTextLog(log);
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("shot ", 0) != 0) continue;
            const std::string name = line.substr(5);
            test::Image& image = played.shots[name.substr(0, name.size() - 4)];
            EXPECT_TRUE(test::ReadPng(install_.drive / name, image)) << name;
            if (image.width != 640 || image.height != 480) {
                image.width = 640;
                image.height = 480;
                image.rgb.assign(640 * 480 * 3, 0);
            }
        }
        return played;
    }

    test::Install install_;
};

bool Is(const test::Image& shot, int x, int y, int colour) {
    return shot.Pixel(x, y) == test::VgaRgb(colour);
}

// The regions of the text box's colour inside a cell (offsets 2 to 58), its
// pixels joined to their four neighbours: one around an X, two for a ring (in
// and out), more when a gap between the ring's circles or a pocket is left.
int BackgroundRegions(const test::Image& shot, int x, int y) {
    std::vector<int> seen(57 * 57, 0);
    int regions = 0;
    for (int start = 0; start < 57 * 57; ++start) {
        if (seen[start] || !Is(shot, x + 2 + start % 57, y + 2 + start / 57, kTextbox)) continue;
        ++regions;
        std::vector<int> todo = {start};
        seen[start] = 1;
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            const int dx = i % 57, dy = i / 57;
            const int next[4][2] = {{dx - 1, dy}, {dx + 1, dy}, {dx, dy - 1}, {dx, dy + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[0] > 56 || n[1] < 0 || n[1] > 56) continue;
                const int j = n[1] * 57 + n[0];
                if (seen[j] || !Is(shot, x + 2 + n[0], y + 2 + n[1], kTextbox)) continue;
                seen[j] = 1;
                todo.push_back(j);
            }
        }
    }
    return regions;
}

// What a cell of a screenshot shows: '.' an empty cell, 'X', 'O', or '?' for
// anything else. A mark must lie wholly inside the cell, on the text box's
// colour: the X across offsets 11 to 49 and down 12 to 49, the O (radius 19
// around 30) on 11 to 49 both ways; both without gaps.
char CellShows(const test::Image& shot, int row, int column) {
    const int x = CellX(column), y = CellY(row);
    if (!Is(shot, x, y, 0) || !Is(shot, x + 60, y + 60, 15) || !Is(shot, x + 1, y + 1, kShadow) ||
        !Is(shot, x + 59, y + 59, kLight)) {
        return '?';
    }
    int ink = 0, left = 60, right = 0, top = 60, bottom = 0;
    for (int dy = 2; dy <= 58; ++dy) {
        for (int dx = 2; dx <= 58; ++dx) {
            if (Is(shot, x + dx, y + dy, kTextbox)) continue;
            if (!Is(shot, x + dx, y + dy, kTextboxText)) return '?';
            ++ink;
            left = std::min(left, dx);
            right = std::max(right, dx);
            top = std::min(top, dy);
            bottom = std::max(bottom, dy);
        }
    }
    if (ink == 0) return '.';
    if (left != 11 || right != 49 || (top != 11 && top != 12) || bottom != 49) return '?';
    const bool centre = Is(shot, x + 30, y + 30, kTextboxText);
    // The corners of the X's two strokes, and the ring's four outermost points.
    const bool cross =
        Is(shot, x + 11, y + 12, kTextboxText) && Is(shot, x + 49, y + 49, kTextboxText) &&
        Is(shot, x + 11, y + 49, kTextboxText) && Is(shot, x + 49, y + 12, kTextboxText);
    const bool ring =
        Is(shot, x + 30, y + 11, kTextboxText) && Is(shot, x + 30, y + 49, kTextboxText) &&
        Is(shot, x + 11, y + 30, kTextboxText) && Is(shot, x + 49, y + 30, kTextboxText) &&
        Is(shot, x + 30, y + 13, kTextboxText) && !Is(shot, x + 30, y + 14, kTextboxText);
    const int regions = BackgroundRegions(shot, x, y);
    if (top == 12 && centre && cross && !ring && regions == 1) return 'X';
    if (top == 11 && !centre && ring && !cross && regions == 2) return 'O';
    return '?';
}

// The board of a screenshot, as SetBoard writes it.
std::string BoardShown(const test::Image& shot) {
    std::string rows;
    for (int row = 1; row <= 3; ++row) {
        if (row > 1) rows += '/';
        for (int column = 1; column <= 3; ++column) rows += CellShows(shot, row, column);
    }
    return rows;
}

int Count(const std::string& board, char mark) {
    return static_cast<int>(std::count(board.begin(), board.end(), mark));
}

// Pixel for pixel the same, but for the pixels of an optional rectangle
// (x1, y1, x2, y2, corners included).
struct Rect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};
testing::AssertionResult SamePicture(const test::Image& a, const test::Image& b, Rect skip = {}) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (x >= skip.x1 && x <= skip.x2 && y >= skip.y1 && y <= skip.y2) continue;
            if (a.Pixel(x, y) == b.Pixel(x, y)) continue;
            if (++wrong <= 5) first << " (" << x << "," << y << ")";
        }
    }
    if (wrong == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " pixels differ:" << first.str();
}

TEST_F(Window, OpensWithAnEmptyBoardAndXToMove) {
    const Played game = Play("shot open.png\n");
    const test::Image& shot = game.Shot("open");
    EXPECT_EQ(BoardShown(shot), ".../.../...");
    // The window's outline and title bar.
    EXPECT_TRUE(Is(shot, 146, 119, kLight));
    EXPECT_TRUE(Is(shot, 146 + 348, 125, kShadow));
    EXPECT_TRUE(Is(shot, 146 + 349, 125, 0));
    EXPECT_TRUE(Is(shot, 300, 119 + 242, kShadow));
    EXPECT_TRUE(Is(shot, 300, 119 + 243, 0));
    EXPECT_TRUE(Is(shot, 155, 130, kTitlebar));
    EXPECT_TRUE(Is(shot, 150, 150, kWindow));
    // The three buttons at x 376, 100 x 25, raised.
    for (int y : {151, 186, 221}) {
        SCOPED_TRACE("button at y " + std::to_string(y));
        EXPECT_TRUE(Is(shot, 376, y, 15));
        EXPECT_TRUE(Is(shot, 476, y + 25, 0));
        EXPECT_TRUE(Is(shot, 380, y + 4, kButton));
        EXPECT_TRUE(Is(shot, 477, y + 5, kWindow));
    }
    EXPECT_TRUE(game.Drew("Tic Tac Toe for Nelvo"));
    EXPECT_TRUE(game.Drew("New game"));
    EXPECT_TRUE(game.Drew("2 players"));
    EXPECT_TRUE(game.Drew("Close"));
    EXPECT_EQ(game.Status(), (std::vector<Text>{Turn("X"), TurnRest()}));
}

TEST_F(Window, TheComputerAnswersAtOnceAndBeginsTheNextGame) {
    const Played game = Play("key 5\nshot replied.png\nkey n\nshot second.png\n");
    const std::string replied = BoardShown(game.Shot("replied"));
    EXPECT_EQ(CellShows(game.Shot("replied"), 2, 2), 'X') << replied;
    EXPECT_EQ(Count(replied, 'X'), 1) << replied;
    EXPECT_EQ(Count(replied, 'O'), 1) << replied;
    EXPECT_EQ(Count(replied, '.'), 7) << replied;
    const std::string second = BoardShown(game.Shot("second"));
    EXPECT_EQ(Count(second, 'O'), 1) << second;
    EXPECT_EQ(Count(second, '.'), 8) << second;
    // X to move; O (only the letter), X; then the new game in full with O
    // beginning, and X once the computer has moved.
    EXPECT_EQ(game.Status(), (std::vector<Text>{Turn("X"), TurnRest(), Turn("O"), Turn("X"),
                                                Turn("O"), TurnRest(), Turn("X")}));
}

TEST_F(Window, AClickReleasedInTheCellMovesThere) {
    // A press in (3,3) released over (3,2), then one released outside the
    // window, select nothing; a click on (1,1) puts X there.
    const Played game = Play(
        "move 326 321\npress\nmove 256 321\nrelease\n"
        "move 326 321\npress\nmove 60 321\nrelease\nshot dragged.png\n" +
        ClickCell(1, 1) + "move 600 460\nshot clicked.png\n");
    EXPECT_EQ(BoardShown(game.Shot("dragged")), ".../.../...");
    const std::string clicked = BoardShown(game.Shot("clicked"));
    EXPECT_EQ(clicked[0], 'X') << clicked;
    EXPECT_EQ(Count(clicked, 'O'), 1) << clicked;
    EXPECT_EQ(Count(clicked, '.'), 7) << clicked;
    EXPECT_EQ(game.Status(), (std::vector<Text>{Turn("X"), TurnRest(), Turn("O"), Turn("X")}));
}

TEST_F(Window, TwoPlayersWinAndDraw) {
    struct Case {
        const char* name;
        const char* keys;  // each a step
        const char* board;
        std::vector<Text> end;  // the status line from the end of the game on
    };
    const Case cases[] = {
        {"P switches to two players, and O begins",
         "P74859",
         "OOO/XX./...",
         {Winner("O"), WinsTheGame(), Turn("X"), TurnRest(), Turn("O"), TurnRest()}},
        {"a ninth mark that completes a line wins",
         "pn785964123",
         "XOO/OXX/XOX",
         {Winner("X"), WinsTheGame(), Turn("O"), TurnRest(), Turn("X"), TurnRest()}},
        {"a full board without a line is a draw",
         "pn789546213",
         "XOX/XOO/OXX",
         {Draw(), Turn("O"), TurnRest(), Turn("X"), TurnRest()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string steps;
        for (const char* k = c.keys; *k; ++k) {
            steps += std::string("key ") + *k + "\n";
            if (*k == 'p' || *k == 'P' || *k == 'n') steps += "shot begun.png\n";
        }
        // Nothing moves after the end: neither the keys nor a click.
        // Two new games later the same player begins again, on a window as it
        // was at the start of this one: the wipes take the whole status text,
        // descenders included.
        const Played game = Play(steps + "shot end.png\nkey 1\nkey 3\n" + ClickCell(3, 3) +
                                 "shot after.png\nkey n\nkey n\nshot again.png\n");
        EXPECT_TRUE(game.Drew("1 player"));
        EXPECT_EQ(BoardShown(game.Shot("end")), c.board);
        EXPECT_TRUE(SamePicture(game.Shot("after"), game.Shot("end")));
        EXPECT_TRUE(SamePicture(game.Shot("again"), game.Shot("begun")));
        const std::vector<Text> status = game.Status();
        ASSERT_GE(status.size(), c.end.size());
        EXPECT_EQ(std::vector<Text>(status.end() - static_cast<long>(c.end.size()), status.end()),
                  c.end);
    }
}

TEST_F(Window, TheModeButtonNamesTheOtherModeAndBeginsANewGame) {
    // The mode button at (376, 186): two players, O begins and nobody answers
    // for O; then back to one player, X begins.
    const Played game = Play(
        "click 426 198\nmove 600 460\nshot two.png\nkey 5\nshot o.png\n"
        "key p\nshot one.png\n");
    EXPECT_EQ(BoardShown(game.Shot("two")), ".../.../...");
    EXPECT_EQ(BoardShown(game.Shot("o")), ".../.O./...");
    EXPECT_EQ(BoardShown(game.Shot("one")), ".../.../...");
    // The caption as it changes (a click redraws the button pressed, then
    // raised, with the same caption).
    std::vector<std::string> captions;
    for (const Text& t : game.texts) {
        if ((t.text == "1 player" || t.text == "2 players") &&
            (captions.empty() || captions.back() != t.text)) {
            captions.push_back(t.text);
        }
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"2 players", "1 player", "2 players"}));
    EXPECT_EQ(game.Status(), (std::vector<Text>{Turn("X"), TurnRest(), Turn("O"), TurnRest(),
                                                Turn("X"), Turn("X"), TurnRest()}));
}

TEST_F(Window, TheSameInputAndClockGiveTheSameGame) {
    const std::string steps = "key 5\nkey 1\nkey 9\nkey 3\nkey 7\nshot end.png\n";
    const Played first = Play(steps);
    const Played second = Play(steps);
    EXPECT_EQ(first.texts, second.texts);
    EXPECT_TRUE(SamePicture(first.Shot("end"), second.Shot("end")));
    const std::string board = BoardShown(first.Shot("end"));
    EXPECT_EQ(Count(board, '?'), 0) << board;
    EXPECT_GE(Count(board, 'O'), 2) << board;
}

TEST_F(Window, ClosingPutsTheDesktopBack) {
    struct Case {
        const char* name;
        std::string close;
    };
    const Case cases[] = {
        {"key c", "key c\n"},
        {"key C", "key C\n"},
        {"the Close button", "click 426 233\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played game = Play("key 5\nkey 1\n", c.close);
        EXPECT_TRUE(SamePicture(game.Shot("closed"), game.Shot("desktop")));
        EXPECT_TRUE(Is(game.Shot("desktop"), 20, 5, kDesktop)) << "the probe's desktop";
    }
}

}  // namespace
