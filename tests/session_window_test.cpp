// A whole session in a real window under a virtual X server: the shell, the
// console between its runs and the DOS prompt, all in the one window that
// nelvo opens.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "support.h"

// Last: Xlib's macros (None, Bool, Status) would trip the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using test::Lines;
using test::WaitFor;
using test::WaitForFile;

using test::ExecuteSteps;

// What a window manager sends when the user closes a window.
bool CloseWindow(const std::string& display, const std::string& window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(window);
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(x, e.xclient.window, False, NoEventMask, &e) != 0;
    XCloseDisplay(x);
    return sent;
}

// Pixels of one colour in the picture.
int Count(const test::Image& image, unsigned colour) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) count += image.Pixel(x, y) == colour;
    }
    return count;
}

// Every process of the tree under pid (pid first), by /proc's children.
std::vector<int> ProcessTree(int pid) {
    std::vector<int> tree = {pid};
    for (size_t i = 0; i < tree.size(); ++i) {
        const std::string id = std::to_string(tree[i]);
        std::istringstream children(test::ReadFile("/proc/" + id + "/task/" + id + "/children"));
        for (int child; children >> child;) tree.push_back(child);
    }
    return tree;
}

// How often each process has been woken: its context switches, by pid.
std::map<int, long> Wakeups(const std::vector<int>& pids) {
    std::map<int, long> wakeups;
    for (int pid : pids) {
        std::istringstream status(test::ReadFile("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                wakeups[pid] += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return wakeups;
}

// The processes of the tree under pid that woke up in a span of seconds,
// with how often ("" when none did).
std::string WokenIn(int pid, std::chrono::seconds span) {
    const std::vector<int> tree = ProcessTree(pid);
    const std::map<int, long> before = Wakeups(tree);
    std::this_thread::sleep_for(span);
    std::string woken;
    for (const auto& [id, count] : Wakeups(tree)) {
        auto was = before.find(id);
        if (was == before.end() || count == was->second) continue;
        const std::string comm = test::ReadFile("/proc/" + std::to_string(id) + "/comm");
        woken += comm.substr(0, comm.find('\n')) + " " + std::to_string(count - was->second) + "; ";
    }
    return woken;
}

// Light grey pixels (the console's text) in a band of the picture.
int GreyPixels(const test::Image& image, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom && y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) count += image.Pixel(x, y) == test::VgaRgb(7);
    }
    return count;
}

// The desktop, once the tip of the day is gone: the middle of the screen is
// the desktop's own colour.
bool ShowsTheDesktop(const test::Image& image) {
    return image.width == 640 && image.Pixel(320, 240) == test::VgaRgb(3);
}

// The console: at least grey pixels of text on black, nothing of the desktop.
bool ShowsTheConsole(const test::Image& image, int grey) {
    return Count(image, test::VgaRgb(0)) > image.width * image.height * 9 / 10 &&
           GreyPixels(image, 0, image.height) > grey;
}

TEST(SessionWindow, OneWindowForTheShellTheConsoleAndThePrompt) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    test::WriteFile(dir / "session.scr",
                    "wait 3\nkey Enter\nwait 1\n" +  // the tip of the day
                        ExecuteSteps("echo first launch") +
                        "wait 1.5\ntext first.txt\nkey Enter\nwait 2.5\n" +  // its PAUSE
                        ExecuteSteps("command") +
                        "wait 1.5\ntext prompt-ready.txt\n"
                        "wait 6\ntext prompt-done.txt\nkey Enter\nwait 2.5\n"
                        "key e\nwait 1\nkey y\n");

    // Which windows are called Nelvo, and whose they are, all along.
    std::atomic<bool> running{true};
    std::set<std::string> seen;
    int gaps = 0;
    std::thread sampler([&] {
        bool found = false;
        while (running) {
            std::string ids = x.Tool({"search", "--name", "^Nelvo$"}).out;
            std::istringstream in(ids);
            bool any = false;
            for (std::string id; in >> id;) {
                any = true;
                test::RunResult pid = x.Tool({"getwindowpid", id});
                // A window that is being made has no process yet.
                if (pid.exitCode == 0 && !pid.out.empty()) seen.insert(id + " " + pid.out);
            }
            if (found && !any && running) ++gaps;
            found = found || any;
            std::this_thread::sleep_for(20ms);
        }
    });

    test::RunResult session;
    std::thread run([&] { session = test::WindowSession(x, dir); });

    // At the prompt: the window shows the console, and what is typed into
    // the window goes to the user's shell.
    bool ready = WaitForFile(dir / "prompt-ready.txt", 60s);
    test::Image console;
    std::string window;
    if (ready) {
        window = x.Tool({"search", "--name", "^Nelvo$"}).out;
        window = window.substr(0, window.find('\n'));
        x.Tool({"windowfocus", "--sync", window});
        EXPECT_TRUE(x.Capture(window, console));
        x.Tool({"type", "--delay", "20", "echo typed in the window"});
        x.Tool({"key", "Return"});
        x.Tool({"type", "--delay", "20", "exit"});
        x.Tool({"key", "Return"});
    }
    run.join();
    running = false;
    sampler.join();

    ASSERT_TRUE(ready) << session.err;
    EXPECT_EQ(session.exitCode, 1) << session.err;
    std::string windows;
    for (const std::string& w : seen) windows += "[" + w + "] ";
    EXPECT_EQ(seen.size(), 1u) << "one window, of one process, for the whole session: " << windows;
    EXPECT_EQ(gaps, 0) << "the window never went away";

    std::vector<std::string> first = Lines(test::ReadFile(dir / "first.txt"));
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first[0], "first launch");
    EXPECT_EQ(first[1], "Press any key to continue . . .");

    EXPECT_EQ(Lines(test::ReadFile(dir / "prompt-ready.txt"))[0], "Type exit to return to Nelvo.");
    std::string done = test::ReadFile(dir / "prompt-done.txt");
    EXPECT_NE(done.find("echo typed in the window\ntyped in the window\n"), std::string::npos)
        << done;
    EXPECT_NE(done.find("exit\nPress any key to continue . . ."), std::string::npos) << done;

    // The console's first line, in the window: text rows of 16 pixels, the
    // 640 x 400 text screen in the middle of the 480 rows.
    ASSERT_GT(console.width, 0);
    int top = (console.height - 400 * console.width / 640) / 2;
    int scale = console.width / 640;
    EXPECT_GT(GreyPixels(console, top, top + 16 * scale), 100) << "the console's first row";
    EXPECT_EQ(GreyPixels(console, top + 16 * 5 * scale, console.height), 0);
}

// The window's place as xdotool tells it: "X Y WIDTH HEIGHT".
std::string PlaceOf(const test::XServer& x, unsigned long window) {
    std::map<std::string, std::string> values;
    std::istringstream lines(x.Tool({"getwindowgeometry", "--shell", std::to_string(window)}).out);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values["X"] + " " + values["Y"] + " " + values["WIDTH"] + " " + values["HEIGHT"];
}

// A session that ends a few seconds after the test has looked at its
// window.
void LookedAtSession(const test::XServer& x, const test::TempDir& dir,
                     const std::function<void(unsigned long)>& look) {
    test::WriteFile(dir / "session.scr", "wait 2\nkey Enter\nwait 3\nkey e\nwait 1\nkey y\n");
    test::RunResult r;
    std::thread run([&] { r = test::WindowSession(x, dir); });
    unsigned long window = 0;
    WaitFor([&] { return (window = test::NelvoWindow(x)) != 0; }, 30s);
    std::this_thread::sleep_for(500ms);
    if (window) look(window);
    run.join();
    EXPECT_EQ(r.exitCode, 1) << r.err;
}

// The window comes back where the last session left it, at its size, and
// in full screen when it was; a kept place that is damaged or off every
// display gives the window a new one's place.
TEST(SessionWindow, TheWindowIsWhereTheLastSessionLeftIt) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    const std::string kept = dir / ".config/nelvo/window.cfg";
    auto session = [&](const std::function<void(unsigned long)>& look) {
        LookedAtSession(x, dir, look);
    };
    auto fullScreenKey = [&](unsigned long w) {
        x.Tool({"windowfocus", "--sync", std::to_string(w)});
        x.Tool({"key", "F11"});
    };

    session([&](unsigned long w) {
        EXPECT_EQ(PlaceOf(x, w), "192 144 640 480") << "a new window: centred";
        x.Tool({"windowsize", std::to_string(w), "800", "600"});
        x.Tool({"windowmove", std::to_string(w), "30", "40"});
    });
    EXPECT_EQ(test::ReadFile(kept), "30 40 800 600 0\n");
    session([&](unsigned long w) {
        EXPECT_EQ(PlaceOf(x, w), "30 40 800 600");
        fullScreenKey(w);
    });
    EXPECT_EQ(test::ReadFile(kept), "30 40 800 600 1\n") << "left in full screen";
    session(fullScreenKey);
    EXPECT_EQ(test::ReadFile(kept), "30 40 800 600 0\n") << "full screen again, then left";

    for (const char* damaged : {"garbage\n", "30 40 100 100 0\n", "5000 5000 800 600 0\n"}) {
        test::WriteFile(kept, damaged);
        session([&](unsigned long w) { EXPECT_EQ(PlaceOf(x, w), "192 144 640 480") << damaged; });
    }
}

// Under a window manager, which puts a frame with a title bar around the
// window, the window comes back where it was, session after session,
// instead of moving down by the title bar each time.
TEST(SessionWindow, UnderAWindowManagerTheWindowStaysWhereItWasLeft) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    ASSERT_TRUE(test::Installed("openbox")) << "openbox is not installed (scripts/install-deps.sh)";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    // Its environment made before the fork (see test::Run).
    std::vector<std::string> environment = {"DISPLAY=" + x.display()};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) environment.push_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char openbox[] = "openbox";
    char* args[] = {openbox, nullptr};
    const pid_t manager = fork();
    if (manager == 0) {
        execvpe("openbox", args, envp.data());
        _exit(127);
    }
    std::this_thread::sleep_for(1s);
    const std::string kept = dir / ".config/nelvo/window.cfg";
    LookedAtSession(x, dir, [&](unsigned long w) {
        x.Tool({"windowmove", std::to_string(w), "120", "90"});
    });
    const std::string left = test::ReadFile(kept);
    std::string first, second;
    LookedAtSession(x, dir, [&](unsigned long w) { first = PlaceOf(x, w); });
    EXPECT_EQ(test::ReadFile(kept), left);
    LookedAtSession(x, dir, [&](unsigned long w) { second = PlaceOf(x, w); });
    EXPECT_EQ(test::ReadFile(kept), left);
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second) << "the window moved from one session to the next";
}

// The shell stops answering (here it is stopped): after a few seconds the
// console says so in the window, and once it goes on its desktop is back.
TEST(SessionWindow, AShellThatStopsAnsweringIsToldOfAndShownAgain) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    test::WriteFile(dir / "session.scr", "wait 3\nkey Enter\nwait 30\nkey e\nwait 1\nkey y\n");
    test::RunResult session;
    std::thread run([&] { session = test::WindowSession(x, dir); });
    unsigned long window = 0;
    WaitFor([&] { return (window = test::NelvoWindow(x)) != 0; }, 30s);
    test::Image before, told, after;
    const bool looked =
        window &&
        WaitFor(
            [&] { return x.Capture(std::to_string(window), before) && ShowsTheDesktop(before); },
            30s);
    std::this_thread::sleep_for(1s);
    if (looked) x.Capture(std::to_string(window), before);
    const int shell = test::FindProcess(dir / "c/NELVO/NELVO110.EXE", "/BOOT");
    bool toldOf = false, shownAgain = false;
    if (looked && shell > 0) {
        kill(shell, SIGSTOP);
        toldOf = WaitFor(
            [&] { return x.Capture(std::to_string(window), told) && ShowsTheConsole(told, 500); },
            15s);
        kill(shell, SIGCONT);
        shownAgain = WaitFor(
            [&] { return x.Capture(std::to_string(window), after) && after.rgb == before.rgb; },
            10s);
    }
    run.join();
    ASSERT_TRUE(looked) << session.err;
    ASSERT_GT(shell, 0);
    EXPECT_TRUE(toldOf) << "the console tells that the shell does not answer";
    EXPECT_TRUE(shownAgain) << "the desktop as it was, once the shell goes on";
    EXPECT_EQ(session.exitCode, 1) << session.err;
}

// Nothing wakes while the user does nothing: at the desktop neither nelvo
// nor the shell (nor the run waiting for its turn), at the DOS prompt
// neither nelvo nor the user's shell. (After the prompt, Execute's PAUSE.)
TEST(SessionWindow, NothingWakesWhileTheDesktopOrThePromptWaitsForTheUser) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    test::WriteFile(dir / "session.scr",
                    "wait 3\nkey Enter\nwait 12\n" + ExecuteSteps("command") +
                        "wait 12\ntype exit\nkey Enter\nwait 1\nkey Enter\nwait 3\n"
                        "key e\nwait 1\nkey y\n");
    test::RunResult session;
    std::thread run([&] { session = test::WindowSession(x, dir); });
    unsigned long window = 0;
    WaitFor([&] { return (window = test::NelvoWindow(x)) != 0; }, 30s);
    test::Image screen;
    auto shows = [&](const std::function<bool()>& what) {
        return window &&
               WaitFor([&] { return x.Capture(std::to_string(window), screen) && what(); }, 30s);
    };
    const bool desktop = shows([&] { return ShowsTheDesktop(screen); });
    const int nelvo = test::FindProcess(NELVO_STARTUP_EXE, dir.path());
    std::string atDesktop = "not looked at", atPrompt = "not looked at";
    if (desktop && nelvo > 0) {
        std::this_thread::sleep_for(1s);
        atDesktop = WokenIn(nelvo, 3s);
    }
    // The console with the prompt.
    const bool prompt = desktop && shows([&] { return ShowsTheConsole(screen, 20); });
    if (prompt && nelvo > 0) {
        std::this_thread::sleep_for(1s);
        atPrompt = WokenIn(nelvo, 3s);
    }
    run.join();
    ASSERT_TRUE(desktop) << session.err;
    ASSERT_GT(nelvo, 0);
    EXPECT_EQ(atDesktop, "") << "woken at the desktop";
    ASSERT_TRUE(prompt) << session.err;
    EXPECT_EQ(atPrompt, "") << "woken at the prompt";
    EXPECT_EQ(session.exitCode, 1) << session.err;
}

// Closing the window over a program on the console: the first close asks,
// the second hangs the program up and ends the cycle.
TEST(SessionWindow, ClosingTheWindowHangsUpTheProgramAndEndsTheCycle) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    test::WriteFile(dir / "hup.sh",
                    "#!/bin/sh\ntrap 'echo hung up > " + (dir / "hup.txt") +
                        "; exit 0' HUP\necho running\nwhile :; do sleep 0.1; done\n");
    std::filesystem::permissions(dir / "hup.sh", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    test::WriteFile(dir / "session.scr", "wait 3\nkey Enter\nwait 1\n" +
                                             ExecuteSteps(dir / "hup.sh") +
                                             "wait 1\ntext running.txt\nwait 30\n");
    test::RunResult session;
    std::thread run([&] { session = test::WindowSession(x, dir); });
    bool running = WaitForFile(dir / "running.txt", 60s);
    auto closed = std::chrono::steady_clock::now();
    bool askedFirst = false;
    if (running) {
        // The first close asks, on the console; the second ends it.
        std::string window = x.Tool({"search", "--name", "^Nelvo$"}).out;
        window = window.substr(0, window.find('\n'));
        EXPECT_TRUE(CloseWindow(x.display(), window));
        std::this_thread::sleep_for(1500ms);
        askedFirst = !std::filesystem::exists(dir / "hup.txt");
        closed = std::chrono::steady_clock::now();
        EXPECT_TRUE(CloseWindow(x.display(), window));
    }
    run.join();
    EXPECT_TRUE(askedFirst) << "the first close did not end the program";
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    ASSERT_TRUE(running) << session.err;
    EXPECT_EQ(Lines(test::ReadFile(dir / "running.txt"))[0], "running");
    EXPECT_EQ(session.exitCode, 1) << session.err;
    EXPECT_LT(seconds, 10) << "the cycle ends";
    EXPECT_EQ(test::ReadFile(dir / "hup.txt"), "hung up\n") << "the program had its SIGHUP";
    EXPECT_EQ(test::ReadFile(dir / "c/NELVO/DATA/CONFIG/DESKLINK.DAT").size(), 1514u)
        << "the links are as they were";
}

// SIGTERM to nelvo after a program has run: the shell that is up ends, and
// with it the cycle; the next run of the shell, waiting for its turn, goes
// too.
TEST(SessionWindow, ASignalAfterAProgramEndsTheShellThatIsUp) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    test::WriteFile(dir / "session.scr", "wait 3\nkey Enter\nwait 1\n" + ExecuteSteps("true") +
                                             "wait 1\nkey Enter\nwait 2\ntext back.txt\nwait 30\n");
    test::RunResult session;
    std::thread run([&] { session = test::WindowSession(x, dir); });
    const bool back = WaitForFile(dir / "back.txt", 60s);
    const int nelvo = test::FindProcess(NELVO_STARTUP_EXE, dir / "c");
    auto sent = std::chrono::steady_clock::now();
    if (back && nelvo > 0) kill(nelvo, SIGTERM);
    run.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(back) << session.err;
    ASSERT_GT(nelvo, 0);
    EXPECT_EQ(session.exitCode, 128 + SIGTERM) << session.err;
    EXPECT_LT(seconds, 10);
    EXPECT_EQ(test::ProgramsRunningFrom(dir.path()), 0);
}

// DOSBox's windows, all along a session: whether one was ever shown as a
// window of its own on the screen, and whether one was seen inside Nelvo's.
class DosboxWindows {
   public:
    explicit DosboxWindows(const test::XServer& x)
        : sampler_([this, &x] {
              while (running_) {
                  std::vector<test::XServer::Window> top = x.ShownChildren();
                  for (const test::XServer::Window& w : top) {
                      if (w.program == "dosbox") ownWindow_ = true;
                      if (w.program != "nelvo") continue;
                      for (const test::XServer::Window& in : x.ShownChildren(w.id)) {
                          if (in.program == "dosbox") inside_ = true;
                      }
                  }
                  if (top.size() > 1) ++extra_;
                  std::this_thread::sleep_for(10ms);
              }
          }) {}
    ~DosboxWindows() { Stop(); }
    void Stop() {
        running_ = false;
        if (sampler_.joinable()) sampler_.join();
    }
    bool Inside() const { return inside_; }
    bool OwnWindow() const { return ownWindow_; }
    int SamplesWithASecondWindow() const { return extra_; }

   private:
    std::atomic<bool> running_{true};
    std::atomic<bool> inside_{false}, ownWindow_{false};
    std::atomic<int> extra_{0};
    std::thread sampler_;
};

// The pixels of colour rgb in rows top to bottom of a picture.
int PixelsOf(const test::Image& image, unsigned rgb, int top, int bottom) {
    int count = 0;
    for (int y = std::max(0, top); y < bottom && y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) count += image.Pixel(x, y) == rgb;
    }
    return count;
}

// A session with the dosbox runner, on its own thread, driven by script, on
// an install whose drive C: holds PROBE.COM (tests/dos), with TMPDIR a folder
// of the test's, so that what the runner leaves there shows.
void StartDosSession(const test::XServer& x, const test::TempDir& dir, const std::string& script,
                     test::RunResult& session, std::thread& run) {
    ASSERT_TRUE(test::Installed("dosbox")) << "dosbox is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(test::Exists(NELVO_DOS_PROBE)) << NELVO_DOS_PROBE << " was not built (nasm)";
    test::WriteFile(dir / "c/PROBE.COM", test::ReadFile(NELVO_DOS_PROBE));
    test::MakeDirs(dir / "tmp");
    test::WriteFile(dir / "session.scr", script);
    run = std::thread([&x, &dir, &session] {
        session = test::WindowSession(x, dir, {"--runner", "dosbox"}, {{"TMPDIR", dir / "tmp"}});
    });
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(e.path().filename());
    }
    return names;
}

// The VGA's blue and black as DOSBox draws them.
constexpr unsigned kDosBlue = 0x0000AA;
constexpr unsigned kBlack = 0x000000;

// A DOS program started from the desktop with the dosbox runner: DOSBox's
// picture is inside Nelvo's window, centred on black, the program's line is
// all there is on it, a key and a click reach the program, its file lands on
// drive C:, and the desktop comes back as it was. DOSBox never has a window
// of its own on the screen, and nothing of the runner is left.
TEST(SessionWindow, ADosProgramRunsInsideNelvosWindow) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    DosboxWindows windows(x);
    test::RunResult session;
    std::thread run;
    StartDosSession(x, dir,
                    "wait 3\nkey Enter\nwait 1\nmove 600 300\nwait 0.5\nshot before.png\n" +
                        ExecuteSteps("C:\\PROBE.COM") +
                        "wait 20\nmove 600 300\nwait 0.5\nshot after.png\nkey e\nwait 1\nkey y\n",
                    session, run);
    if (HasFatalFailure()) return;

    // The probe's line at the top of the DOS screen, in Nelvo's window.
    test::Image shown;
    const unsigned long window = [&] {
        unsigned long w = 0;
        WaitFor([&] { return (w = test::NelvoWindow(x)) != 0; }, 30s);
        return w;
    }();
    const bool lineShown =
        window && WaitFor(
                      [&] {
                          return x.Capture(std::to_string(window), shown) &&
                                 PixelsOf(shown, kDosBlue, 0, shown.height) > 1000;
                      },
                      60s);
    bool fileWritten = false;
    if (lineShown) {
        x.Tool({"key", "k"});
        std::this_thread::sleep_for(300ms);
        x.Tool({"mousemove", "--window", std::to_string(window), "320", "240", "click", "1"});
        fileWritten = WaitForFile(dir / "c/PROBE.TXT", 20s);
        x.Tool({"key", "Return"});  // the PAUSE after the program
    }
    run.join();
    windows.Stop();

    ASSERT_TRUE(lineShown) << session.err;
    EXPECT_TRUE(windows.Inside()) << "DOSBox's window inside Nelvo's";
    EXPECT_FALSE(windows.OwnWindow()) << "DOSBox never had a window of its own on the screen";
    EXPECT_EQ(windows.SamplesWithASecondWindow(), 0);

    // A 640 x 480 window: the 640 x 400 DOS screen from row 40, black around
    // it; the probe's line in its first text row, and nothing on the rest
    // but the cursor in the second (no welcome, no commands of the runner).
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    EXPECT_EQ(PixelsOf(shown, kBlack, 0, 40), 640 * 40);
    EXPECT_EQ(PixelsOf(shown, kBlack, 440, 480), 640 * 40);
    EXPECT_GT(PixelsOf(shown, kDosBlue, 40, 56), 3000);
    EXPECT_EQ(PixelsOf(shown, kBlack, 72, 440), 640 * (440 - 72)) << "rows 2-24 of the DOS screen";

    ASSERT_TRUE(fileWritten) << session.err;
    const std::string report = test::ReadFile(dir / "c/PROBE.TXT");
    EXPECT_EQ(report.rfind("key=k button=1 x=", 0), 0u) << report;
    EXPECT_EQ(session.exitCode, 1) << session.err;

    test::Image before, after;
    ASSERT_TRUE(test::ReadPng(dir / "before.png", before));
    ASSERT_TRUE(test::ReadPng(dir / "after.png", after)) << session.err;
    EXPECT_TRUE(before.rgb == after.rgb) << "the desktop as it was";
    EXPECT_EQ(FilesIn(dir / "tmp"), std::vector<std::string>{}) << "the runner's scratch folder";
    EXPECT_EQ(test::FindProcess("/usr/bin/dosbox", dir / "tmp"), -1);
}

// Closing the window while DOSBox runs ends DOSBox and the cycle, and
// leaves no scratch folder.
TEST(SessionWindow, ClosingTheWindowWhileDosboxRunsEndsItAndTheCycle) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    DosboxWindows windows(x);
    test::RunResult session;
    std::thread run;
    StartDosSession(x, dir,
                    "wait 3\nkey Enter\nwait 1\n" + ExecuteSteps("C:\\PROBE.COM") + "wait 60\n",
                    session, run);
    if (HasFatalFailure()) return;
    const bool inside = WaitFor([&] { return windows.Inside(); }, 60s);
    auto closed = std::chrono::steady_clock::now();
    if (inside) {
        EXPECT_TRUE(CloseWindow(x.display(), std::to_string(test::NelvoWindow(x))));
    }
    run.join();
    windows.Stop();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    ASSERT_TRUE(inside) << session.err;
    EXPECT_EQ(session.exitCode, 1) << session.err;
    EXPECT_LT(seconds, 10) << "the cycle ends";
    EXPECT_EQ(FilesIn(dir / "tmp"), std::vector<std::string>{}) << "the runner's scratch folder";
    EXPECT_EQ(test::FindProcess("/usr/bin/dosbox", dir / "tmp"), -1);
}

// Where DOSBox's window cannot be taken in (nelvo has no window of its own
// here, but there is a display), DOSBox opens one of its own, and the
// console says so.
TEST(SessionWindow, DosboxHasAWindowOfItsOwnWhereNelvosCannotTakeIt) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    ASSERT_TRUE(test::Installed("dosbox")) << "dosbox is not installed";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::TempDir dir;
    test::WriteFile(dir / "session.scr", "wait 3\nkey Enter\nwait 1\n" +
                                             ExecuteSteps("ECHO hello > C:\\OUT.TXT") +
                                             "wait 4\ntext dosbox.txt\nwait 12\n"
                                             "key e\nwait 1\nkey y\n");
    test::RunResult session;
    std::thread run([&] {
        session =
            test::WindowSession(x, dir, {"--runner", "dosbox"}, {{"NELVO_VIDEO", "headless"}});
    });
    // DOSBox waits at the batch file's PAUSE, in its own window.
    bool started = WaitForFile(dir / "dosbox.txt", 60s);
    std::string dosbox;
    for (int i = 0; started && i < 100 && dosbox.empty(); ++i) {
        dosbox = x.Tool({"search", "--name", "^DOSBox"}).out;
        std::this_thread::sleep_for(100ms);
    }
    if (!dosbox.empty()) {
        dosbox = dosbox.substr(0, dosbox.find('\n'));
        x.Tool({"windowfocus", "--sync", dosbox});
        std::this_thread::sleep_for(300ms);
        x.Tool({"key", "Return"});
    }
    run.join();
    ASSERT_TRUE(started) << session.err;
    EXPECT_EQ(Lines(test::ReadFile(dir / "dosbox.txt"))[0],
              "DOSBox runs in a window of its own. Nelvo comes back when it ends.");
    EXPECT_FALSE(dosbox.empty()) << "a DOSBox window";
    EXPECT_EQ(test::ReadFile(dir / "c/OUT.TXT"), "hello\r\n") << session.err;
    EXPECT_EQ(session.exitCode, 1) << session.err;
}

// The shell has no window of its own: started on its own with a display,
// it starts again under `nelvo show` and draws in nelvo's window, just as a
// headless run draws.
TEST(SessionWindow, TheShellStartedOnItsOwnDrawsInNelvosWindow) {
    ASSERT_TRUE(test::HaveXTools()) << "Xvfb, xdotool, xdpyinfo or xwd missing";
    test::XServer x;
    ASSERT_TRUE(x.Ready());
    test::Install install;
    install.CopyData();
    const std::string config = install.Dir() + "/DATA/CONFIG/";
    test::WriteFile(config + "NELVO.CFG", "$TipOfTheDay,\"0\"\r\n$Animations,\"0\"\r\n");
    const std::string script =
        "wait 2\nshot " + (install.drive / "shot.png") + "\nwait 0.5\nclose\n";
    // The first start makes the default links (and says so in a box).
    install.StartCycle();
    install.Shell({}, "wait 1\nkey Enter\nwait 0.5\nclose\n");

    std::atomic<bool> running{true};
    std::set<std::string> owners;  // the programs whose windows are called Nelvo
    std::thread sampler([&] {
        while (running) {
            std::istringstream in(x.Tool({"search", "--name", "^Nelvo$"}).out);
            for (std::string id; in >> id;) {
                std::string pid = x.Tool({"getwindowpid", id}).out;
                pid = pid.substr(0, pid.find('\n'));
                // A window can outlive its program by a moment: a program
                // that has gone has no name left to check.
                const std::string comm =
                    pid.empty() ? "" : test::ReadFile("/proc/" + pid + "/comm");
                if (!comm.empty()) owners.insert(comm);
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    install.StartCycle();
    test::RunResult shown = install.Shell(
        {}, script,
        {{"NELVO_VIDEO", ""}, {"DISPLAY", x.display()}, {"MESA_SHADER_CACHE_DISABLE", "true"}});
    running = false;
    sampler.join();
    test::Image windowShot;
    ASSERT_TRUE(test::ReadPng(install.drive / "shot.png", windowShot)) << shown.err;

    install.StartCycle();
    test::RunResult headless = install.Shell({}, script);
    test::Image headlessShot;
    ASSERT_TRUE(test::ReadPng(install.drive / "shot.png", headlessShot)) << headless.err;

    EXPECT_EQ(shown.exitCode, headless.exitCode) << shown.err;
    EXPECT_EQ(owners, std::set<std::string>{"nelvo\n"});
    ASSERT_EQ(windowShot.width, 640);
    EXPECT_TRUE(windowShot.rgb == headlessShot.rgb) << "the same desktop in the window";
}

}  // namespace
