// The script player, through a small program that reports what it gets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support.h"

namespace {

// Runs the probe program as a child process under a script named by NELVO_SCRIPT, and compares its
// exit code, output, error text and the files it leaves with what the script should cause. Probe
// writes the script into the test's folder and starts the program there, so relative names such as
// g.png land in that folder. In these tests exit code 0 means the script reached key Esc, 2 that a
// script or place file was refused, 3 that the steps ran out. Tests that need another script name
// or a live process id start the program themselves.
test::RunResult Probe(const test::TempDir& dir, const std::string& script,
                      std::map<std::string, std::string> env = {},
                      std::vector<std::string> args = {}) {
    std::string file = dir / "input.scr";
    test::WriteFile(file, script);
    // env is the function's own copy, so a caller can pass the same map to several runs; an entry
    // of its own for NELVO_SCRIPT would be replaced here.
    env["NELVO_SCRIPT"] = file;
    std::vector<std::string> argv = {NELVO_PROBE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Run(argv, env, dir.path());
}

TEST(ScriptPlayer, FeedsKeysAsTheBiosGivesThem) {
    test::TempDir dir;
    test::RunResult r = Probe(dir,
                              "# every kind of key\n"
                              "key A\nkey a\nkey 7\nkey Enter\nkey Tab\nkey ShiftTab\n"
                              "key Backspace\nkey Space\nkey Up\nkey Down\nkey Left\n"
                              "key Right\nkey PgUp\nkey PgDn\nkey Home\nkey End\n"
                              "type x, y#z\n"
                              "key Ctrl+C\n"
                              "key Esc\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Keys without a character come as a zero byte and a scan code: Up is <0>H, ShiftTab <0><15>.
    // The type step gives six keys, its comma, space and # included, so # starts no comment there.
    EXPECT_EQ(r.out,
              "key A\nkey a\nkey 7\nkey <13>\nkey <9>\nkey <0><15>\nkey <8>\nkey  \n"
              "key <0>H\nkey <0>P\nkey <0>K\nkey <0>M\nkey <0>I\nkey <0>Q\nkey <0>G\n"
              "key <0>O\nkey x\nkey ,\nkey  \nkey y\nkey #\nkey z\nkey <3>\nkey <27>\n");
}

TEST(ScriptPlayer, ClicksPressAndReleaseWhereTheyPoint) {
    test::TempDir dir;
    test::RunResult r = Probe(dir,
                              "click 100 200\n"
                              "click 5 6 right  # a comment\n"
                              "move 700 -3\npress both\nrelease\n"
                              "key Esc\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The button number is a mask: 1 left, 2 right, 3 both. A move prints no line of its own; its
    // place shows at the next press, with 700 -3 clamped to 639 0.
    EXPECT_EQ(r.out,
              "buttons 1 at 100 200\nbuttons 0 at 100 200\n"
              "buttons 2 at 5 6\nbuttons 0 at 5 6\n"
              "buttons 3 at 639 0\nbuttons 0 at 639 0\nkey <27>\n");
}

TEST(ScriptPlayer, RefusesAnUnknownStepBeforeRunningAnything) {
    const char* bad[] = {"jump 1 2", "key Fred", "move 1", "press middle", "wait soon", "shot"};
    for (const char* step : bad) {
        test::TempDir dir;
        SCOPED_TRACE(step);
        test::RunResult r = Probe(dir, std::string("key a\n\n") + step + "\nkey Esc\n");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("script line 3"), std::string::npos) << r.err;
    }
}

// A script is read from a regular file of at most 1 MB, or not at all: the
// run ends before anything happens, as with a bad step.
TEST(ScriptPlayer, ReadsTheScriptOnlyFromAFileOfAtMostAMegabyte) {
    constexpr size_t kMegabyte = 1 << 20;
    const std::string fine = "key Esc\n";
    struct Case {
        const char* what;
        std::function<std::string(const test::TempDir&)> make;  // the script's name
        const char* refused;                                    // the reason; "" to run
    };
    const Case cases[] = {
        {"a folder", [](const test::TempDir& d) { return d.path(); }, ": a folder"},
        {"a device", [](const test::TempDir&) { return std::string("/dev/zero"); },
         ": not a regular file"},
        {"a FIFO",
         [](const test::TempDir& d) {
             // Nothing writes to this FIFO, so an ordinary blocking open for reading would hang
             // rather than fail.
             mkfifo((d / "fifo").c_str(), 0600);
             return d / "fifo";
         },
         ": not a regular file"},
        {"1 MB and a byte",
         [&](const test::TempDir& d) {
             // The 8 bytes of the good step and 1048569 of # make 1048577, one over the limit. The
             // filler is only a comment, so the size alone can be the reason to refuse.
             test::WriteFile(d / "long.scr", fine + std::string(kMegabyte + 1 - fine.size(), '#'));
             return d / "long.scr";
         },
         ": longer than 1 MB"},
        {"a file that is not there", [](const test::TempDir& d) { return d / "missing.scr"; },
         ": No such file or directory"},
        {"1 MB",
         [&](const test::TempDir& d) {
             // Exactly 1048576 bytes: the limit itself is still accepted.
             test::WriteFile(d / "full.scr", fine + std::string(kMegabyte - fine.size(), '#'));
             return d / "full.scr";
         },
         ""},
        {"a script",
         [&](const test::TempDir& d) {
             test::WriteFile(d / "fine.scr", fine);
             return d / "fine.scr";
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string name = c.make(dir);
        // Probe would put its own input.scr in NELVO_SCRIPT, so the program is run directly with
        // the name under test.
        test::RunResult r = test::Run({NELVO_PROBE_EXE}, {{"NELVO_SCRIPT", name}}, dir.path(), 20);
        if (!*c.refused) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, "key <27>\n");
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "NELVO_SCRIPT: cannot read " + name + c.refused + "\n");
    }
}

// A place file that cannot be written would have every run start from the
// top: the run is refused instead.
TEST(ScriptPlayer, RefusesAPlaceFileItCannotWrite) {
    test::TempDir dir;
    test::WriteFile(dir / "input.scr", "key Esc\n");
    // The first place is a folder, the second lies in a folder that does not exist; neither can be
    // opened for writing.
    for (const std::string& place : {dir.path(), dir / "missing/pos"}) {
        SCOPED_TRACE(place);
        test::RunResult r = test::Run(
            {NELVO_PROBE_EXE}, {{"NELVO_SCRIPT", dir / "input.scr"}, {"NELVO_SCRIPT_POS", place}},
            dir.path(), 20);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "NELVO_SCRIPT_POS: cannot write " + place + "\n");
    }
}

TEST(ScriptPlayer, EndsTheRunWhenTheScriptRunsOut) {
    test::TempDir dir;
    test::RunResult r = Probe(dir, "key q\nwait 1\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "key q\n");
    EXPECT_NE(r.err.find("script ended"), std::string::npos);
}

TEST(ScriptPlayer, TakesScreenshotsOfGraphicsAndTextScreens) {
    test::TempDir dir;
    test::RunResult r =
        Probe(dir, "click 320 100\nshot g.png\nkey Esc\n", {{"NELVO_SHOT", dir / "end.png"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"g.png", "end.png"}) {
        test::Image shot;
        ASSERT_TRUE(test::ReadPng(dir / name, shot)) << name;
        EXPECT_EQ(shot.width, 640);
        EXPECT_EQ(shot.height, 480);
        // Sixteen colour bars, each 40 pixels wide, are sampled at their middle: colour 0 at x 20,
        // colour 15 at x 620.
        for (int c = 0; c < 16; ++c) EXPECT_EQ(shot.Pixel(c * 40 + 20, 460), test::VgaRgb(c));
        EXPECT_EQ(shot.Pixel(320 - 2, 100 + 2), test::VgaRgb(14)) << "the click's mark";
        EXPECT_EQ(shot.Pixel(630, 10), test::VgaRgb(3));
    }

    test::TempDir textDir;
    r = Probe(textDir, "text t.txt\nshot t.png\nkey Esc\n", {}, {"text"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string text = test::ReadFile(textDir / "t.txt");
    // All 25 rows are written, each with its line end and without trailing spaces: one row of
    // text, then 24 empty ones.
    EXPECT_EQ(text, "input probe\n" + std::string(24, '\n'));
    test::Image shot;
    ASSERT_TRUE(test::ReadPng(textDir / "t.png", shot));
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 400);
    bool ink = false;
    // Column 4 runs through the first character cell. One lit pixel in its 16 lines is enough, so
    // the check does not depend on the glyph's exact shape.
    for (int y = 0; y < 16; ++y) ink |= shot.Pixel(4, y) == test::VgaRgb(7);  // the "i"
    EXPECT_TRUE(ink);
}

TEST(ScriptPlayer, RunsOnAcrossRestartsWithAPositionFile) {
    test::TempDir dir;
    std::map<std::string, std::string> env = {{"NELVO_SCRIPT_POS", dir / "pos"}};
    const char* script = "key a\nmove 10 20\nkey Esc\nkey b\npress\nkey Esc\n";
    test::RunResult first = Probe(dir, script, env);
    EXPECT_EQ(first.out, "key a\nkey <27>\n");
    test::RunResult second = Probe(dir, script, env);
    // The second run goes on after the first key Esc. Its press has no move before it, so 10 20
    // shows that the pointer's place is carried over too.
    EXPECT_EQ(second.out, "key b\nbuttons 1 at 10 20\nkey <27>\n");
    // Without the position file every run starts from the top.
    EXPECT_EQ(Probe(dir, script).out, "key a\nkey <27>\n");
}

// A signal to end is handled at the next poll, outside the handler: the run
// still leaves its screenshot and the script's place, then ends by the signal.
TEST(ScriptPlayer, ASignalEndsTheRunWithItsLastWords) {
    test::TempDir dir;
    test::WriteFile(dir / "input.scr", "key a\nwait 86400\n");  // longer than the test
    std::vector<std::string> env = {"NELVO_VIDEO=headless", "NELVO_SCRIPT=" + (dir / "input.scr"),
                                    "NELVO_SCRIPT_POS=" + (dir / "pos"),
                                    "NELVO_SHOT=" + (dir / "end.png"), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must stay unchanged until the spawn.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = NELVO_PROBE_EXE;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Time for the probe to take key a and enter the long wait; a signal before that could leave
    // another place in the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // The status must show death by SIGTERM itself, not an ordinary exit after the clean-up.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    test::Image shot;
    EXPECT_TRUE(test::ReadPng(dir / "end.png", shot));
    EXPECT_EQ(shot.width, 640);
    // Only the start of the file is compared, since rfind with position 0 can match nowhere else.
    EXPECT_EQ(test::ReadFile(dir / "pos").rfind("action 2\n", 0), 0u)
        << test::ReadFile(dir / "pos");
}

}  // namespace
