// The hub every poll of the program passes through. The shell's loops poll
// without pause; here the host gets its input read, the script its turn, the
// window its frames, and an idle program goes to sleep instead of spinning.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc::detail {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kPumpInterval = 0.001;
constexpr double kIdleWait = 0.05;
constexpr int kIdlePollsBeforeSleep = 200;
// A program that watches descriptors hears of what it waits for (a child's
// end, its output, the window's events) through them: it sleeps at once.
constexpr int kIdlePollsBeforeSleepWatching = 2;
// Input polls in a row with nothing changing after which a program counts as
// waiting for its user: more than a loop that empties the buffer makes.
constexpr int kIdlePollsTraced = 10;

}  // namespace

void Trace(const char* event) {
    const char* name = std::getenv("NELVO_TRACE");
    if (!name || !*name) return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%ld.%09ld %s\n", static_cast<long>(ts.tv_sec),
                                ts.tv_nsec, event);
    const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line, static_cast<size_t>(n));
    (void)ignored;
    close(fd);
}

namespace {

constexpr double kScriptEndAfter = 2.0;  // seconds of nothing new after the last step
constexpr double kVirtualPollTime = 0.001;
constexpr double kLongestRealStep = 0.1;

PacingState& Pacing() {
    return TheMachine().pacing;
}

// How far a virtual clock moves at a poll. A program that watches
// descriptors waits for things of the real world (a child, a terminal), so
// its clock follows real time; otherwise each poll takes a millisecond.
double VirtualPollStep() {
    double real = MonotonicSeconds();
    double step = std::clamp(real - Pacing().lastRealPoll, 0.0, kLongestRealStep);
    Pacing().lastRealPoll = real;
    return Pacing().watched.empty() ? kVirtualPollTime : step;
}

// How long a program idle at its input may sleep: until the next thing
// that is due, or for as long as it takes when nothing is. What can be due:
// the script's next step or the end of its wait, the end of a finished
// script, a click still queued, and whatever a program that reads the clock
// waits for. Everything else (the window's events, the descriptors it
// watches, a signal) ends the wait by itself.
double IdleWait(Backend& b, double now) {
    if (b.IsVirtualTime() || Pacing().clockRead || Pacing().buttonsQueued) return kIdleWait;
    double wait = kNoLimit;
    auto within = [&wait](double seconds) {
        seconds = std::max(0.0, seconds);
        if (wait == kNoLimit || seconds < wait) wait = seconds;
    };
    if (Pacing().wakeWithin >= 0) within(Pacing().wakeWithin);
    if (ScriptActive() && ScriptFinished()) {
        within(Pacing().idleSince + kScriptEndAfter - now);
    } else if (ScriptActive()) {
        const double left = ScriptWaitLeft();
        within(left < 0 ? kIdleWait : left);
    }
    return wait;
}

const char* ProgramName() {
    return program_invocation_short_name;
}

}  // namespace

double MonotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

bool HasDisplay() {
    return !Environ("DISPLAY").empty() || !Environ("WAYLAND_DISPLAY").empty() ||
           !Environ("SDL_VIDEODRIVER").empty();
}

// The picture a program starts with has not been drawn by it: it is shown
// only once the program has drawn something, and then once it has drawn for
// a frame's time or waits for input, so that its first frame is whole (the
// desktop put back with its menu bar, say).
void Opened(Backend* backend) {
    Pacing().backend.reset(backend);
    Pacing().presented = PictureVersion();
    Pacing().lastPresent = backend->Elapsed();
}

void AllowWindow(const WindowSource* source) {
    Pacing().windowAllowed = true;
    Pacing().windowSource = source;
}

Backend& CurrentBackend() {
    if (Pacing().backend) return *Pacing().backend;
    std::string video = Environ("NELVO_VIDEO");
    std::string link = Environ("NELVO_DISPLAY");
    if (Pacing().windowAllowed && !link.empty()) {
        std::string error;
        Backend* guest = OpenGuestBackend(link, error);
        if (guest) {
            Opened(guest);
            return *Pacing().backend;
        }
        std::fprintf(stderr, "%s: NELVO_DISPLAY=%s: %s; opening a display of its own\n",
                     ProgramName(), link.c_str(), error.c_str());
    }
    Backend* backend = nullptr;
    const WindowSource* source = Pacing().windowSource;
    if (Pacing().windowAllowed && source && video != "headless" &&
        (video == "sdl" || HasDisplay())) {
        std::string error;
        backend = source->open(error);
        if (!backend) {
            std::fprintf(stderr, "%s: no window could be opened (%s); running headless\n",
                         ProgramName(), error.c_str());
        }
    }
    Opened(backend ? backend : OpenHeadlessBackend());
    return *Pacing().backend;
}

void FinishBackend() {
    if (Pacing().backend) Pacing().backend->Finish();
}

const std::vector<int>& WatchedDescriptors() {
    return Pacing().watched;
}

void NoteHostInput() {
    Pacing().hostInput = true;
}

uint64_t PollCount() {
    return Pacing().polls;
}

uint64_t PictureVersion() {
    const VgaState& v = Vga();
    const TextState& t = Text();
    PointerState p = Pointer();
    uint64_t pointer = p.visible ? (static_cast<uint64_t>(p.x) << 12 | p.y | 1ULL << 30) : 0;
    return v.changes * 0x9E3779B97F4A7C15ULL ^ t.changes * 0xC2B2AE3D27D4EB4FULL ^ pointer ^
           (v.graphics ? 1ULL << 62 : 0);
}

bool PictureShown() {
    return PictureVersion() == Pacing().presented;
}

void PresentIfChanged(bool now) {
    Backend& b = CurrentBackend();
    uint64_t version = PictureVersion();
    if (version == Pacing().presented) return;
    double t = b.Elapsed();
    if (!now && Pacing().lastPresent >= 0 && t - Pacing().lastPresent < kFrame) return;
    if (!b.Present()) return;
    Pacing().presented = version;
    Pacing().lastPresent = t;
    if (!Pacing().tracedPicture && Vga().graphics) {
        Pacing().tracedPicture = true;
        Trace("program-picture");
    }
}

void OnPoll(Poll kind) {
    EndIfSignalled();
    Backend& b = CurrentBackend();
    ++Pacing().polls;
    if (b.IsVirtualTime()) b.Advance(VirtualPollStep());
    double now = b.Elapsed();
    if (now - Pacing().lastPump >= kPumpInterval) {
        b.Pump();
        Pacing().lastPump = now;
    }
    Pacing().buttonsQueued = ReleaseQueuedButtons();
    if (kind == Poll::Timer || kind == Poll::Retrace) Pacing().clockRead = true;
    bool input = kind == Poll::Key || kind == Poll::Mouse;
    if (input) ScriptPoll(kind);
    PresentIfChanged(false);
    if (!input) return;

    uint64_t version = PictureVersion();
    bool changed = Pacing().hostInput || version != Pacing().seenVersion || ScriptProgressed();
    Pacing().hostInput = false;
    Pacing().seenVersion = version;
    if (changed) {
        Pacing().idlePolls = 0;
        Pacing().idleSince = now;
        return;
    }
    ++Pacing().idlePolls;
    // Waiting for its user, the program has drawn what it will: shown now.
    if (Pacing().idlePolls == kIdlePollsTraced && Pacing().watched.empty()) PresentIfChanged(true);
    if (!Pacing().tracedIdle && Pacing().idlePolls == kIdlePollsTraced && Vga().graphics) {
        Pacing().tracedIdle = true;
        Trace("program-waits");
    }
    if (ScriptActive() && ScriptFinished() && Pacing().idlePolls > 100 &&
        now - Pacing().idleSince >= kScriptEndAfter) {
        std::fprintf(stderr, "script ended\n");
        End(3);
    }
    const bool watching = !Pacing().watched.empty();
    if ((!b.IsVirtualTime() || watching) &&
        Pacing().idlePolls > (watching ? kIdlePollsBeforeSleepWatching : kIdlePollsBeforeSleep)) {
        double wait = IdleWait(b, now);
        if (const double due = Pacing().lastPresent + kFrame - b.Elapsed();
            watching && !b.IsVirtualTime() && !PictureShown() && due > 0) {
            // A program that waits for a child or a terminal shows what
            // changed when its frame is due, as it would while busy: what the
            // child does in the meantime (ends at once, say) comes in the
            // same frame. One that waits for its user shows it now.
            wait = wait == kNoLimit ? due : std::min(wait, due);
        } else {
            PresentIfChanged(true);
        }
        Pacing().clockRead = false;
        Pacing().wakeWithin = -1;
        b.Idle(wait, Pacing().watched);
        b.Pump();
        Pacing().lastPump = b.Elapsed();
    }
}

}  // namespace pc::detail

namespace pc {

void ShowScreen() {
    detail::PresentIfChanged(false);
}

void WatchDescriptor(int fd) {
    auto& w = detail::TheMachine().pacing.watched;
    if (fd >= 0 && std::find(w.begin(), w.end(), fd) == w.end()) w.push_back(fd);
}

void WakeWithin(double seconds) {
    double& limit = detail::TheMachine().pacing.wakeWithin;
    seconds = std::max(0.0, seconds);
    if (limit < 0 || seconds < limit) limit = seconds;
}

void UnwatchDescriptor(int fd) {
    auto& w = detail::TheMachine().pacing.watched;
    w.erase(std::remove(w.begin(), w.end(), fd), w.end());
}

}  // namespace pc
