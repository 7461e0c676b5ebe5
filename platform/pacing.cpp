// The hub every poll of the program passes through. The shell's loops poll
// without pause; here the host gets its input read, the script its turn, the
// window its frames, and an idle program goes to sleep instead of spinning.
#include <cstdio>

#include "backend.h"
#include "machine.h"
#include "platform.h"

namespace pc::detail {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kPumpInterval = 0.001;
constexpr double kIdleWait = 0.05;
constexpr int kIdlePollsBeforeSleep = 200;
constexpr double kScriptEndAfter = 2.0;  // seconds of nothing new after the last step
constexpr double kVirtualPollTime = 0.001;

Backend* g_backend = nullptr;
bool g_windowAllowed = false;

uint64_t g_polls = 0;
bool g_hostInput = false;
double g_lastPump = -1;
double g_lastPresent = -1;
uint64_t g_presented = ~0ULL;
uint64_t g_seenVersion = ~0ULL;
int g_idlePolls = 0;
double g_idleSince = 0;

}  // namespace

void AllowWindow() {
    g_windowAllowed = true;
}

Backend& CurrentBackend() {
    if (g_backend) return *g_backend;
    std::string video = Environ("NELVO_VIDEO");
    if (g_windowAllowed && video != "headless") {
        bool display = !Environ("DISPLAY").empty() || !Environ("WAYLAND_DISPLAY").empty() ||
                       !Environ("SDL_VIDEODRIVER").empty();
        if (video == "sdl" || display) {
            g_backend = OpenSdlBackend();
            if (!g_backend && video == "sdl") {
                std::fprintf(stderr, "nelvo110: no window could be opened; running headless\n");
            }
        }
    }
    if (!g_backend) g_backend = OpenHeadlessBackend();
    return *g_backend;
}

void NoteHostInput() {
    g_hostInput = true;
}

uint64_t PollCount() {
    return g_polls;
}

uint64_t PictureVersion() {
    const VgaState& v = Vga();
    PointerState p = Pointer();
    uint64_t pointer = p.visible ? (static_cast<uint64_t>(p.x) << 12 | p.y | 1ULL << 30) : 0;
    return v.changes * 0x9E3779B97F4A7C15ULL ^ Text().changes * 0xC2B2AE3D27D4EB4FULL ^ pointer ^
           (v.graphics ? 1ULL << 62 : 0);
}

void PresentIfChanged(bool now) {
    Backend& b = CurrentBackend();
    uint64_t version = PictureVersion();
    if (version == g_presented) return;
    double t = b.Elapsed();
    if (!now && g_lastPresent >= 0 && t - g_lastPresent < kFrame) return;
    b.Present();
    g_presented = version;
    g_lastPresent = t;
}

void OnPoll(Poll kind) {
    Backend& b = CurrentBackend();
    ++g_polls;
    if (b.IsVirtualTime()) b.Advance(kVirtualPollTime);
    double now = b.Elapsed();
    if (now - g_lastPump >= kPumpInterval) {
        b.Pump();
        g_lastPump = now;
    }
    bool input = kind == Poll::Key || kind == Poll::Mouse;
    if (input) ScriptPoll(kind);
    PresentIfChanged(false);
    if (!input) return;

    uint64_t version = PictureVersion();
    bool changed = g_hostInput || version != g_seenVersion || ScriptProgressed();
    g_hostInput = false;
    g_seenVersion = version;
    if (changed) {
        g_idlePolls = 0;
        g_idleSince = now;
        return;
    }
    ++g_idlePolls;
    if (ScriptActive() && ScriptFinished() && g_idlePolls > 100 &&
        now - g_idleSince >= kScriptEndAfter) {
        std::fprintf(stderr, "script ended\n");
        End(3);
    }
    if (!b.IsVirtualTime() && g_idlePolls > kIdlePollsBeforeSleep) {
        PresentIfChanged(true);
        b.Idle(kIdleWait);
        b.Pump();
        g_lastPump = b.Elapsed();
    }
}

}  // namespace pc::detail
