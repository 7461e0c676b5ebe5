// The accessories through the real shell, each opened from its default desktop
// link: what they draw, and that closing puts the desktop back exactly.
#include <gtest/gtest.h>

#include <sstream>

#include "support.h"

namespace {

// Past the box that says the links were made anew; no tip of the day.
const char* kReady = "wait 2\nkey Enter\nwait 1\nmove 620 250\nshot before.png\n";
// Back at the desktop, the pointer where it was for the first picture.
const char* kBack = "wait 1\nmove 620 250\nwait 1\nshot after.png\n";

struct Session {
    test::Install install;
    test::RunResult result;
    std::string log;

    explicit Session(const std::string& steps) {
        install.CopyData();
        install.StartCycle();
        test::WriteFile(install.Dir() + "/DATA/CONFIG/NELVO.CFG", "$TipOfTheDay,\"0\"\r\n");
        result = install.Shell({}, kReady + steps, {{"NELVO_TEXTLOG", install.drive / "text.log"}});
        log = test::ReadFile(install.drive / "text.log");
    }
    bool Logged(const std::string& line) const {
        return log.find(line + "\n") != std::string::npos;
    }
    test::Image Shot(const std::string& name) const {
        test::Image image;
        EXPECT_TRUE(test::ReadPng(install.drive / name, image)) << name;
        return image;
    }
    void ExpectDesktopBack() const {
        EXPECT_EQ(Shot("before.png").rgb, Shot("after.png").rgb) << "the desktop came back";
    }
};

TEST(Accessories, CalculatorFromItsLink) {
    // The link menu opens on a left click; "o" opens the calculator.
    Session run(
        std::string("click 31 404\nwait 1\nkey o\nwait 1\ntype 7*6=\nwait 1\nshot calc.png\n"
                    "key Esc\n") +
        kBack);
    EXPECT_EQ(run.result.exitCode, 3) << run.result.err;
    EXPECT_TRUE(run.Logged("288 134 15 1 Calculator")) << run.log;
    EXPECT_TRUE(run.Logged("230 165 0 1 42")) << run.log;
    test::Image calc = run.Shot("calc.png");
    EXPECT_EQ(calc.Pixel(300, 200), test::VgaRgb(7)) << "the calculator's face";
    run.ExpectDesktopBack();
}

TEST(Accessories, TicTacToeFromItsLink) {
    // X in the middle; the computer answers; then X in a corner.
    Session run(std::string("click 31 314\nwait 1\nkey o\nwait 1\nkey 5\nwait 2\nkey 7\nwait 2\n"
                            "move 620 250\nshot game.png\nkey c\n") +
                kBack);
    EXPECT_EQ(run.result.exitCode, 3) << run.result.err;
    EXPECT_TRUE(run.Logged("400 271 0 3 X")) << run.log;
    EXPECT_TRUE(run.Logged("408 271 0 2 's turn")) << run.log;
    test::Image game = run.Shot("game.png");
    // The middle cell (226, 221) holds an X: its two diagonals cross there.
    EXPECT_EQ(game.Pixel(226 + 30, 221 + 30), test::VgaRgb(0));
    EXPECT_EQ(game.Pixel(226 + 30, 221 + 12), test::VgaRgb(15))
        << "a cell's face between the strokes";
    run.ExpectDesktopBack();
}

TEST(Accessories, ConfigurationFromItsLinkAndANewTheme) {
    {
        Session run(
            std::string("click 496 449\nwait 1\nkey o\nwait 1\nshot config.png\nkey Esc\n") +
            kBack);
        EXPECT_EQ(run.result.exitCode, 3) << run.result.err;
        EXPECT_TRUE(run.Logged("189 154 0 1 Theme selector")) << run.log;
        run.ExpectDesktopBack();
    }
    {
        // The theme after Default is Desert: the desktop is painted anew in it.
        Session run(std::string("click 496 449\nwait 1\nkey o\nwait 1\nkey t\nwait 1\nkey Right\n"
                                "wait 1\nkey s\nwait 1\nkey Esc\n") +
                    kBack);
        EXPECT_EQ(run.result.exitCode, 3) << run.result.err;
        test::Image after = run.Shot("after.png");
        EXPECT_EQ(after.Pixel(300, 200), test::VgaRgb(6));
        EXPECT_TRUE(run.Logged("53 302 15 1 Tic Tac Toe")) << "links in Desert's text colour";
        std::string config = test::ReadFile(run.install.Dir() + "/DATA/CONFIG/NELVO.CFG");
        EXPECT_NE(config.find("$ThemeFile,\"DESERT\""), std::string::npos) << config;
    }
}

}  // namespace
