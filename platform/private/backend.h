// The seam between the emulated PC and the host: a back end shows the
// picture and delivers the host's input. The SDL window, the headless one and
// a guest's connection are peers behind this interface; hub.h is what the
// machine's routines call on every poll.
#pragma once

#include <string>
#include <vector>

#include "window_host.h"

namespace pc::detail {

// A wait with no end but what it waits for.
constexpr double kNoLimit = -1;

class Backend {
   public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // Reads the host's pending input and hands it to the Host* routines.
    virtual void Pump() = 0;
    // Shows the current picture (planes or text screen, pointer on top).
    // False when it cannot be shown now (a guest whose host has not taken
    // the last frame yet): the hub tries again at a later poll.
    virtual bool Present() = 0;
    // Waits until host input arrives, one of fds is readable or the time
    // has passed; with kNoLimit, for as long as it takes (never asked of a
    // virtual clock).
    virtual void Idle(double seconds, const std::vector<int>& fds) = 0;
    // Seconds since the machine started. The headless clock is virtual.
    virtual double Elapsed() = 0;
    // Lets virtual time pass (a no-op where time is real).
    virtual void Advance(double seconds) = 0;
    // Sleeps until Elapsed() reaches the given value.
    virtual void SleepUntil(double elapsed) = 0;
    // The driver moved the pointer by itself: the host pointer follows.
    virtual void WarpPointer(int x, int y) = 0;
    virtual bool IsVirtualTime() const = 0;
    // The process ends: a picture not yet shown is handed over.
    virtual void Finish() {}
    // The host of other programs' windows inside this one; nullptr, with
    // why, where there is none (no window of its own, or not on X11).
    virtual WindowHost* Windows(std::string& why) {
        why = std::string("the ") + Name() + " display has no window to show it in";
        return nullptr;
    }
};

// Nullptr when no window can be opened (error says why).
Backend* OpenSdlBackend(std::string& error);
Backend* OpenHeadlessBackend();
// A guest's back end on the connection named by NELVO_DISPLAY; nullptr
// when the connection is not usable (error says why).
Backend* OpenGuestBackend(const std::string& name, std::string& error);
// A guest (NELVO_DISPLAY) waits here for the host's go before its program
// does anything; when the host lets it go before that, the process ends.
void AwaitGuestTurn();

}  // namespace pc::detail

namespace pc {

// A program's window (see platform.h): kSdlWindow opens an SDL window
// (sdl_backend.cpp); kNelvosWindow starts the program again under `nelvo
// show` (nelvo_window.cpp) and does not return unless that fails. Nullptr
// when there is no window (error says why).
struct WindowSource {
    detail::Backend* (*open)(std::string& error);
};

}  // namespace pc
