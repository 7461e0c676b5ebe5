// The display of a session: the window (or the headless screen) that nelvo
// opens once and lends to every program it runs. Kept apart from a
// program's own start, so that a program that never opens a session does
// not carry the window's code.
#include <string>

#include "backend.h"
#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace detail {

bool OpenSessionBackend(std::string& error) {
    std::string video = Environ("NELVO_VIDEO");
    if (video == "headless") {
        Opened(OpenHeadlessBackend());
        return true;
    }
    if (!video.empty() && video != "sdl") {
        error = "NELVO_VIDEO is \"" + video + "\"; it can be sdl or headless";
        return false;
    }
    if (!HasDisplay()) {
        error =
            "there is no display to open a window on (DISPLAY is not set). To run without a "
            "window, set NELVO_VIDEO=headless and give the input in NELVO_SCRIPT";
        return false;
    }
    std::string why;
    Backend* backend = OpenSdlBackend(why);
    if (!backend) {
        std::string display = Environ("DISPLAY");
        if (display.empty()) display = Environ("WAYLAND_DISPLAY");
        error = "cannot open a window on display " + (display.empty() ? "(none)" : display) + ": " +
                why;
        return false;
    }
    Opened(backend);
    return true;
}

}  // namespace detail

bool CanTakeWindows(std::string& why) {
    return detail::CurrentBackend().Windows(why) != nullptr;
}

bool TakeWindowOf(int pid, std::string& why) {
    detail::WindowHost* windows = detail::CurrentBackend().Windows(why);
    return windows && windows->Take(pid, why);
}

void LetWindowGo() {
    std::string why;
    if (detail::WindowHost* windows = detail::CurrentBackend().Windows(why)) windows->LetGo();
}

bool WindowTaken() {
    std::string why;
    detail::WindowHost* windows = detail::CurrentBackend().Windows(why);
    return windows && windows->Taken();
}

int WindowFitScale(int width, int height) {
    std::string why;
    detail::WindowHost* windows = detail::CurrentBackend().Windows(why);
    return windows ? windows->FitScale(width, height) : 1;
}

bool StartSession(std::string& error) {
    detail::ResetMachine();
    detail::InitFiles();
    detail::ClockInit();
    detail::ScriptLoad();
    if (!detail::OpenSessionBackend(error)) return false;
    detail::ScriptResume();
    detail::OpenWakePipe();
    return true;
}

}  // namespace pc
