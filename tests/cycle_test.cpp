// Whole boot cycles of the real shell, started by the real start-up program.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support.h"

namespace {

// Execute: clear "C:\", type a host command, run it; the console waits at
// the PAUSE for a key.
std::string Execute(const std::string& command) {
    return "key x\nwait 1\nkey n\nkey Backspace\nkey Backspace\nkey Backspace\ntype " + command +
           "\nkey Enter\nkey Enter\nwait 1\nkey Enter\n";
}

test::RunResult Cycle(const test::TempDir& dir, const std::string& script) {
    test::WriteFile(dir / "input.scr", script);
    return test::Run({NELVO_STARTUP_EXE, "run", "--root", dir / "c", "--home", dir.path()},
                     {{"NELVO_SCRIPT", dir / "input.scr"}, {"NELVO_CLOCK", "2026-03-05 09:30:00"}});
}

TEST(Cycle, BootsTheInstalledShellAndEndsWhenTheUserLeaves) {
    test::TempDir dir;
    test::RunResult r = Cycle(dir,
                              "text boot.txt\n"
                              "wait 2\nkey Enter\n"  // the tip of the day
                              "wait 1\nkey e\nwait 1\nkey y\n");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(test::Exists(dir / "c/NELVO/NELVO110.EXE"));
    std::string screen = test::ReadFile(dir / "boot.txt");
    EXPECT_NE(screen.find("The Nelvo Graphical Shell"), std::string::npos) << screen;
    EXPECT_EQ(test::ReadFile(dir / "c/NELVO/DATA/CONFIG/DESKLINK.DAT").size(), 1514u);
    EXPECT_FALSE(test::Exists(dir / "c/NELVO/DATA/TEMP/RUNSTAT.TMP")) << "the cycle is over";
}

TEST(Cycle, RunsACommandAndComesBackToTheSameDesktop) {
    test::TempDir dir;
    test::RunResult r = Cycle(dir,
                              "wait 2\nkey Enter\n"  // the tip of the day
                              "wait 1\nmove 600 300\nshot before.png\n"
                              // Execute: clear "C:\", type a host command, run it.
                              "key x\nwait 1\nkey n\n"
                              "key Backspace\nkey Backspace\nkey Backspace\n"
                              "type echo made > made.txt\n"
                              "key Enter\nkey Enter\n"
                              // The console waits at the PAUSE for a key.
                              "wait 1\ntext console.txt\nkey Enter\n"
                              // The shell is back: the same picture, then leave.
                              "wait 2\nshot after.png\n"
                              "key e\nwait 1\nkey y\n");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(test::ReadFile(dir / "c/NELVO/made.txt"), "made\n") << "the command ran";
    std::string run = test::ReadFile(dir / "c/NELVO/DATA/TEMP/RUN.BAT");
    EXPECT_EQ(run, "@ECHO OFF\r\necho made > made.txt\r\nPAUSE\r\nC:\r\nCD C:\\NELVO\r\n");
    EXPECT_EQ(test::ReadFile(dir / "console.txt").substr(0, 32),
              "Press any key to continue . . .\n");
    test::Image before, after;
    ASSERT_TRUE(test::ReadPng(dir / "before.png", before));
    ASSERT_TRUE(test::ReadPng(dir / "after.png", after));
    EXPECT_EQ(before.rgb, after.rgb) << "the desktop came back pixel for pixel";
    EXPECT_EQ(test::ProgramsRunningFrom(dir.path()), 0) << "no run of the shell outlives the cycle";
}

// A program started from RUN.BAT has the console's terminal and nothing
// else of nelvo's: not RUN.BAT, not the display, not the lock; nor has what
// it leaves running.
TEST(Cycle, AProgramStartedFromTheBatchHasOnlyItsTerminal) {
    test::TempDir dir;
    test::RunResult r =
        Cycle(dir, "wait 2\nkey Enter\nwait 1\n" + Execute("exec ls -l /proc/self/fd > fds.txt") +
                       "wait 2\nkey e\nwait 1\nkey y\n");
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    std::vector<std::string> open;
    for (const std::string& line : test::Lines(test::ReadFile(dir / "c/NELVO/fds.txt"))) {
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const size_t number = line.rfind(' ', arrow - 1);
        if (line.find(" -> /proc/") != std::string::npos) continue;  // ls's own listing
        open.push_back(line.substr(number + 1, arrow - number - 1) + " " + line.substr(arrow + 4));
    }
    ASSERT_EQ(open.size(), 3u) << test::ReadFile(dir / "c/NELVO/fds.txt");
    EXPECT_EQ(open[0].substr(0, 11), "0 /dev/pts/") << open[0];
    EXPECT_EQ(open[1], "1 " + (dir / "c/NELVO/fds.txt"));
    EXPECT_EQ(open[2].substr(0, 11), "2 /dev/pts/") << open[2];
}

// The next run of the shell is under way before a program ends, but it
// reads nothing until its turn: what the program changed is what it finds.
// Here the run-state file is gone, so it refuses to start (exit code 0).
TEST(Cycle, TheNextRunOfTheShellFindsWhatTheProgramChanged) {
    test::TempDir dir;
    test::RunResult r =
        Cycle(dir, "wait 2\nkey Enter\nwait 1\n" + Execute("rm DATA/TEMP/RUNSTAT.TMP") +
                       "wait 2\nkey e\nwait 1\nkey y\n");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(test::Exists(dir / "c/NELVO/DATA/TEMP/RUNSTAT.TMP"));
    EXPECT_EQ(test::ProgramsRunningFrom(dir.path()), 0);
}

// A program that puts another NELVO110.EXE in place (an update, say) gets
// that one started next, not the run begun before it.
TEST(Cycle, AShellReplacedWhileAProgramRanIsTheOneStartedNext) {
    test::TempDir dir;
    test::WriteFile(dir / "next.sh", "#!/bin/sh\necho started > replaced.txt\nexit 5\n");
    std::filesystem::permissions(dir / "next.sh", std::filesystem::perms::owner_all);
    test::RunResult r = Cycle(dir, "wait 2\nkey Enter\nwait 1\n" +
                                       Execute("mv " + dir / "next.sh" + " NELVO110.EXE") +
                                       "wait 2\nkey e\nwait 1\nkey y\n");
    EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
    EXPECT_EQ(test::ReadFile(dir / "c/NELVO/replaced.txt"), "started\n");
    EXPECT_EQ(test::ProgramsRunningFrom(dir.path()), 0);
}

// The run of the shell started ahead is stopped (SIGSTOP) while the program
// runs: it cannot answer when its turn comes, so a fresh run takes its
// place, the session goes on to its end, and the stopped one is gone.
TEST(Cycle, AStoppedRunWaitingForItsTurnIsReplacedByAFreshOne) {
    test::TempDir dir;
    test::RunResult r = Cycle(
        dir,
        "wait 2\nkey Enter\nwait 1\n" +
            Execute("pkill -STOP -e -f '^" + (dir / "c/NELVO/NELVO110.EXE") + "$' > stopped.txt") +
            "wait 3\nkey e\nwait 1\nkey y\n");
    EXPECT_NE(test::ReadFile(dir / "c/NELVO/stopped.txt").find(" killed"), std::string::npos)
        << "the waiting run was stopped";
    EXPECT_EQ(r.exitCode, 1) << "the desktop came back and was left: " << r.out << r.err;
    EXPECT_EQ(test::ProgramsRunningFrom(dir.path()), 0);
}

// nelvo is killed while the run of the shell waiting for its turn is
// stopped: the run is let go on and ends; nothing of the session is left.
TEST(Cycle, AStoppedRunOutlivesNoKilledNelvo) {
    test::TempDir dir;
    const std::string shell = dir / "c/NELVO/NELVO110.EXE";
    test::RunResult r = Cycle(
        dir, "wait 2\nkey Enter\nwait 1\n" +
                 Execute("pkill -STOP -e -f '^" + shell + "$' > stopped.txt; kill -KILL $PPID") +
                 "wait 3\nkey e\nwait 1\nkey y\n");
    EXPECT_NE(test::ReadFile(dir / "c/NELVO/stopped.txt").find(" killed"), std::string::npos)
        << "the waiting run was stopped: " << r.exitCode << r.err;
    EXPECT_TRUE(test::WaitFor([&] { return test::ProgramsRunningFrom(dir.path()) == 0; },
                              std::chrono::seconds(5)))
        << "the stopped run outlived nelvo";
    const int left = test::FindProcess(shell, "");
    if (left > 0) kill(left, SIGKILL);
}

}  // namespace
