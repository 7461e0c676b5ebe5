// NELVO_SCRIPT: input from a file, one step a line, fed to the program at the
// pace it takes it. A key counts as taken once the program has read it and
// then found the buffer empty; a pointer or button change once the program has
// polled the mouse (or, without a driver, the keyboard) several times since.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "hub.h"
#include "machine.h"
#include "pc_keys.h"
#include "platform.h"

namespace pc::detail {

namespace {

constexpr int kPollsPerPointerStep = 64;
// The longest script read: far more than any run needs, and a file that
// never ends (a device) is refused rather than read into memory.
constexpr size_t kLongestScript = 1 << 20;
// The longest place file read: a place takes a line or four.
constexpr size_t kLongestPlaceFile = 4096;
// The longest wait a step can ask for, which a place cannot stretch.
constexpr double kLongestWait = 86400;
// A clock of a place before this (local seconds since 1970, the year
// 10000) can be the clock; anything later, or not above 0, cannot.
constexpr double kLatestClock = 253402300800.0;

using Kind = ScriptKind;
using Action = ScriptAction;
using Player = ScriptState;

Player& ThePlayer() {
    return TheMachine().script;
}

// Strips blanks, tabs and carriage returns from both ends and keeps those inside; a string of
// nothing else becomes empty.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// "a", "Enter", "F12", "KP7", and any of them after "shift+", "ctrl+" or
// "alt+" ("ctrl+alt+Del"); "ShiftTab" is Shift+Tab.
bool NamedKey(const std::string& name, KeyStroke& press) {
    std::string rest = LowerAscii(name);
    bool shift = false, ctrl = false, alt = false;
    for (;;) {
        if (rest.size() > 6 && rest.compare(0, 6, "shift+") == 0) {
            shift = true;
            rest = rest.substr(6);
        } else if (rest.size() > 5 && rest.compare(0, 5, "ctrl+") == 0) {
            ctrl = true;
            rest = rest.substr(5);
        } else if (rest.size() > 4 && rest.compare(0, 4, "alt+") == 0) {
            alt = true;
            rest = rest.substr(4);
        } else {
            break;
        }
    }
    if (rest == "shifttab") {
        rest = "tab";
        shift = true;
    }
    if (const PcKey* key = FindPcKey(rest)) {
        press = StrokeOf(*key, shift, ctrl, alt);
        // The keypad's keys that type do so with Num Lock on.
        press.numLock = rest.compare(0, 2, "kp") == 0 && *key->text;
        if (ctrl && key->scan == 0x39) press.key.clear();  // the BIOS has no Ctrl+Space
        return true;
    }
    const size_t size = name.size() - rest.size();
    if (rest.size() != 1 || static_cast<unsigned char>(name[size]) >= 0x80) return false;
    // A character key, as typed: the letter's case as written.
    const char c = name[size];
    press = KeyStroke{};
    press.shift = shift;
    press.ctrl = ctrl;
    press.alt = alt;
    press.text.assign(1, shift ? Shifted(c) : c);
    press.key = ctrl ? CtrlKey(c) : press.text;
    return true;
}

// The characters of text, each a key that types it (code page 437 has no
// room in the BIOS buffer for what is not ASCII: those keys type only).
void TypedKeys(const std::string& text, int lineNo, std::vector<Action>& out) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
        length = std::min(length, text.size() - i);
        Action a{Kind::Key, KeyStroke{}, 0, 0, 0, 0, "", lineNo};
        a.key.text = text.substr(i, length);
        if (length == 1) a.key.key = a.key.text;
        out.push_back(a);
        i += length;
    }
}

// Left is bit 1 and right is bit 2, so both is 3. An empty word means left, which lets click and
// press go without a button name.
bool ParseButtons(const std::string& word, int& buttons) {
    if (word.empty() || word == "left")
        buttons = 1;
    else if (word == "right")
        buttons = 2;
    else if (word == "both")
        buttons = 3;
    else
        return false;
    return true;
}

// Takes a whole decimal word from -100000 to 100000 and leaves value alone on failure.
bool ParseInt(const std::string& word, int& value) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // The empty word needs its own test, as strtol leaves end at its terminator just as after a
    // good number. Trailing text such as "12x" stops at the x, and an overflow comes back as a
    // limit of long, outside the range.
    if (word.empty() || *end || v < -100000 || v > 100000) return false;
    value = static_cast<int>(v);
    return true;
}

// Joins by plain concatenation, so scriptDir has to be empty or end in a slash, as ScriptLoad
// makes it.
std::string ResolveFile(const std::string& name, const std::string& scriptDir) {
    if (name.empty() || name[0] == '/') return name;
    return scriptDir + name;
}

// Parses one line into actions; returns an error text, or "" when fine.
std::string ParseLine(const std::string& raw, int lineNo, const std::string& scriptDir,
                      std::vector<Action>& out) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') return std::string();
    size_t space = trimmed.find(' ');
    std::string verb = trimmed.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : trimmed.substr(space + 1);
    if (verb == "type") {
        // Everything after the one blank that follows the verb, as typed.
        size_t at = line.find_first_not_of(" \t") + 4;
        std::string text = at < line.size() ? line.substr(at + 1) : std::string();
        TypedKeys(text, lineNo, out);
        return std::string();
    }
    // Other steps may carry a comment after their words.
    size_t hash = rest.find(" #");
    if (hash != std::string::npos) rest = rest.substr(0, hash);
    std::istringstream words(rest);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);

    Action a{Kind::Key, KeyStroke{}, 0, 0, 0, 0, "", lineNo};
    if (verb == "key") {
        std::string name = Trim(rest);
        if (!NamedKey(name, a.key)) return "unknown key '" + name + "'";
        out.push_back(a);
    } else if (verb == "move" || verb == "click") {
        int x, y;
        size_t wanted = verb == "move" ? 2 : 3;
        if (args.size() < 2 || args.size() > wanted || !ParseInt(args[0], x) ||
            !ParseInt(args[1], y)) {
            return verb + " needs X Y";
        }
        a.kind = Kind::Move;
        a.x = x;
        a.y = y;
        out.push_back(a);
        if (verb == "click") {
            Action press = a;
            press.kind = Kind::Buttons;
            if (!ParseButtons(args.size() == 3 ? args[2] : "", press.buttons)) {
                return "unknown button '" + args[2] + "'";
            }
            out.push_back(press);
            Action release = a;
            release.kind = Kind::Buttons;
            release.buttons = 0;
            out.push_back(release);
        }
    } else if (verb == "press") {
        a.kind = Kind::Buttons;
        if (args.size() > 1 || !ParseButtons(args.empty() ? "" : args[0], a.buttons)) {
            return "press takes left, right or both";
        }
        out.push_back(a);
    } else if (verb == "release") {
        if (!args.empty()) return "release takes nothing";
        a.kind = Kind::Buttons;
        out.push_back(a);
    } else if (verb == "wait") {
        char* end = nullptr;
        a.seconds = args.size() == 1 ? std::strtod(args[0].c_str(), &end) : -1;
        if (args.size() != 1 || *end || !(a.seconds >= 0) || a.seconds > kLongestWait) {
            return "wait needs SECONDS";
        }
        a.kind = Kind::Wait;
        out.push_back(a);
    } else if (verb == "shot" || verb == "text") {
        if (args.size() != 1) return verb + " needs FILE";
        a.kind = verb == "shot" ? Kind::Shot : Kind::Text;
        a.file = ResolveFile(args[0], scriptDir);
        out.push_back(a);
    } else if (verb == "close") {
        if (!args.empty()) return "close takes nothing";
        a.kind = Kind::Close;
        out.push_back(a);
    } else {
        return "unknown step '" + verb + "'";
    }
    return std::string();
}

// A script's text: from a regular file of at most kLongestScript bytes, or
// false with why not.
bool ReadScriptFile(const std::string& name, std::string& text, std::string& why) {
    if (ReadHostFile(name, kLongestScript, text, why)) return true;
    if (why == "too long") why = "longer than 1 MB";
    return false;
}

// A word that is a whole number, all of it (a number out of range is cut to
// the range of long long).
bool WholeNumber(const std::string& word, long long& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 10);
    return *end == '\0';
}

bool FiniteNumber(const std::string& word, double& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

// A place as ScriptPlace writes it. Each line is taken on its own; one that
// is not what it should be is left out. Without its action it is no place.
struct Place {
    long long next = -1;
    bool mouse = false;
    long long x = 0, y = 0, buttons = 0;
    bool clock = false;
    double clockAt = 0;
    bool waiting = false;
    double waitingUntil = 0;
};

bool ParsePlace(const std::string& text, Place& place) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word && w.size() < 5;) w.push_back(word);
        if (w.empty()) continue;
        long long a = 0, b = 0, c = 0;
        double d = 0;
        if (w[0] == "action" && w.size() == 2 && WholeNumber(w[1], a) && a >= 0) {
            place.next = a;
        } else if (w[0] == "mouse" && w.size() == 4 && WholeNumber(w[1], a) &&
                   WholeNumber(w[2], b) && WholeNumber(w[3], c)) {
            place.mouse = true;
            place.x = a;
            place.y = b;
            place.buttons = c;
        } else if (w[0] == "clock" && w.size() == 2 && FiniteNumber(w[1], d) && d > 0 &&
                   d < kLatestClock) {
            place.clock = true;
            place.clockAt = d;
        } else if (w[0] == "waiting" && w.size() == 2 && FiniteNumber(w[1], d)) {
            place.waiting = true;
            place.waitingUntil = d;
        }
    }
    return place.next >= 0;
}

// The place file's text, "" when there is none to read.
std::string ReadPlaceFile(const std::string& name) {
    std::string text, why;
    ReadHostFile(name, kLongestPlaceFile, text, why);
    return text;
}

void Apply(Player& p, const Action& a) {
    p.pending = true;
    p.keyRead = false;
    p.polls = 0;
    p.progressed = true;
    switch (a.kind) {
        case Kind::Key:
            HostInput({.kind = HostEvent::Kind::Key, .key = a.key});
            break;
        case Kind::Move:
            p.mouseX = a.x;
            p.mouseY = a.y;
            HostInput({.kind = HostEvent::Kind::MouseMove, .x = a.x, .y = a.y});
            break;
        case Kind::Buttons:
            p.mouseButtons = a.buttons;
            HostInput({.kind = HostEvent::Kind::MouseButtons, .buttons = a.buttons});
            break;
        case Kind::Wait:
            p.waitUntil = CurrentBackend().Elapsed() + a.seconds;
            break;
        case Kind::Shot:
            if (!WriteScreenPng(a.file, true)) {
                std::fprintf(stderr, "script line %d: cannot write %s\n", a.line, a.file.c_str());
            }
            p.pending = false;
            break;
        case Kind::Text:
            if (!WriteTextScreen(a.file)) {
                std::fprintf(stderr, "script line %d: cannot write %s\n", a.line, a.file.c_str());
            }
            p.pending = false;
            break;
        case Kind::Close:
            p.pending = false;
            HostInput({.kind = HostEvent::Kind::Close});
            break;
    }
}

bool Taken(Player& p, const Action& a) {
    switch (a.kind) {
        case Kind::Key:
            return false;  // settled by KeyConsumedByProgram
        case Kind::Move:
        case Kind::Buttons:
            return p.polls >= kPollsPerPointerStep;
        case Kind::Wait:
            return CurrentBackend().Elapsed() >= p.waitUntil;
        default:
            return true;
    }
}

}  // namespace

// Replaces the player's steps with those of text. Returns 0, or the number of the first bad line,
// counted from 1, with its message in error; the steps of the lines before it stay in the list.
int ParseScript(const std::string& text, const std::string& dir, std::string& error) {
    Player& p = ThePlayer();
    p.actions.clear();
    p.next = 0;
    p.pending = false;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        error = ParseLine(line, lineNo, dir, p.actions);
        if (!error.empty()) return lineNo;
    }
    return 0;
}

// Counts actions, not lines: "type abc" and a click are three each.
size_t ScriptSteps() {
    return ThePlayer().actions.size();
}

bool ScriptLoad() {
    Player& p = ThePlayer();
    std::string name = Environ("NELVO_SCRIPT");
    if (name.empty()) {
        // A run without a window and without a script has nobody at it: it
        // ends once the program waits for input with nothing left to give.
        p.active = Environ("NELVO_VIDEO") == "headless" ||
                   (Environ("DISPLAY").empty() && Environ("WAYLAND_DISPLAY").empty() &&
                    Environ("SDL_VIDEODRIVER").empty());
        return true;
    }
    std::string text, why;
    if (!ReadScriptFile(name, text, why)) {
        std::fprintf(stderr, "NELVO_SCRIPT: cannot read %s: %s\n", name.c_str(), why.c_str());
        std::exit(2);
    }
    size_t slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string error;
    int lineNo = ParseScript(text, dir, error);
    if (lineNo > 0) {
        std::fprintf(stderr, "script line %d: %s\n", lineNo, error.c_str());
        std::exit(2);
    }
    p.active = true;
    p.loaded = true;
    // A place file named is one the run can keep its place in, or the run
    // does not begin: a run that could not keep it would replay the script
    // from the top next time.
    p.posFile = Environ("NELVO_SCRIPT_POS");
    if (!p.posFile.empty()) {
        const int fd = open(p.posFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            std::fprintf(stderr, "NELVO_SCRIPT_POS: cannot write %s\n", p.posFile.c_str());
            std::exit(2);
        }
        close(fd);
    }
    return true;
}

void ScriptResume() {
    const Player& p = ThePlayer();
    if (!p.active || !p.loaded) return;
    // A guest of a host's display has its place from there; a program on
    // its own from NELVO_SCRIPT_POS, when that is set.
    std::string place;
    if (!GuestLinkPlace(place)) {
        if (p.posFile.empty()) return;
        place = ReadPlaceFile(p.posFile);
    }
    ScriptTakePlace(place);
}

void ScriptTakePlace(const std::string& text) {
    Player& p = ThePlayer();
    Place place;
    if (!p.active || !p.loaded || !ParsePlace(text, place)) return;
    p.pending = false;
    p.next = std::min(static_cast<size_t>(place.next), p.actions.size());
    if (place.mouse) {
        p.mouseX = static_cast<int>(std::clamp(place.x, 0LL, kScreenWidth - 1LL));
        p.mouseY = static_cast<int>(std::clamp(place.y, 0LL, kScreenHeight - 1LL));
        p.mouseButtons = static_cast<int>(std::clamp(place.buttons, 0LL, 3LL));
    }
    if (place.clock && CurrentBackend().IsVirtualTime()) ClockStartAt(place.clockAt);
    // A wait that the last program began goes on here, until the clock
    // reaches its end (and no longer than a wait can be).
    if (place.waiting && p.next > 0 && p.actions[p.next - 1].kind == Kind::Wait) {
        const double left =
            std::clamp(place.waitingUntil - ClockSecondsSinceEpoch(), 0.0, kLongestWait);
        p.pending = true;
        p.polls = 0;
        p.waitUntil = CurrentBackend().Elapsed() + left;
    }
    HostInput({.kind = HostEvent::Kind::MouseMove, .x = p.mouseX, .y = p.mouseY});
    HostInput({.kind = HostEvent::Kind::MouseButtons, .buttons = p.mouseButtons});
}

void ScriptPoll(Poll kind) {
    Player& p = ThePlayer();
    if (!p.active) return;
    if (p.pending) {
        const Action& current = p.actions[p.next - 1];
        // Mouse polls count for the step in progress whatever it is, keyboard polls only when it
        // is not a key. With a limit of 64, a move is taken at the 64th such poll, and the same
        // call applies the next step.
        bool counts = kind == Poll::Mouse || (kind == Poll::Key && current.kind != Kind::Key);
        if (counts) ++p.polls;
        if (!Taken(p, current)) return;
        p.pending = false;
    }
    while (!p.pending && p.next < p.actions.size()) Apply(p, p.actions[p.next++]);
}

// Called with the result of a keyboard read. A successful read only notes keyRead; the next read
// that finds nothing settles the step, and ScriptPoll brings the following one.
void KeyConsumedByProgram(bool gotKey) {
    Player& p = ThePlayer();
    if (!p.active || !p.pending || p.actions[p.next - 1].kind != Kind::Key) return;
    if (gotKey) {
        p.keyRead = true;
    } else if (p.keyRead || KeyBufferEmpty()) {
        // Read, or dropped by a full buffer: either way the program had it.
        p.pending = false;
    }
}

bool ScriptActive() {
    return ThePlayer().active;
}

// True once the last step is taken, not merely applied; an empty script is finished from the
// start.
bool ScriptFinished() {
    return !ThePlayer().pending && ThePlayer().next >= ThePlayer().actions.size();
}

double ScriptWaitLeft() {
    const Player& p = ThePlayer();
    if (!p.active || !p.pending || p.actions[p.next - 1].kind != Kind::Wait) return -1;
    return std::max(0.0, p.waitUntil - CurrentBackend().Elapsed());
}

// Reading clears the flag, so each step applied is reported to one caller only.
bool ScriptProgressed() {
    bool progressed = ThePlayer().progressed;
    ThePlayer().progressed = false;
    return progressed;
}

std::string ScriptPlace() {
    const Player& p = ThePlayer();
    if (!p.active || !p.loaded) return std::string();
    // An applied step counts as taken: what the program had not read yet is
    // lost with it, as keys typed ahead of a program that ends are. Only a
    // wait goes on in the next program, for the time it has left.
    double now = ClockSecondsSinceEpoch();
    char text[160];
    int size = std::snprintf(text, sizeof text, "action %zu\nmouse %d %d %d\nclock %.6f\n", p.next,
                             p.mouseX, p.mouseY, p.mouseButtons, now);
    if (p.pending && p.actions[p.next - 1].kind == Kind::Wait) {
        double left = p.waitUntil - CurrentBackend().Elapsed();
        if (left > 0) {
            size += std::snprintf(text + size, sizeof text - static_cast<size_t>(size),
                                  "waiting %.6f\n", now + left);
        }
    }
    return std::string(text, static_cast<size_t>(std::min<int>(size, sizeof text - 1)));
}

void ScriptSave() {
    const Player& p = ThePlayer();
    const std::string place = ScriptPlace();
    if (place.empty() || PutGuestLinkPlace(place) || p.posFile.empty()) return;
    // Written over in place and then cut to length: emptying a file first
    // makes some file systems flush it at once, on every hand-over.
    int fd = open(p.posFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return;
    const auto size = static_cast<ssize_t>(place.size());
    if (pwrite(fd, place.data(), place.size(), 0) == size) ftruncate(fd, size);
    close(fd);
}

}  // namespace pc::detail
