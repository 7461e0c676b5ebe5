// A DOS program started from the desktop with the dosbox runner, in a
// window under Xvfb: from the click on its link to the program's first frame
// inside Nelvo's window, against DOSBox alone starting the same program with
// the same configuration (the runner's own, copied while it runs), the two
// interleaved; and nelvo's memory while DOSBox runs against its memory at
// the desktop. The program is tests/dos/probe.asm, which shows a line of
// white on blue and waits for a key and a click.
//
// The clicks and keys go through the X server's test extension (libXtst,
// loaded at run time), as a user's would; the frames are read back from
// the server as the screen shows them.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would trip the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "bench_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using bench::Link;
using bench::Median;
using bench::Now;
using bench::Spawn;

// An unreadable file gives an empty string, which the callers below take as no match. Reading to
// the end of the stream also works for /proc files, whose reported size is 0.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// VmRSS of a process, in KB.
long ResidentKb(pid_t pid) {
    // A process that has gone leaves no status file to read, so the result is then 0.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The number starts after the six characters of the label: atol skips the blanks before it
        // and stops at the unit behind it.
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The first process called name whose command line holds text.
pid_t FindProcess(const std::string& name, const std::string& text) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        std::string pid = e.path().filename();
        // Only the all-digit entries of /proc are processes.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string comm = ReadFile(e.path() / "comm");
        // The kernel ends comm with a newline, so it belongs to the comparison; a process that
        // ended since the listing reads as empty and is passed over.
        if (comm != name + "\n") continue;
        std::string cmdline = ReadFile(e.path() / "cmdline");
        // The arguments are separated by NUL bytes; as blanks they make one line, in which text
        // may also span several arguments.
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos) return std::stoi(pid);
    }
    return -1;
}

// Xvfb on a display it picks itself.
class XServer {
   public:
    // Xvfb writes the number of the display it took, and a newline, to the descriptor it is given.
    // That happens once it accepts connections, so no fixed wait is needed. When the number does
    // not come, display_ stays empty and the benchmark is skipped.
    XServer() {
        int numbers[2];
        if (pipe(numbers) != 0) return;
        pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(numbers[1]), "-screen", "0",
                      "1024x768x24", "-nolisten", "tcp"},
                     {});
        // With our copy of the write end closed, an Xvfb that dies ends the read at once;
        // otherwise the poll would sit out its whole timeout.
        close(numbers[1]);
        std::string number;
        pollfd wait = {numbers[0], POLLIN, 0};
        char c = 0;
        // The ten seconds hold for each byte, not for the whole number. The bytes '9', '9',
        // newline give ":99".
        while (poll(&wait, 1, 10000) == 1 && read(numbers[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(numbers[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        // The test matters: kill with the initial -1 would signal every process we have the right
        // to signal.
        if (pid_ > 0) kill(pid_, SIGTERM);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

   private:
    std::string display_;
    pid_t pid_ = -1;
};

// The user's hands and eyes on the X server: the test extension's input,
// and the screen read back.
class Screen {
   public:
    explicit Screen(const std::string& name) {
        display_ = XOpenDisplay(name.c_str());
        // The handle is never closed, since the three pointers lead into the library.
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (xtst) {
            motion_ = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
            button_ = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
            key_ = reinterpret_cast<Key>(dlsym(xtst, "XTestFakeKeyEvent"));
        }
        // Xlib's default handler ends the process on an error. A window can vanish between being
        // listed and being asked about, so errors are ignored and the failed calls show in their
        // return values. The handler holds for the whole process.
        if (display_) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Screen() {
        if (display_) XCloseDisplay(display_);
    }
    // Must be true before any other member is used: they call through the display and the pointers
    // without testing them.
    bool Ready() const { return display_ && motion_ && button_ && key_; }

    // Windows shown on the screen (children of the root) made by pid.
    Window ShownWindowOf(pid_t pid) {
        // Looking at the root's direct children is enough because no window manager runs on this
        // Xvfb to put windows inside frames. The result is 0 while no such window is shown.
        Window root = 0, parent = 0, found = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // Xlib hands out 32-bit property items as an array of long, even where long has 64
            // bits, hence the cast before the comparison with pid.
            if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data && items == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid) {
                found = children[i];
            }
            if (data) XFree(data);
        }
        if (children) XFree(children);
        return found;
    }

    // Pixels of the VGA's blue (the probe's line) in rows top..top+16 of a
    // window, as the screen shows it.
    int BlueIn(Window w, int top) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return 0;
        // XGetImage fails for a strip that reaches outside the window: with a height of 400, the
        // last usable top is 384.
        if (top < 0 || top + 16 > a.height) return 0;
        XImage* image = XGetImage(display_, w, 0, top, a.width, 16, AllPlanes, ZPixmap);
        if (!image) return 0;
        int blue = 0;
        for (int y = 0; y < 16; ++y) {
            // The mask drops what lies above the 24 colour bits; 0xAA is then red 0, green 0, blue
            // 170. In a window 640 wide the strip has 10240 pixels, so the callers' threshold of
            // 1000 is about a tenth of it.
            for (int x = 0; x < a.width; ++x) blue += (XGetPixel(image, x, y) & 0xFFFFFF) == 0xAA;
        }
        XDestroyImage(image);
        return blue;
    }

    // x and y count from the window's corner, but the test extension moves the pointer in screen
    // coordinates, so they are translated first. The flush sends the requests now; they would
    // otherwise stay in Xlib's buffer.
    void Click(Window w, int x, int y) {
        Window child = 0;
        int rx = 0, ry = 0;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), x, y, &rx, &ry, &child);
        motion_(display_, -1, rx, ry, 0);
        button_(display_, 1, True, 0);
        button_(display_, 1, False, 0);
        XFlush(display_);
    }

    // No window is named: the server gives the key to whichever has the focus.
    void Press(KeySym sym) {
        KeyCode code = XKeysymToKeycode(display_, sym);
        key_(display_, code, True, 0);
        key_(display_, code, False, 0);
        XFlush(display_);
    }

    // The first child of the root whose title is exactly name, or 0.
    Window Named(const std::string& name) {
        Window root = 0, parent = 0, found = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* title = nullptr;
            if (XFetchName(display_, children[i], &title) && title && name == title) {
                found = children[i];
            }
            if (title) XFree(title);
        }
        if (children) XFree(children);
        return found;
    }

   private:
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    using Key = int (*)(Display*, unsigned, int, unsigned long);
    Display* display_ = nullptr;
    Motion motion_ = nullptr;
    Button button_ = nullptr;
    Key key_ = nullptr;
};

// The condition is tested before the clock, so it is tried at least once. Times measured through
// this function include up to one sleep and one test beyond the event itself.
bool WaitFor(const std::function<bool()>& done, double seconds) {
    const double end = Now() + seconds;
    while (!done()) {
        if (Now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The trace's lines so far, counted by event.
int TraceCount(const fs::path& trace, const std::string& event) {
    // The file is read afresh on every call, and one not yet written counts as 0. The blank in the
    // search keeps event from matching the tail of a longer word.
    std::istringstream in(ReadFile(trace));
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" " + event) != std::string::npos) ++count;
    }
    return count;
}

// Nelvo runs through all rounds as one process. Each round clicks the link, times the probe's
// line, ends the probe, then times DOSBox alone. Failures inside the rounds leave by break, not
// return, so that the processes are still ended and the folder removed.
void BM_DosProgramInTheWindow(benchmark::State& state) {
    // Declared before the screen, so the connection is closed before the server is ended.
    XServer x;
    Screen screen(x.display());
    if (x.display().empty() || !screen.Ready() || !fs::exists(NELVO_DOS_PROBE)) {
        state.SkipWithError("needs Xvfb, libXtst and tests' PROBE.COM (nasm)");
        // After SkipWithError this loop runs zero times.
        for (auto _ : state) {
        }
        return;
    }
    char tmpl[] = "/tmp/nelvo-dosbox-bench-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path root = dir / "c", tmp = dir / "tmp", alone = dir / "alone";
    fs::create_directories(tmp);
    fs::create_directories(alone / "home");
    pid_t setup = Spawn({NELVO_STARTUP_EXE, "setup", root.string()}, {});
    // The install must be complete before the files below are put into it.
    waitpid(setup, nullptr, 0);
    fs::copy_file(NELVO_DOS_PROBE, root / "PROBE.COM");
    const fs::path config = root / "NELVO" / "DATA" / "CONFIG";
    // The explicit length keeps the NUL byte, which would end a plain C string. The link sits at
    // 100, 100, so the click at 116, 116 falls 16 pixels inside it.
    std::ofstream(config / "DESKLINK.DAT", std::ios::binary)
        << std::string("\x01\x00", 2) << Link("Probe", "C:\\PROBE.COM", 100, 100);
    std::ofstream(config / "DESKTOP.CFG", std::ios::binary) << "$LinkMenuOnLeftClick,\"0\"\r\n";
    std::ofstream(config / "NELVO.CFG", std::ios::binary)
        << "$ThemeFile,\"DEFAULT\"\r\n$TipOfTheDay,\"0\"\r\n$ConfirmExit,\"0\"\r\n"
           "$Animations,\"0\"\r\n";
    const fs::path trace = dir / "trace.txt";
    // The private TMPDIR also serves as a mark: its path in a command line tells the runner's
    // DOSBox from any other on the machine, including the one started alone below.
    const std::map<std::string, std::string> env = {{"DISPLAY", x.display()},
                                                    {"HOME", dir.string()},
                                                    {"TMPDIR", tmp.string()},
                                                    {"NELVO_TRACE", trace.string()},
                                                    {"MESA_SHADER_CACHE_DISABLE", "true"}};
    const pid_t nelvo = Spawn({NELVO_STARTUP_EXE, "run", "--root", root.string(), "--home",
                               dir.string(), "--runner", "dosbox"},
                              env);

    std::vector<double> inWindow, byItself;
    std::vector<long> idleKb, runningKb;
    bool copied = false;
    // Waits already used up: the first round needs a count of 1, the next one more than the count
    // noted then, so an old line cannot pass for a new return to the desktop.
    int waits = 0;
    const int rounds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            // At the desktop, waiting for the user: a run of the shell says
            // so once.
            if (!WaitFor([&] { return TraceCount(trace, "program-waits") > waits; }, 30)) {
                state.SkipWithError("the desktop did not come back");
                break;
            }
            waits = TraceCount(trace, "program-waits");
            std::this_thread::sleep_for(300ms);
            const Window window = screen.Named("Nelvo");
            idleKb.push_back(ResidentKb(nelvo));

            // Taken before the click is sent, as started is taken before the spawn below, so both
            // figures include their own trigger.
            const double clicked = Now();
            screen.Click(window, 116, 116);
            // The line is looked for from row 40 in Nelvo's window, but from row 0 in DOSBox's
            // own.
            if (!WaitFor([&] { return screen.BlueIn(window, 40) > 1000; }, 30)) {
                state.SkipWithError("the program's line did not show in Nelvo's window");
                break;
            }
            inWindow.push_back(Now() - clicked);
            // This is nelvo's own memory; DOSBox is a separate process and not in it.
            runningKb.push_back(ResidentKb(nelvo));
            const pid_t dosbox = FindProcess("dosbox", tmp.string());
            // Done once, in the first round that finds the process, and before the key and click
            // that end the program, while the runner's files are in use.
            if (!copied && dosbox > 0) {
                // The runner's configuration, for DOSBox alone.
                std::istringstream args(ReadFile("/proc/" + std::to_string(dosbox) + "/cmdline"));
                std::string arg, conf;
                // The arguments are split at their NUL bytes; the last one ending in .conf counts.
                while (std::getline(args, arg, '\0')) {
                    if (arg.size() > 5 && arg.compare(arg.size() - 5, 5, ".conf") == 0) conf = arg;
                }
                const fs::path scratch = fs::path(conf).parent_path();
                std::string text = ReadFile(conf);
                // The configuration names its messages file by full path. That path is turned to a
                // copy of our own; the rest of the text stays as the runner wrote it.
                const std::string from = scratch.string() + "/messages.txt";
                text.replace(text.find(from), from.size(), (alone / "messages.txt").string());
                std::ofstream(alone / "dosbox.conf") << text;
                fs::copy_file(scratch / "messages.txt", alone / "messages.txt");
                copied = true;
            }
            // The probe waits for a key and then a click; the two end it and let the shell return
            // for the next round.
            screen.Press(XK_k);
            std::this_thread::sleep_for(200ms);
            screen.Click(window, 320, 240);

            // DOSBox alone, the same program.
            if (!copied) continue;
            // The runner's DOSBox should be gone before the other starts, or the two would compete
            // for the processor during the timing.
            WaitFor([&] { return FindProcess("dosbox", tmp.string()) < 0; }, 30);
            const double started = Now();
            // With a home folder of its own, this DOSBox does not pick up the user's settings.
            const pid_t own = Spawn({"dosbox", "-conf", (alone / "dosbox.conf").string()},
                                    {{"DISPLAY", x.display()},
                                     {"HOME", (alone / "home").string()},
                                     {"SDL_AUDIODRIVER", "dummy"},
                                     {"SDL_VIDEODRIVER", "x11"}});
            Window w = 0;
            const bool seen = WaitFor(
                [&] {
                    // Once found, the window is kept in w, so later polls only read its pixels.
                    return (w || (w = screen.ShownWindowOf(own))) && screen.BlueIn(w, 0) > 1000;
                },
                30);
            // A start that showed nothing is left out, not counted as 30 seconds.
            if (seen) byItself.push_back(Now() - started);
            // The program is still waiting for its key, so DOSBox would not end by itself.
            kill(own, SIGKILL);
            waitpid(own, nullptr, 0);
        }
    }
    // Nelvo is waited for before its folder is removed under it.
    kill(nelvo, SIGTERM);
    waitpid(nelvo, nullptr, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);

    // Of 15 sorted values the median is the eighth. An empty list gives 0, hence the guard on the
    // ratio below.
    const double window = Median(inWindow), itself = Median(byItself);
    std::vector<double> idle(idleKb.begin(), idleKb.end()),
        running(runningKb.begin(), runningKb.end());
    // Counts only rounds whose line showed in Nelvo's window; fewer than asked for means the loop
    // was cut short.
    state.counters["rounds"] = static_cast<double>(inWindow.size());
    state.counters["click_to_frame_ms"] = window * 1e3;
    state.counters["dosbox_alone_ms"] = itself * 1e3;
    state.counters["ratio"] = itself > 0 ? window / itself : 0;
    state.counters["nelvo_idle_MB"] = Median(idle) / 1024.0;
    state.counters["nelvo_dosbox_MB"] = Median(running) / 1024.0;
    // The difference of the two medians, not the median of each round's difference.
    state.counters["nelvo_more_KB"] = Median(running) - Median(idle);
}
// One iteration holds all 15 rounds, so the install and the server are set up once. The time the
// library reports covers the whole loop; the figures to read are the counters.
BENCHMARK(BM_DosProgramInTheWindow)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
