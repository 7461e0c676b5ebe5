// Lending the display to a child: this test's process is the host, the input
// probe (a program on the platform alone) its guest.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform.h"
#include "support.h"

// Runs guest programs as child processes and checks, from the host's side, that their pictures,
// text and exit codes arrive. The fixture tests share one host session, and each guest goes
// through the same order: StartGuest connects and spawns, Serve pumps the connection until the
// child is reaped, and GuestEnd closes the round before the host's screen is read. Input comes
// from script files named in the guest's environment. The last test works without the fixture: it
// hands the probe unusable connection values and reads its output.
extern char** environ;

namespace {

// The host's machine, started once for the whole test program, headless.
class DisplayLink : public ::testing::Test {
   protected:
    // The static flag keeps the session from being started again when the suite is set up a second
    // time, as with --gtest_repeat.
    static void SetUpTestSuite() {
        static bool started = false;
        if (started) return;
        started = true;
        std::vector<std::string> inherited;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            // Only the name before '=' is kept. The names are gathered first and unset afterwards,
            // because unsetenv changes the environ array this loop is walking.
            if (entry.rfind("NELVO", 0) == 0) inherited.push_back(entry.substr(0, entry.find('=')));
        }
        for (const std::string& name : inherited) unsetenv(name.c_str());
        setenv("NELVO_VIDEO", "headless", 1);
        std::string error;
        ASSERT_TRUE(pc::StartSession(error)) << error;
    }

    // Starts argv as a guest with extra environment entries; returns its pid.
    pid_t StartGuest(std::vector<std::string> argv, std::vector<std::string> env) {
        std::string error;
        std::string entry = pc::GuestConnect(error);
        EXPECT_FALSE(entry.empty()) << error;
        env.push_back(entry);
        env.push_back("NELVO_VIDEO=headless");
        // The host's own environment follows the test's entries, so where a name occurs twice the
        // guest's usual lookup finds the test's value first.
        for (char** e = environ; *e; ++e) env.push_back(*e);
        // The pointers are taken only once env is complete: a later push_back could move the
        // strings and leave them dangling. Both arrays must end in a null pointer for posix_spawn.
        std::vector<char*> args, envp;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()), 0);
        pc::GuestStarted();
        return pid;
    }

    // Serves the guest until it ends (or the connection breaks); returns
    // the last state and the guest's exit code.
    pc::GuestState Serve(pid_t pid, int& exitCode, std::string& error) {
        pc::GuestState state = pc::GuestState::Running;
        // At 0.01 seconds a round, 10000 rounds bound the wait to about 100 seconds if each call
        // uses its full time.
        for (int i = 0; i < 10000; ++i) {
            state = pc::ServeGuest(0.01, error);
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // The guest may have sent its last messages just before exiting, so what is still
                // waiting is served before returning; otherwise the final picture could be missed.
                while (pc::ServeGuest(0, error) == pc::GuestState::Running) {
                }
                // A death by signal is reported the way shells do it: signal 9 gives 137.
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return state;
            }
            if (state == pc::GuestState::Broken) {
                // The guest may still be running after a break, so it is killed and reaped here;
                // exitCode keeps the caller's value.
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return state;
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ADD_FAILURE() << "the guest did not end";
        return state;
    }
};

TEST_F(DisplayLink, TheGuestsPictureIsShownByTheHost) {
    test::TempDir dir;
    test::WriteFile(dir / "input.scr", "wait 0.2\nclick 100 120\nwait 0.2\nkey Esc\n");
    test::WriteFile(dir / "pos", "");
    pid_t pid = StartGuest({NELVO_PROBE_EXE}, {"NELVO_SCRIPT=" + (dir / "input.scr"),
                                               "NELVO_SCRIPT_POS=" + (dir / "pos")});
    int code = -1;
    std::string error;
    Serve(pid, code, error);
    pc::GuestEnd();
    EXPECT_EQ(code, 0);
    // Stops the test here if the mode is wrong, since the pixel checks below need a graphics
    // screen.
    ASSERT_TRUE(pc::IsGraphicsMode());
    EXPECT_EQ(pc::Point(100, 120), 14) << "the probe's mark of the click";
    EXPECT_EQ(pc::Point(300, 100), 3) << "its background";
    // Samples one point in each of 16 columns 40 pixels apart: colour 0 at x = 20, colour 15 at x
    // = 620.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(pc::Point(c * 40 + 20, 460), c) << "colour " << c;
    // rfind with position 0 matches only at the start of the file, so this is a prefix test.
    EXPECT_EQ(test::ReadFile(dir / "pos").rfind("action 6\n", 0), 0u)
        << "the guest played the script to its end";
}

// Every way a program draws counts as a change of its picture, so that the
// host is sent it.
TEST_F(DisplayLink, EveryWayOfDrawingReachesTheHost) {
    struct Case {
        const char* key;
        int x, y, colour;
    };
    // Each key gets a fresh guest and script. For "v" the script presses v, waits, then presses
    // Esc, and the host must show colour 15 at (3, 7).
    for (const Case& c : {Case{"p", 5, 5, 12}, Case{"v", 3, 7, 15}, Case{"d", 12, 9, 13}}) {
        test::TempDir dir;
        test::WriteFile(dir / "input.scr",
                        std::string("wait 0.2\nkey ") + c.key + "\nwait 0.2\nkey Esc\n");
        pid_t pid = StartGuest({NELVO_PROBE_EXE}, {"NELVO_SCRIPT=" + (dir / "input.scr")});
        int code = -1;
        std::string error;
        Serve(pid, code, error);
        pc::GuestEnd();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(pc::Point(c.x, c.y), c.colour) << "drawn with key " << c.key;
    }
}

TEST_F(DisplayLink, TheGuestsTextScreenIsShownByTheHost) {
    test::TempDir dir;
    test::WriteFile(dir / "input.scr", "wait 0.2\nkey Esc\n");
    pid_t pid = StartGuest({NELVO_PROBE_EXE, "text"}, {"NELVO_SCRIPT=" + (dir / "input.scr")});
    int code = -1;
    std::string error;
    Serve(pid, code, error);
    pc::GuestEnd();
    EXPECT_EQ(code, 0);
    // The host has to follow the guest's mode too, even if an earlier test left it in graphics.
    EXPECT_FALSE(pc::IsGraphicsMode());
    EXPECT_EQ(pc::TextRow(0), "input probe");
}

// The shell cuts NELVO_DISPLAY at its last comma to get the descriptor, so "5,6" would give 5. The
// sleep keeps the guest alive after writing, so the junk and not a closed connection is what ends
// the serving.
TEST_F(DisplayLink, WhatIsNotAMessageBreaksTheConnection) {
    // A guest that writes four bytes of junk into the socket.
    pid_t pid =
        StartGuest({"/bin/sh", "-c", "fd=${NELVO_DISPLAY%,*}; printf junk >&$fd; sleep 5"}, {});
    int code = -1;
    std::string error;
    EXPECT_EQ(Serve(pid, code, error), pc::GuestState::Broken);
    pc::GuestEnd();
    EXPECT_EQ(error, "a message of the wrong length");
}

// This guest exits without using the connection at all, which must count as Closed and not as
// Broken.
TEST_F(DisplayLink, AGuestThatEndsClosesTheConnection) {
    pid_t pid = StartGuest({"/bin/true"}, {});
    int code = -1;
    std::string error;
    EXPECT_EQ(Serve(pid, code, error), pc::GuestState::Closed);
    pc::GuestEnd();
    EXPECT_EQ(code, 0);
}

TEST(DisplayLinkGuest, ABrokenConnectionIsNamedAndTheGuestShowsItsOwnDisplay) {
    // Closed descriptors, descriptors that are not the display's, no numbers.
    for (const char* name : {"77,78", "0,1", "junk", "3"}) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        test::WriteFile(dir / "input.scr", "key Esc\n");
        test::RunResult r = test::Run(
            {NELVO_PROBE_EXE}, {{"NELVO_DISPLAY", name}, {"NELVO_SCRIPT", dir / "input.scr"}},
            dir.path(), 20);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Esc is character 27; seeing it shows that the probe still played its script on the
        // display it opened itself.
        EXPECT_EQ(r.out, "key <27>\n");
        EXPECT_NE(r.err.find(std::string("NELVO_DISPLAY=") + name + ": "), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("opening a display of its own"), std::string::npos) << r.err;
    }
}

}  // namespace
