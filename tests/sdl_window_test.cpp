// The window back end under a virtual X server, driven by real X events.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support.h"

namespace {

// Runs the probe with a real SDL window on an X server of the test's own, while xdotool sends it
// keys and a click. The probe runs on a second thread because test::Run returns only at its end;
// its result may be read only after the join.
TEST(SdlWindow, RealKeysAndClicksReachTheProgram) {
    ASSERT_TRUE(test::HaveXTools())
        << "Xvfb, xdotool, xdpyinfo or xwd missing (scripts/install-deps.sh installs them)";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    test::RunResult probe;
    std::thread run([&] {
        probe = test::Run({NELVO_PROBE_EXE},
                          {{"NELVO_VIDEO", "sdl"},
                           {"DISPLAY", x.display()},
                           {"HOME", dir.path()},
                           {"MESA_SHADER_CACHE_DISABLE", "true"},
                           {"NELVO_SHOT", dir / "end.png"}},
                          dir.path(), 60);
    });
    // With --sync the search waits until a window of exactly this name exists.
    test::RunResult found = x.Tool({"search", "--sync", "--name", "^Nelvo$"});
    std::string window = found.out.substr(0, found.out.find('\n'));
    ASSERT_FALSE(window.empty()) << found.err;
    x.Tool({"windowfocus", "--sync", window});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.Tool({"type", "--delay", "50", "hi"});
    x.Tool({"key", "shift+Tab"});
    x.Tool({"mousemove", "--window", window, "200", "150"});
    // The pause lets the move arrive before the click, so that the press is reported at 200 150.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    x.Tool({"click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Escape ends the probe, which lets the join below return.
    x.Tool({"key", "Escape"});
    run.join();

    EXPECT_EQ(probe.exitCode, 0) << probe.err;
    EXPECT_EQ(probe.out,
              "key h\nkey i\nkey <0><15>\nbuttons 1 at 200 150\nbuttons 0 at 200 150\nkey <27>\n");
    test::Image shot;
    ASSERT_TRUE(test::ReadPng(dir / "end.png", shot));
    EXPECT_EQ(shot.Pixel(200 - 2, 150 + 2), test::VgaRgb(14)) << "the click's mark";
}

}  // namespace
