// Nelvo's console against xterm. The same program runs on both terminals,
// each in a window on an X server of its own; the same keys and clicks go
// to both windows, and what each terminal sent to the program, or showed,
// is compared. xterm, started as Xterm below starts it, is the reference
// that the console follows.
//
// Left out of the keys: F11 alone and Alt+Enter, which are the window's
// full-screen keys in Nelvo; Ctrl+D and Ctrl+G, which end the probe and
// separate the keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support.h"

// Last: Xlib's macros (None, Bool, Status) would trip the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Lines;
using test::WaitFor;
using test::WaitForFile;

// What follows every key and every mouse action: Ctrl+G, which both
// terminals send as BEL and which no case in the tables sends. After a key
// a letter follows it too, which numbers it (a to z, and round again), so
// that the comparison finds its place again where a terminal loses a key.
// Not after a mouse action: a report that comes late can come between the
// two.
constexpr char kSeparator = '\a';
const char kSeparatorKey[] = "ctrl+g";
std::string Tag(size_t action) {
    return std::string(1, static_cast<char>('a' + action % 26));
}

// ---------------------------------------------------------------------------
// Small helpers.

testing::AssertionResult Have(std::initializer_list<const char*> programs) {
    std::string missing;
    for (const char* p : programs) {
        if (!test::Installed(p)) missing += std::string(missing.empty() ? "" : ", ") + p;
    }
    if (missing.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "not installed: " << missing << " (scripts/install-deps.sh installs them)";
}

// Bytes as C writes them in a string: printable ASCII as it is, anything
// else in octal.
std::string Escaped(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

// The bytes of actions first to last, from a log: one action each, except
// where a terminal lost the separators between them (found by their
// letters, when tagged).
struct Group {
    size_t first = 0, last = 0;
    std::string bytes;
};

std::vector<Group> Groups(const std::string& log, size_t actions, bool tagged) {
    std::vector<Group> groups;
    const std::vector<std::string> pieces = Split(log, kSeparator);
    if (!tagged) {
        for (size_t i = 0; i < actions; ++i) {
            groups.push_back({i, i, i < pieces.size() ? pieces[i] : ""});
        }
        // After the last separator: nothing, or what came too late.
        for (size_t k = actions; k < pieces.size(); ++k) {
            groups.back().bytes += (k > actions ? std::string(1, kSeparator) : "") + pieces[k];
        }
        return groups;
    }
    size_t next = 0;
    std::string bytes = pieces[0];
    for (size_t k = 1; k < pieces.size(); ++k) {
        const std::string& piece = pieces[k];
        // Whose separator this is, by its letter, at most a round ahead.
        size_t end = next;
        while (end < actions && end < next + 26 &&
               (piece.empty() || piece.substr(0, 1) != Tag(end))) {
            ++end;
        }
        if (end == actions || end == next + 26) {  // a BEL of the terminal's own
            bytes += kSeparator + piece;
            continue;
        }
        groups.push_back({next, end, bytes});
        next = end + 1;
        bytes = piece.substr(1);
    }
    if (next < actions) {
        groups.push_back({next, actions - 1, bytes});
    } else if (!bytes.empty() && !groups.empty()) {
        groups.back().bytes += bytes;
    }
    return groups;
}

// Both logs compared action by action: a line for each action (or run of
// actions whose separators were lost) whose bytes differ, with labels[i]
// naming action i and show showing bytes. same counts the actions that send
// the same. "" when xterm's own log is not one group an action.
std::string Mismatches(const std::string& xtermLog, const std::string& nelvoLog,
                       const std::vector<std::string>& labels,
                       const std::function<std::string(const std::string&)>& show, bool tagged,
                       int& same, bool& xtermWhole) {
    const std::vector<Group> reference = Groups(xtermLog, labels.size(), tagged);
    xtermWhole = reference.size() == labels.size();
    for (const Group& g : reference) xtermWhole = xtermWhole && g.first == g.last;
    if (!tagged) xtermWhole = xtermWhole && Split(xtermLog, kSeparator).size() == labels.size() + 1;
    if (!xtermWhole) return "";
    std::string lines;
    for (const Group& g : Groups(nelvoLog, labels.size(), tagged)) {
        std::string expected;
        for (size_t i = g.first; i <= g.last; ++i) expected += reference[i].bytes;
        if (g.first == g.last && g.bytes == expected) {
            ++same;
            continue;
        }
        std::string label = labels[g.first];
        if (g.last > g.first) {
            label += " to " + labels[g.last] + " (the separators between them were lost)";
        }
        lines +=
            label + ": xterm sends " + show(expected) + ", nelvo sends " + show(g.bytes) + "\n";
    }
    return lines;
}

void MakeExecutable(const std::string& path, const std::string& content) {
    test::WriteFile(path, content);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
}

// A shell script's line that runs the probe; args are written in single
// quotes, so that the probe gets their backslashes.
std::string ProbeLine(const std::vector<std::string>& args) {
    std::string line = NELVO_TTY_PROBE_EXE;
    for (const std::string& a : args) line += " '" + a + "'";
    return line + "\n";
}

// The size of a window, and the keycode of a keysym, on an X server.
struct Size {
    int width = 0, height = 0;
};

Size WindowSize(const test::XServer& x, unsigned long window) {
    Size size;
    Display* d = XOpenDisplay(x.display().c_str());
    if (!d) return size;
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, window, &a)) size = {a.width, a.height};
    XCloseDisplay(d);
    return size;
}

// Puts keysyms on keycodes that have none, each on one of its own, so that
// xdotool finds them in the keymap. A keysym that the keymap lacks xdotool
// puts on a spare keycode only while it presses it, and a program that
// looks at the key after the keymap is back has nothing.
bool AddToKeymap(const test::XServer& x, const std::vector<const char*>& keysyms) {
    Display* d = XOpenDisplay(x.display().c_str());
    if (!d) return false;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, low, high - low + 1, &perCode);
    size_t next = 0;
    for (int code = high; code >= low && next < keysyms.size(); --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty = empty && map[(code - low) * perCode + i] == 0;
        if (!empty) continue;
        KeySym both[2] = {XStringToKeysym(keysyms[next]), XStringToKeysym(keysyms[next])};
        XChangeKeyboardMapping(d, code, 2, both, 1);
        ++next;
    }
    XFree(map);
    XSync(d, False);
    XCloseDisplay(d);
    return next == keysyms.size();
}

std::string Keycode(const test::XServer& x, const char* keysym) {
    Display* d = XOpenDisplay(x.display().c_str());
    if (!d) return "";
    const int code = XKeysymToKeycode(d, XStringToKeysym(keysym));
    XCloseDisplay(d);
    return code ? std::to_string(code) : "";
}

// ---------------------------------------------------------------------------
// The two terminals.

// A terminal as the test drives it: the window that has the keyboard focus,
// the window the pointer moves in and where its cells are, and the folder
// where its probe writes.
struct Terminal {
    const test::XServer* x = nullptr;
    std::string folder;
    std::string window;
    int left = 0, top = 0, cellWidth = 0, cellHeight = 0;

    std::string operator/(const std::string& file) const { return folder + "/" + file; }
    void Tool(const std::vector<std::string>& args) const { x->Tool(args); }
    // The pixel in the middle of a cell, counted from 1 as mouse reports
    // count.
    std::pair<int, int> Pixel(int column, int row) const {
        return {left + (column - 1) * cellWidth + cellWidth / 2,
                top + (row - 1) * cellHeight + cellHeight / 2};
    }
};

// The resources that make xterm the reference for the console. Everything
// else is xterm's default.
std::vector<std::string> XtermResources(const std::string& folder) {
    return {
        // Alt and a key send ESC and the key, as terminfo's xterm entry and
        // most programs expect, rather than the key with its eighth bit set.
        "XTerm*metaSendsEscape: true",
        "XTerm*eightBitInput: false",
        // Backspace sends DEL, as terminfo's xterm entry says (kbs=^?).
        // Debian's xterm takes it from the pseudo-terminal's erase
        // character (ptyInitialErase, backarrowKeyIsErase), which is DEL
        // on Linux too; this makes it so whatever stty says.
        "XTerm*backarrowKey: false",
        "XTerm*backarrowKeyIsErase: false",
        // Delete sends ESC [ 3 ~, terminfo's kdch1, not DEL.
        "XTerm*deleteIsDEL: false",
        // No border inside the window: the cells start at its corner, so a
        // cell's size is the window's size over 80 x 25.
        "XTerm*internalBorder: 0",
        // The keys and buttons that xterm keeps for functions of its own
        // reach the program, as they do in the console, which has none of
        // those functions: Shift+PgUp and Shift+PgDn scroll back (paging),
        // Shift+Insert and the buttons select and paste (select),
        // Shift+keypad + and - change the font (shift-fonts), Ctrl and a
        // button opens a menu (popup-menu), Alt and the middle button clears
        // the scroll-back (reset), Alt+Enter goes full screen (fullscreen),
        // and Scroll Lock. The wheel keeps its translations: without them
        // xterm reports a wheel's release as a second press.
        "XTerm*omitTranslation: fullscreen,paging,popup-menu,reset,scroll-lock,select,shift-fonts",
        // Shift and a button is reported, as Ctrl or Alt and a button are,
        // rather than kept for selecting text.
        "XTerm*shiftEscape: always",
        // The screen as text: "print screen" (ESC [ i from the program, or
        // Pause, bound below) pipes the whole screen (printerExtent), one
        // line a row, without attributes, to a file; each print ends the
        // command (printerAutoClose), so the file is then complete.
        "XTerm*printerCommand: cat > " + folder + "/screen.txt",
        "XTerm*printAttributes: 0",
        "XTerm*printerExtent: true",
        "XTerm*printerAutoClose: true",
        "XTerm*printerFormFeed: false",
        "XTerm*printerNewLine: true",
        "XTerm*VT100.translations: #override <Key>Pause: print()",
    };
}

// xterm on an X server of its own, 80 x 25 cells of misc-fixed 8x13 in
// UTF-8, running command; its own messages go to FOLDER/xterm.err.
class Xterm {
   public:
    Xterm(const test::XServer& x, const std::string& folder,
          const std::vector<std::string>& command)
        : x_(x), folder_(folder), command_(command) {
        Launch();
    }

    // Starts xterm; again, a few times, when it could not reach its X
    // server at once (seen with the machine loaded by many servers and
    // clients at a time).
    void Launch() {
        for (int attempt = 0;; ++attempt) {
            Fork();
            const bool gone = Ended(1500ms);
            if (!gone || attempt == 3 ||
                test::ReadFile(folder_ + "/xterm.err").find("Can't open display") ==
                    std::string::npos) {
                return;
            }
            std::this_thread::sleep_for(500ms);
        }
    }

    void Fork() {
        const test::XServer& x = x_;
        const std::string& folder = folder_;
        const std::vector<std::string>& command = command_;
        std::vector<std::string> argv = {"/usr/bin/xterm", "-geometry", "80x25", "-fn", "8x13"};
        for (const std::string& r : XtermResources(folder)) {
            argv.push_back("-xrm");
            argv.push_back(r);
        }
        argv.push_back("-e");
        argv.insert(argv.end(), command.begin(), command.end());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            // Resources and locale of the test's own user stay out.
            if (name.rfind("NELVO", 0) == 0 || name.rfind("LC_", 0) == 0 || name == "LANG" ||
                name == "DISPLAY" || name == "HOME" || name == "XENVIRONMENT" ||
                name == "XAPPLRESDIR" || name == "XUSERFILESEARCHPATH" || name == "TERM") {
                continue;
            }
            env.push_back(entry);
        }
        env.push_back("DISPLAY=" + x.display());
        env.push_back("HOME=" + folder);
        env.push_back("LC_ALL=C.UTF-8");
        const std::string err = folder + "/xterm.err";
        // Made before the fork: the child of a process with other threads
        // must not allocate (see test::Run).
        std::vector<char*> args, envp;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_RDONLY);
            const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(null, 0);
            dup2(log, 1);
            dup2(log, 2);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
    }
    ~Xterm() {
        if (pid_ > 0 && !Ended(0ms)) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xterm(const Xterm&) = delete;
    Xterm& operator=(const Xterm&) = delete;

    // Waits for the window, gives it the keyboard focus and fills in t's
    // window and cells (the VT100 window inside xterm's).
    bool Shown(Terminal& t, std::chrono::milliseconds limit) {
        unsigned long vt = 0;
        bool shown = WaitFor(
            [&] {
                for (const test::XServer::Window& top : t.x->ShownChildren()) {
                    if (top.program != "xterm") continue;
                    for (const test::XServer::Window& in : t.x->ShownChildren(top.id)) {
                        vt = in.id;
                        t.Tool({"windowfocus", "--sync", std::to_string(top.id)});
                        return true;
                    }
                }
                return false;
            },
            limit);
        if (!shown) return false;
        const Size size = WindowSize(*t.x, vt);
        t.window = std::to_string(vt);
        t.cellWidth = size.width / 80;
        t.cellHeight = size.height / 25;
        return t.cellWidth > 0 && t.cellHeight > 0;
    }

    bool Ended(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return true;
        return WaitFor(
            [&] {
                if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
                pid_ = -1;
                return true;
            },
            limit);
    }

   private:
    const test::XServer& x_;
    std::string folder_;
    std::vector<std::string> command_;
    pid_t pid_ = -1;
};

// What xterm said on its standard error, and whether its X server is still
// there, for a message.
std::string XtermSays(const Terminal& t) {
    return std::string(t.x->Ready() ? "" : "(its X server has gone) ") +
           test::ReadFile(t / "xterm.err");
}

// The script's start (the tip of the day goes) and its end (Exit, Yes).
const char kScriptStart[] = "wait 3\nkey Enter\nwait 1\n";
const char kScriptEnd[] = "key e\nwait 1\nkey y\n";

// While the test drives the console the script waits, then ends the session.
// It marks the time its wait begins (a text file), so that the test can tell
// how much of the wait was left when it was done.
std::string WaitThenEnd(const Terminal& nelvo, int seconds) {
    return "text " + nelvo / "waiting.txt" + "\nwait " + std::to_string(seconds) + "\n" +
           kScriptEnd;
}

double WaitLeft(const Terminal& nelvo, int seconds) {
    std::error_code ec;
    const auto began = std::filesystem::last_write_time(nelvo / "waiting.txt", ec);
    if (ec) return -1;
    const auto since = std::filesystem::file_time_type::clock::now() - began;
    return seconds - std::chrono::duration<double>(since).count();
}

// What must be left of the wait when the test has done with the console and
// its PAUSE: the shell takes that long to come back and take the Exit key.
constexpr double kShellBack = 4;

// A session of nelvo in a window on an X server of its own, on an install
// in dir, driven by the script, on a thread of its own. The DOS prompt is
// /bin/sh.
class NelvoSession {
   public:
    NelvoSession(const test::XServer& x, const test::TempDir& dir, const std::string& script) {
        test::WriteFile(dir / "session.scr", script);
        // The cycle's trace tells, when a test fails, how far the session got.
        trace_ = dir / "trace.log";
        run_ = std::thread([this, &x, &dir] {
            result_ = test::WindowSession(x, dir, {}, {{"NELVO_TRACE", trace_}});
        });
    }
    ~NelvoSession() {
        if (run_.joinable()) run_.join();
    }
    NelvoSession(const NelvoSession&) = delete;
    NelvoSession& operator=(const NelvoSession&) = delete;

    // Waits for the window, gives it the keyboard focus and fills in t's
    // window and cells: the 640 x 400 text screen, at the largest whole
    // scale that fits, in the middle of the window.
    static bool Shown(Terminal& t, std::chrono::milliseconds limit) {
        unsigned long window = 0;
        if (!WaitFor([&] { return (window = test::NelvoWindow(*t.x)) != 0; }, limit)) {
            return false;
        }
        t.Tool({"windowfocus", "--sync", std::to_string(window)});
        const Size size = WindowSize(*t.x, window);
        const int scale = std::max(1, std::min(size.width / 640, size.height / 400));
        t.window = std::to_string(window);
        t.left = (size.width - 640 * scale) / 2;
        t.top = (size.height - 400 * scale) / 2;
        t.cellWidth = 8 * scale;
        t.cellHeight = 16 * scale;
        return size.width > 0;
    }

    const test::RunResult& Wait() {
        if (run_.joinable()) run_.join();
        return result_;
    }

    // What nelvo said and its trace, for a failure's message.
    std::string Says() const { return result_.err + "\nnelvo's trace:\n" + test::ReadFile(trace_); }

   private:
    std::string trace_;
    test::RunResult result_;
    std::thread run_;
};

// The two sides of a comparison: an X server and a folder for each
// terminal, in a fresh folder.
struct Sides {
    test::TempDir dir;
    test::XServer xtermServer, nelvoServer;
    Terminal xterm, nelvo;
    Sides() {
        xterm.x = &xtermServer;
        xterm.folder = dir / "xterm";
        nelvo.x = &nelvoServer;
        nelvo.folder = dir / "nelvo";
        test::MakeDirs(xterm.folder);
        test::MakeDirs(nelvo.folder);
    }
    bool Ready() const { return xtermServer.Ready() && nelvoServer.Ready(); }
};

// ---------------------------------------------------------------------------
// Keys.

// Text typed: characters beyond ASCII, each put on a key of its own first
// (AddToKeymap).
const std::vector<const char*> kTyped = {"é", "€", "ß"};
const std::vector<const char*> kTypedKeysyms = {"eacute", "EuroSign", "ssharp"};

struct KeyCase {
    enum Kind { kKey, kType, kKeypad };
    std::string name;  // xdotool's name of the key, or the text typed
    Kind kind = kKey;
    bool numLock = false;  // for the keypad: Num Lock on
    std::string key;       // for the keypad: the key's keysym with Num Lock off; typed: its keysym
    std::string Label() const {
        if (kind == kType) return "typed " + name;
        if (kind == kKeypad) return name + (numLock ? " (Num Lock on)" : " (Num Lock off)");
        return name;
    }
};

std::vector<KeyCase> KeyCases() {
    std::vector<KeyCase> keys;
    auto key = [&](const std::string& name) { keys.push_back({name, KeyCase::kKey, false, ""}); };
    for (char c = 'a'; c <= 'z'; ++c) key(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) key(std::string(1, c));
    for (const char* k : {"space", "minus", "equal", "bracketleft", "bracketright", "semicolon",
                          "apostrophe", "grave", "backslash", "comma", "period", "slash"}) {
        key(k);
    }
    for (const char* k :
         {"shift+a", "shift+m", "shift+z", "shift+1", "shift+grave", "shift+slash"}) {
        key(k);
    }
    for (const char* k : {"Return", "Tab", "shift+Tab", "BackSpace", "Escape"}) key(k);
    for (const char* k :
         {"Up", "Down", "Right", "Left", "Home", "End", "Insert", "Delete", "Prior", "Next"}) {
        for (const char* m : {"", "shift+", "ctrl+", "alt+", "ctrl+shift+"})
            key(m + std::string(k));
    }
    for (int f = 1; f <= 12; ++f) {
        for (const std::string m : {"", "shift+", "ctrl+", "alt+"}) {
            if (f == 11 && m.empty()) continue;  // the window's full-screen key
            key(m + "F" + std::to_string(f));
        }
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        if (c != 'd' && c != 'g') key("ctrl+" + std::string(1, c));  // the end, the separator
    }
    for (const char* k :
         {"ctrl+space", "ctrl+2", "ctrl+backslash", "ctrl+bracketright", "ctrl+bracketleft",
          "ctrl+asciicircum", "ctrl+6", "ctrl+underscore", "ctrl+minus", "ctrl+slash"}) {
        key(k);
    }
    for (const char* k : {"alt+a", "alt+x", "alt+1", "alt+shift+a", "alt+shift+x", "ctrl+alt+a",
                          "ctrl+alt+x", "alt+BackSpace"}) {
        key(k);
    }
    for (size_t i = 0; i < kTyped.size(); ++i) {
        keys.push_back({kTyped[i], KeyCase::kType, false, kTypedKeysyms[i]});
    }
    // The keypad's keys by what they are with Num Lock off (the keysym
    // that names the key alone: KP_Decimal is also on a key of its own) and
    // with Num Lock on.
    const std::pair<const char*, const char*> keypad[] = {
        {"KP_Insert", "KP_0"},
        {"KP_End", "KP_1"},
        {"KP_Down", "KP_2"},
        {"KP_Next", "KP_3"},
        {"KP_Left", "KP_4"},
        {"KP_Begin", "KP_5"},
        {"KP_Right", "KP_6"},
        {"KP_Home", "KP_7"},
        {"KP_Up", "KP_8"},
        {"KP_Prior", "KP_9"},
        {"KP_Delete", "KP_Decimal"},
        {"KP_Enter", "KP_Enter"},
        {"KP_Add", "KP_Add"},
        {"KP_Subtract", "KP_Subtract"},
        {"KP_Multiply", "KP_Multiply"},
        {"KP_Divide", "KP_Divide"},
    };
    for (bool numLock : {false, true}) {
        for (const auto& [off, on] : keypad) {
            keys.push_back({numLock ? on : off, KeyCase::kKeypad, numLock, off});
        }
    }
    return keys;
}

// Each key, then the separator; at the end Ctrl+D. The keys go through
// xdotool a batch at a time, as a quick typist would type them. Text is
// typed as xdotool types it. The keypad's keys go by keycode, with Num Lock
// locked or not by its own key: by keysym xdotool would add Shift or Num
// Lock of its own.
void SendKeys(const Terminal& t, const std::vector<KeyCase>& keys) {
    const std::string numLockKey = Keycode(*t.x, "Num_Lock");
    bool numLock = false;
    std::vector<std::string> batch;
    auto flush = [&] {
        if (batch.size() > 3) t.Tool(batch);
        batch = {"key", "--delay", "10"};
    };
    flush();
    for (const KeyCase& k : keys) {
        if (k.kind == KeyCase::kKeypad && k.numLock != numLock) {
            batch.push_back(numLockKey);
            numLock = k.numLock;
        }
        switch (k.kind) {
            case KeyCase::kKey:
                batch.push_back(k.name);
                break;
            case KeyCase::kType:
                // By the keysym put on a key of its own (AddToKeymap):
                // xdotool's type would look for the character itself, and
                // under load it has been seen to miss it and type nothing.
                batch.push_back(k.key);
                break;
            case KeyCase::kKeypad:
                batch.push_back(Keycode(*t.x, k.key.c_str()));
                break;
        }
        batch.push_back(kSeparatorKey);
        batch.push_back(Tag(&k - keys.data()));
        if (batch.size() > 60) flush();
    }
    if (numLock) batch.push_back(numLockKey);
    batch.push_back("ctrl+d");
    flush();
}

// The keys in both terminals with the given modes (C escapes, as the probe
// takes them); every key whose bytes differ is listed.
void CompareKeys(const std::string& modes) {
    ASSERT_TRUE(Have({"Xvfb", "xdpyinfo", "xdotool", "xterm"}));
    Sides sides;
    ASSERT_TRUE(sides.Ready()) << "Xvfb did not start";
    const test::TempDir& dir = sides.dir;
    Terminal& xt = sides.xterm;
    Terminal& nv = sides.nelvo;
    ASSERT_TRUE(AddToKeymap(*xt.x, kTypedKeysyms) && AddToKeymap(*nv.x, kTypedKeysyms));
    const std::vector<KeyCase> keys = KeyCases();
    // The keys take about 10 seconds.
    const int wait = 25;
    MakeExecutable(nv / "run.sh", "#!/bin/sh\nexec " + ProbeLine({"keys", nv / "keys.log", modes}));
    NelvoSession session(*nv.x, dir,
                         kScriptStart + test::ExecuteSteps(nv / "run.sh") + WaitThenEnd(nv, wait));

    // xterm on a thread of its own, at the same time.
    std::string xtermProblem;
    std::thread xtermSide([&] {
        Xterm xterm(*xt.x, xt.folder, {NELVO_TTY_PROBE_EXE, "keys", xt / "keys.log", modes});
        if (!xterm.Shown(xt, 20s) || !WaitForFile(xt / "keys.log.ready", 20s)) {
            xtermProblem = "xterm's probe did not start: " + XtermSays(xt);
            return;
        }
        SendKeys(xt, keys);
        if (!WaitForFile(xt / "keys.log.end", 10s) || !xterm.Ended(10s)) {
            xtermProblem = "xterm's probe did not end";
        }
    });

    const bool ready = WaitForFile(nv / "keys.log.ready", 60s) && NelvoSession::Shown(nv, 10s);
    bool ended = false;
    if (ready) {
        SendKeys(nv, keys);
        ended = WaitForFile(nv / "keys.log.end", 10s);
        nv.Tool({"key", "Return"});  // the PAUSE after the program
    }
    const double left = WaitLeft(nv, wait);
    const test::RunResult& result = session.Wait();
    xtermSide.join();

    ASSERT_EQ(xtermProblem, "");
    ASSERT_TRUE(ready) << "the probe did not start in the console\n" << session.Says();
    ASSERT_TRUE(ended) << "the probe did not end in the console (Ctrl+D)\n" << session.Says();
    EXPECT_GT(left, kShellBack) << "the script's wait is too short for the keys";
    EXPECT_EQ(test::ReadFile(xt / "keys.log.end"), "0\n");
    EXPECT_EQ(test::ReadFile(nv / "keys.log.end"), "0\n");
    EXPECT_EQ(result.exitCode, 1) << "the session ends by Exit, Yes\n" << result.err;

    const std::string xtermLog = test::ReadFile(xt / "keys.log");
    const std::string nelvoLog = test::ReadFile(nv / "keys.log");
    std::vector<std::string> labels;
    for (const KeyCase& k : keys) labels.push_back(k.Label());
    int same = 0;
    bool xtermWhole = false;
    const std::string mismatches =
        Mismatches(xtermLog, nelvoLog, labels, Escaped, true, same, xtermWhole);
    ASSERT_TRUE(xtermWhole) << "xterm's log: " << Escaped(xtermLog);
    EXPECT_TRUE(mismatches.empty()) << same << " of " << keys.size() << " keys send the same, "
                                    << keys.size() - same << " do not:\n"
                                    << mismatches;
}

TEST(ConsoleAgainstXterm, KeysInNormalModes) {
    CompareKeys("");
}

// Application cursor keys (DECCKM) and application keypad (DECKPAM), as
// terminfo's smkx turns them on.
TEST(ConsoleAgainstXterm, KeysInApplicationModes) {
    CompareKeys("\\033[?1h\\033=");
}

// ---------------------------------------------------------------------------
// The mouse.

// One mouse report in words: "press left at 11,6 +ctrl" (column and row as
// reported, from 1). X10's encoding reports a release without its button.
std::string Report(int code, int column, int row, bool sgr, bool release) {
    static const char* const kButtons[] = {"left",     "middle",     "right",      "no button",
                                           "wheel up", "wheel down", "wheel left", "wheel right"};
    const int button = (code & 3) | (code & 64 ? 4 : 0);
    std::string name =
        (code & 128) ? "button " + std::to_string(8 + (code & 3)) : std::string(kButtons[button]);
    std::string what;
    if (code & 32)
        what = button == 3 ? "motion" : "motion with " + name;
    else if (!sgr && button == 3)
        what = "release";
    else if (release)
        what = "release " + name;
    else
        what = (code & 64) ? name : "press " + name;
    what += " at " + std::to_string(column) + "," + std::to_string(row);
    if (code & 4) what += " +shift";
    if (code & 8) what += " +alt";
    if (code & 16) what += " +ctrl";
    return what;
}

// A terminal's mouse reports, X10's ESC [ M b x y or SGR's ESC [ < b ; x ;
// y M (or m), each in words, joined by "; "; bytes of anything else as
// they are. "nothing" when there are none.
std::string Reports(const std::string& bytes) {
    std::vector<std::string> said;
    size_t i = 0;
    while (i < bytes.size()) {
        if (bytes.compare(i, 3, "\033[M") == 0 && i + 6 <= bytes.size()) {
            auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]) - 32; };
            said.push_back(Report(at(3), at(4), at(5), false, false));
            i += 6;
            continue;
        }
        if (bytes.compare(i, 3, "\033[<") == 0) {
            int values[3] = {0, 0, 0};
            size_t k = i + 3;
            int n = 0;
            for (; k < bytes.size() && n < 3; ++k) {
                const char c = bytes[k];
                if (c >= '0' && c <= '9') {
                    values[n] = values[n] * 10 + (c - '0');
                } else if (c == ';' && n < 2) {
                    ++n;
                } else {
                    break;
                }
            }
            if (n == 2 && k < bytes.size() && (bytes[k] == 'M' || bytes[k] == 'm')) {
                said.push_back(Report(values[0], values[1], values[2], true, bytes[k] == 'm'));
                i = k + 1;
                continue;
            }
        }
        size_t next = bytes.find('\033', i + 1);
        if (next == std::string::npos) next = bytes.size();
        said.push_back("bytes " + Escaped(bytes.substr(i, next - i)));
        i = next;
    }
    std::string joined;
    for (const std::string& s : said) joined += (joined.empty() ? "" : "; ") + s;
    return joined.empty() ? "nothing" : joined;
}

// One thing done with the mouse, in steps: "move COLUMN ROW" (cells from
// 1), "click B", "down B", "up B" (xdotool's buttons: 4 and 5 are the
// wheel), "hold KEY", "let KEY" (a modifier).
struct MouseAction {
    const char* name;
    std::vector<std::string> steps;
};

const MouseAction kMouseActions[] = {
    {"left click at 11,6", {"move 11 6", "click 1"}},
    {"middle click at 21,8", {"move 21 8", "click 2"}},
    {"right click at 31,10", {"move 31 10", "click 3"}},
    {"left drag from 6,13 to 9,15", {"move 6 13", "down 1", "move 7 13", "move 9 15", "up 1"}},
    {"wheel up at 41,11", {"move 41 11", "click 4"}},
    {"wheel down at 41,11", {"click 5"}},
    {"shift+left click at 51,12", {"move 51 12", "hold shift", "click 1", "let shift"}},
    {"ctrl+left click at 61,13", {"move 61 13", "hold ctrl", "click 1", "let ctrl"}},
    {"alt+left click at 71,14", {"move 71 14", "hold alt", "click 1", "let alt"}},
    {"ctrl+right click at 11,20", {"move 11 20", "hold ctrl", "click 3", "let ctrl"}},
    {"shift+wheel down at 21,21", {"move 21 21", "hold shift", "click 5", "let shift"}},
    {"ctrl+wheel up at 31,22", {"move 31 22", "hold ctrl", "click 4", "let ctrl"}},
    {"left click at 1,1", {"move 1 1", "click 1"}},
    {"left click at 80,25", {"move 80 25", "click 1"}},
    {"move to 46,18 with no button", {"move 46 18"}},
    // Back where each mode starts.
    {"move to 2,2 with no button", {"move 2 2"}},
};

// The mouse modes, each turned on by one run of the probe.
const struct {
    const char* name;
    const char* modes;
} kMouseModes[] = {
    {"X10 (9)", "\\033[?9h"},
    {"X10 (9) in SGR (1006)", "\\033[?9h\\033[?1006h"},
    {"normal (1000)", "\\033[?1000h"},
    {"normal (1000) in SGR (1006)", "\\033[?1000h\\033[?1006h"},
    {"button-event (1002)", "\\033[?1002h"},
    {"button-event (1002) in SGR (1006)", "\\033[?1002h\\033[?1006h"},
    {"any-event (1003)", "\\033[?1003h"},
    {"any-event (1003) in SGR (1006)", "\\033[?1003h\\033[?1006h"},
};

// One action as one run of xdotool: its steps 40 ms apart, as a quick hand
// makes them (the console looks at the mouse as it is now, as a DOS program
// does, so a press and a release in the same moment would be one look),
// then the separator.
void DoMouse(const Terminal& t, const MouseAction& action) {
    const std::string pause = "0.04";
    std::vector<std::string> args;
    for (const std::string& step : action.steps) {
        std::istringstream in(step);
        std::string verb, a, b;
        in >> verb >> a >> b;
        if (verb == "move") {
            const auto [x, y] = t.Pixel(std::stoi(a), std::stoi(b));
            args.insert(args.end(),
                        {"mousemove", "--window", t.window, std::to_string(x), std::to_string(y)});
        } else if (verb == "click") {
            args.insert(args.end(), {"mousedown", a, "sleep", pause, "mouseup", a});
        } else if (verb == "down" || verb == "up") {
            args.insert(args.end(), {"mouse" + verb, a});
        } else if (verb == "hold") {
            args.insert(args.end(), {"keydown", a});
        } else if (verb == "let") {
            args.insert(args.end(), {"keyup", a});
        }
        args.insert(args.end(), {"sleep", pause});
    }
    args.insert(args.end(), {"key", kSeparatorKey});
    t.Tool(args);
}

// The modes from first, count of them, in turn: the actions, each followed
// by the separator, then Ctrl+D. "" when done, or what went wrong.
std::string DriveMouse(const Terminal& t, size_t first, size_t count) {
    const auto [x, y] = t.Pixel(2, 2);
    t.Tool({"mousemove", "--window", t.window, std::to_string(x), std::to_string(y)});
    for (size_t m = first; m < first + count; ++m) {
        const std::string log = t / ("mouse-" + std::to_string(m) + ".log");
        if (!WaitForFile(log + ".ready", 20s)) {
            return "no probe for " + std::string(kMouseModes[m].name);
        }
        for (const MouseAction& a : kMouseActions) DoMouse(t, a);
        t.Tool({"key", "ctrl+d"});
        if (!WaitForFile(log + ".end", 10s)) return "the probe did not end";
    }
    return "";
}

// The probe once for each mode, in a shell script.
std::string MouseScript(const Terminal& t, size_t first, size_t count) {
    std::string script = "#!/bin/sh\n";
    for (size_t m = first; m < first + count; ++m) {
        script +=
            ProbeLine({"keys", t / ("mouse-" + std::to_string(m) + ".log"), kMouseModes[m].modes});
    }
    return script;
}

// The mouse in both terminals, in count of the modes from first; every
// action whose reports differ is listed.
void CompareMouse(size_t first, size_t count) {
    ASSERT_TRUE(Have({"Xvfb", "xdpyinfo", "xdotool", "xterm"}));
    Sides sides;
    ASSERT_TRUE(sides.Ready()) << "Xvfb did not start";
    Terminal& xt = sides.xterm;
    Terminal& nv = sides.nelvo;
    MakeExecutable(xt / "run.sh", MouseScript(xt, first, count));
    MakeExecutable(nv / "run.sh", MouseScript(nv, first, count));
    // The actions take about 3 seconds in each mode.
    const int wait = 12 + 3 * static_cast<int>(count);
    NelvoSession session(*nv.x, sides.dir,
                         kScriptStart + test::ExecuteSteps(nv / "run.sh") + WaitThenEnd(nv, wait));

    std::string xtermProblem;
    std::thread xtermSide([&] {
        Xterm xterm(*xt.x, xt.folder, {"/bin/sh", xt / "run.sh"});
        if (!xterm.Shown(xt, 20s)) {
            xtermProblem = "no xterm window: " + XtermSays(xt);
            return;
        }
        xtermProblem = DriveMouse(xt, first, count);
        if (xtermProblem.empty() && !xterm.Ended(10s)) xtermProblem = "xterm did not end";
        if (!xtermProblem.empty()) xtermProblem = "xterm: " + xtermProblem;
    });

    std::string nelvoProblem = "the probe did not start in the console";
    const std::string firstReady = nv / ("mouse-" + std::to_string(first) + ".log.ready");
    if (WaitForFile(firstReady, 60s) && NelvoSession::Shown(nv, 10s)) {
        nelvoProblem = DriveMouse(nv, first, count);
        nv.Tool({"key", "Return"});  // the PAUSE after the program
    }
    const double left = WaitLeft(nv, wait);
    const test::RunResult& result = session.Wait();
    xtermSide.join();

    ASSERT_EQ(xtermProblem, "");
    ASSERT_EQ(nelvoProblem, "") << session.Says();
    EXPECT_GT(left, kShellBack) << "the script's wait is too short for the mouse";
    EXPECT_EQ(result.exitCode, 1) << "the session ends by Exit, Yes\n" << result.err;

    std::string mismatches;
    int same = 0, total = 0;
    for (size_t m = first; m < first + count; ++m) {
        const std::string log = "mouse-" + std::to_string(m) + ".log";
        const std::string mode = kMouseModes[m].name;
        std::vector<std::string> labels;
        for (const MouseAction& a : kMouseActions) labels.push_back(mode + ", " + a.name);
        bool xtermWhole = false;
        mismatches += Mismatches(
            test::ReadFile(xt / log), test::ReadFile(nv / log), labels,
            [](const std::string& bytes) { return Reports(bytes) + " " + Escaped(bytes); }, false,
            same, xtermWhole);
        ASSERT_TRUE(xtermWhole) << mode << ": xterm's log: " << Escaped(test::ReadFile(xt / log));
        total += static_cast<int>(labels.size());
    }
    EXPECT_TRUE(mismatches.empty()) << same << " of " << total << " actions report the same:\n"
                                    << mismatches;
}

TEST(ConsoleAgainstXterm, MouseInX10AndNormalModes) {
    CompareMouse(0, 4);
}

TEST(ConsoleAgainstXterm, MouseInButtonEventAndAnyEventModes) {
    CompareMouse(4, 4);
}

// ---------------------------------------------------------------------------
// Screens.

std::u32string Decode(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += cp;
        i += length;
    }
    return out;
}

// The characters of code page 437 beyond ASCII, the ones that the
// console's screen can show.
bool InCodePage437(char32_t c) {
    static const std::u32string kUpper =
        U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"
        U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
        U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
        U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
    return c < 0x80 || kUpper.find(c) != std::u32string::npos;
}

// Two screens as text, row by row, trailing blanks left out. A character
// of code page 437 must be the same in both. For one outside it the console
// can only show another (its text is code page 437, written as UTF-8):
// there it must show something, and not "?". Each row that differs is
// listed, under the name given.
std::string CompareScreens(const std::string& name, const std::vector<std::string>& xterm,
                           const std::vector<std::string>& nelvo) {
    std::string differences;
    const size_t rows = std::max(xterm.size(), nelvo.size());
    for (size_t r = 0; r < rows; ++r) {
        std::string x = r < xterm.size() ? xterm[r] : "";
        std::string n = r < nelvo.size() ? nelvo[r] : "";
        while (!x.empty() && x.back() == ' ') x.pop_back();
        while (!n.empty() && n.back() == ' ') n.pop_back();
        const std::u32string xc = Decode(x), nc = Decode(n);
        bool same = xc.size() == nc.size();
        for (size_t i = 0; same && i < xc.size(); ++i) {
            same = InCodePage437(xc[i]) ? xc[i] == nc[i] : nc[i] != U'?' && nc[i] != U' ';
        }
        if (!same) {
            differences += name + ", row " + std::to_string(r + 1) + ": xterm shows \"" + x +
                           "\", nelvo shows \"" + n + "\"\n";
        }
    }
    return differences;
}

struct ScreenCase {
    const char* name;
    std::string bytes;
};

// What each case starts with: the normal screen, no attributes, ASCII,
// cleared, the cursor at the top left.
const char kScreenReset[] = "\033[?1049l\033[m\033(B\033[H\033[2J";

std::vector<ScreenCase> ScreenCases() {
    const std::string digits = "1234567890";
    std::string eighty;
    for (int i = 0; i < 8; ++i) eighty += digits;
    return {
        {"text wrapping at column 80",
         eighty + digits + "\r\n" + eighty + "\r\nafter a full row\r\ntab\tstops\tevery\teight"},
        {"DEC special graphics",
         "\033(0lqqqk\r\nx   x\r\nmqqqj\r\n`afgjklmnopqrstuvwxyz{|}~\033(B\r\nback in ASCII"},
        {"characters outside code page 437",
         "curly quotes: \u201Cdouble\u201D \u2018single\u2019\r\n"
         "latin: \u00E9 \u00DF \u00FC \u20AC\r\n"
         "heavy box: \u250F\u2501\u2513 \u2503 \u2517\u2501\u251B\r\n"
         "dash \u2014 and ellipsis \u2026"},
        {"erase, insert and delete",
         "abcdefgh\033[3D\033[K\r\n0123456789\r\033[3@\r\nABCDEFGH\r\033[2P\r\n"
         "one\r\ntwo\r\nthree\033[A\033[L\r\n\033[5;1Hend"},
        {"the alternate screen and back",
         "first text\r\n\033[?1049hon the alternate screen\r\n\033[?1049lback"},
        {"the alternate screen while it is shown",
         "first text\r\n\033[?1049hon the alternate screen"},
    };
}

// Waits for xterm's print of the screen to be complete: 25 lines.
bool Printed(const Terminal& t, std::vector<std::string>& rows) {
    const std::string file = t / "screen.txt";
    const bool done = WaitFor(
        [&] {
            const std::string text = test::ReadFile(file);
            return std::count(text.begin(), text.end(), '\n') >= 25;
        },
        5s);
    rows = Lines(test::ReadFile(file));
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return done;
}

TEST(ConsoleAgainstXterm, Screens) {
    ASSERT_TRUE(Have({"Xvfb", "xdpyinfo", "xdotool", "xterm"}));
    Sides sides;
    ASSERT_TRUE(sides.Ready()) << "Xvfb did not start";
    const test::TempDir& dir = sides.dir;
    Terminal& xt = sides.xterm;
    Terminal& nv = sides.nelvo;
    const std::vector<ScreenCase> cases = ScreenCases();
    // xterm prints its screen when the probe has written the case (ESC [
    // i); the console's is taken by the script, two seconds after the
    // probe has started.
    std::string xtermScript = "#!/bin/sh\n", nelvoScript = "#!/bin/sh\n", script = kScriptStart;
    script += test::ExecuteSteps(nv / "run.sh");
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string bytes = dir / ("case-" + std::to_string(i) + ".bin");
        const std::string ready = "case-" + std::to_string(i) + ".ready";
        test::WriteFile(bytes, kScreenReset + cases[i].bytes);
        xtermScript += ProbeLine({"print", bytes, xt / ready, "\\033[i"});
        nelvoScript += ProbeLine({"print", bytes, nv / ready});
        script += "wait 2\ntext " + nv / ("case-" + std::to_string(i) + ".txt") + "\nkey Enter\n";
    }
    script += "wait 1.5\nkey Enter\nwait 2.5\n";  // the PAUSE; the desktop again
    script += kScriptEnd;
    MakeExecutable(xt / "run.sh", xtermScript);
    MakeExecutable(nv / "run.sh", nelvoScript);
    NelvoSession session(*nv.x, dir, script);

    std::vector<std::vector<std::string>> xtermScreens(cases.size());
    std::string xtermProblem;
    {
        Xterm xterm(*xt.x, xt.folder, {"/bin/sh", xt / "run.sh"});
        if (!xterm.Shown(xt, 20s)) xtermProblem = "no xterm window: " + XtermSays(xt);
        for (size_t i = 0; xtermProblem.empty() && i < cases.size(); ++i) {
            if (!WaitForFile(xt / ("case-" + std::to_string(i) + ".ready"), 20s) ||
                !Printed(xt, xtermScreens[i])) {
                xtermProblem = std::string("xterm printed no screen for ") + cases[i].name;
            }
            xt.Tool({"key", "Return"});
        }
        if (xtermProblem.empty() && !xterm.Ended(10s)) xtermProblem = "xterm did not end";
    }
    const test::RunResult& result = session.Wait();
    ASSERT_EQ(xtermProblem, "");
    EXPECT_EQ(result.exitCode, 1) << "the session ends by Exit, Yes\n" << result.err;

    std::string differences;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string text = nv / ("case-" + std::to_string(i) + ".txt");
        const std::string ready = nv / ("case-" + std::to_string(i) + ".ready");
        ASSERT_TRUE(test::Exists(ready) && test::Exists(text)) << cases[i].name << "\n"
                                                               << result.err;
        ASSERT_LE(std::filesystem::last_write_time(ready), std::filesystem::last_write_time(text))
            << cases[i].name << ": the console's screen was taken before the probe had written";
        differences += CompareScreens(cases[i].name, xtermScreens[i], Lines(test::ReadFile(text)));
    }
    EXPECT_TRUE(differences.empty()) << differences;
}

// ---------------------------------------------------------------------------
// vttest.

// One step through vttest's menus: what is typed ("\r" is Return), and the
// name of the screen it shows, to compare, or "" to pass over.
struct VttestStep {
    std::string keys;
    std::string screen;
    // Where the console answers otherwise than xterm, on purpose (README):
    // what its screen shows instead; it is not compared with xterm's.
    std::string ours = "";
};

// Each run of vttest starts at its main menu and ends with "0" there.
// Screens in 132 columns, with double-size characters, or drawn while soft
// scrolling (which xterm animates) are passed over. Every test gets one
// Return more than xterm needs to come back to its menu, where an extra
// Return only draws the menu again: so a terminal that answers differently,
// or not at all, changes that test's screens and not the rest.
const std::vector<VttestStep> kCursorAndScreen = {
    // 1: cursor movements.
    {"1\r", "1: the border of *'s and +'s"},
    {"\r", ""},  // the same in 132 columns
    {"\r", "1: autowrap, mixing control and print characters"},
    {"\r", ""},  // the same in 132 columns
    {"\r", "1: cursor-control characters inside escape sequences"},
    {"\r", "1: leading zeros in escape sequences"},
    {"\r", ""},
    {"\r", ""},
    // 2: screen features.
    {"2\r", "2: wrap around"},
    {"\r", "2: tab setting and resetting"},
    {"\r", ""},  // 132 columns, light background
    {"\r", "2: 80 columns, light background"},
    {"\r", ""},  // 132 columns, dark background
    {"\r", "2: 80 columns, dark background"},
    {"\r", ""},  // soft scroll down a region
    {"\r", ""},  // soft scroll down the screen
    {"\r", "2: jump scroll down a region"},
    {"\r", "2: jump scroll down the screen"},
    {"\r", "2: origin mode, first screen"},
    {"\r", "2: origin mode, second screen"},
    {"\r", "2: graphic rendition, dark background"},
    {"\r", "2: graphic rendition, light background"},
    {"\r", "2: save and restore cursor"},
    {"\r", ""},
    {"\r", ""},
    {"0\r", ""},
};

const std::vector<VttestStep> kReports = {
    // 6: terminal reports.
    {"6\r", ""},
    {"1\r", ""},
    {"\r", "6.1: answerback message"},
    {"\r", ""},
    {"\r", ""},
    {"2\r", ""},
    {"\r", ""},
    {"\r", "6.2: linefeed and newline mode"},
    {"\r", ""},
    {"\r", ""},
    {"3\r", "6.3: device status report"},
    {"\r", ""},
    {"\r", ""},
    // The device attributes are libvterm's: a VT100 with AVO, where xterm
    // claims a VT420's features.
    {"4\r", "6.4: primary device attributes", "Report is: <27> [ ? 1 ; 2 c"},
    {"\r", ""},
    {"\r", ""},
    {"5\r", "6.5: secondary device attributes", "<27> [ > 0 ; 1 0 0 ; 0 c"},
    {"\r", ""},
    {"\r", ""},
    {"6\r", "6.6: tertiary device attributes"},
    {"\r", ""},
    {"\r", ""},
    {"7\r", ""},
    {"\r", ""},
    {"\r", "6.7: request terminal parameters"},
    {"\r", ""},
    {"\r", ""},
    {"0\r", ""},
    {"0\r", ""},
};

const std::vector<VttestStep> kInsertDeleteAndColours = {
    // 8: insert and delete.
    {"8\r", "8: accordion, insert and delete line"},
    {"\r", "8: top line A's, bottom line X's"},
    {"\r", "8: insert mode"},
    {"\r", "8: delete character"},
    {"\r", "8: right column staggered, first screen"},
    {"\r", "8: right column staggered, second screen"},
    {"\r", "8: insert character"},
    {"\r", ""},  // the same seven in 132 columns
    {"\r", ""},
    {"\r", ""},
    {"\r", ""},
    {"\r", ""},
    {"\r", ""},
    {"\r", ""},
    {"\r", ""},
    // 11.6: colours, the text alone.
    {"11\r", ""},
    {"6\r", ""},
    {"2\r", "11.6.2: colour test pattern"},
    {"\r", ""},
    {"\r", ""},
    {"3\r", "11.6.3: SGR 0 colour reset"},
    {"\r", ""},
    {"\r", ""},
    {"4\r", "11.6.4: BCE clear line and display, blue"},
    {"\r", "11.6.4: BCE clear line and display, black"},
    {"\r", ""},
    {"\r", ""},
    {"5\r", "11.6.5: BCE erase characters and indexing, blue"},
    {"\r", "11.6.5: BCE erase characters and indexing, black"},
    {"\r", ""},
    {"\r", ""},
    {"0\r", ""},
    {"0\r", ""},
    {"0\r", ""},
};

// Whether vttest waits for the user on this screen: it says what to type.
bool Prompting(const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
        if (row.find("RETURN") != std::string::npos) return true;
        if (row.find("choice number") != std::string::npos) return true;
    }
    return false;
}

// xterm's screen once vttest is done with it: printed (Pause) until two
// prints in a row are the same and show a prompt, or are the same after
// three seconds (vttest waits that long for some answers).
bool SettledScreen(const Terminal& t, std::vector<std::string>& rows) {
    const auto end = Clock::now() + 3s;
    std::vector<std::string> before;
    for (int i = 0; i < 40; ++i) {
        t.Tool({"key", "Pause"});
        if (!Printed(t, rows)) return false;
        if (i > 0 && rows == before && (Prompting(rows) || Clock::now() > end)) return true;
        before = rows;
        std::this_thread::sleep_for(150ms);
    }
    return false;
}

void TypeIn(const Terminal& t, const std::string& keys) {
    for (char c : keys) t.Tool({"key", c == '\r' ? std::string("Return") : std::string(1, c)});
}

// vttest through the steps in both terminals; every row of a named screen
// that differs is listed. xterm's screens are printed when vttest is done
// with them; the console's are taken by the script, a second after the
// keys (vttest throws away what is typed ahead of its prompts, so the
// script waits after every key).
void CompareVttest(const std::vector<VttestStep>& steps) {
    ASSERT_TRUE(Have({"Xvfb", "xdpyinfo", "xdotool", "xterm", "vttest"}));
    Sides sides;
    ASSERT_TRUE(sides.Ready()) << "Xvfb did not start";
    Terminal& xt = sides.xterm;
    Terminal& nv = sides.nelvo;
    std::string script = kScriptStart + test::ExecuteSteps("vttest") + "wait 3\n";
    for (size_t i = 0; i < steps.size(); ++i) {
        for (char c : steps[i].keys) {
            script += c == '\r' ? "key Enter\n" : "type " + std::string(1, c) + "\n";
        }
        if (steps[i].screen.empty()) {
            script += "wait 0.4\n";
        } else {
            script += "wait 1\ntext " + nv / ("screen-" + std::to_string(i) + ".txt") + "\n";
        }
    }
    script += "wait 1.5\nkey Enter\nwait 2.5\n";  // the PAUSE; the desktop again
    script += kScriptEnd;
    NelvoSession session(*nv.x, sides.dir, script);

    std::map<size_t, std::vector<std::string>> xtermScreens;
    std::string xtermProblem;
    {
        Xterm xterm(*xt.x, xt.folder, {"vttest"});
        std::vector<std::string> rows;
        // vttest's menu first: keys typed while it starts are lost.
        if (!xterm.Shown(xt, 20s) ||
            !WaitFor([&] { return SettledScreen(xt, rows) && Prompting(rows); }, 10s)) {
            xtermProblem = "no vttest in xterm: " + XtermSays(xt);
        }
        for (size_t i = 0; xtermProblem.empty() && i < steps.size(); ++i) {
            TypeIn(xt, steps[i].keys);
            if (i + 1 == steps.size()) break;  // vttest has ended
            std::this_thread::sleep_for(200ms);
            if (!SettledScreen(xt, rows)) xtermProblem = "xterm did not print its screen";
            if (!steps[i].screen.empty()) xtermScreens[i] = rows;
        }
        if (xtermProblem.empty() && !xterm.Ended(10s)) xtermProblem = "vttest did not end in xterm";
    }
    const test::RunResult& result = session.Wait();
    ASSERT_EQ(xtermProblem, "");
    EXPECT_EQ(result.exitCode, 1) << "the session ends by Exit, Yes\n" << result.err;

    std::string differences;
    for (const auto& [i, rows] : xtermScreens) {
        const std::string text = nv / ("screen-" + std::to_string(i) + ".txt");
        ASSERT_TRUE(test::Exists(text)) << steps[i].screen << "\n" << result.err;
        if (!steps[i].ours.empty()) {
            if (test::ReadFile(text).find(steps[i].ours) == std::string::npos) {
                differences +=
                    steps[i].screen + ": nelvo does not show \"" + steps[i].ours + "\"\n";
            }
            continue;
        }
        differences += CompareScreens(steps[i].screen, rows, Lines(test::ReadFile(text)));
    }
    EXPECT_TRUE(differences.empty()) << differences;
}

// vttest's menus 1 and 2: cursor movements, screen features.
TEST(ConsoleAgainstXterm, VttestCursorMovementsAndScreenFeatures) {
    CompareVttest(kCursorAndScreen);
}

// vttest's menu 6: what the terminal answers.
TEST(ConsoleAgainstXterm, VttestTerminalReports) {
    CompareVttest(kReports);
}

// vttest's menu 8 and the colour tests of menu 11 (their text).
TEST(ConsoleAgainstXterm, VttestInsertDeleteAndColours) {
    CompareVttest(kInsertDeleteAndColours);
}

}  // namespace
