// Another program's window shown inside the display's own (platform.h,
// TakeWindowOf): what a back end with a window offers for it.
#pragma once

#include <string>

namespace pc::detail {

class WindowHost {
   public:
    virtual ~WindowHost() = default;
    // From now until LetGo, the first top-level window that process pid
    // makes is taken into ours before it is shown, centred, with the
    // keyboard focus. False, with why, when that cannot begin.
    virtual bool Take(int pid, std::string& why) = 0;
    // Ends it; a window still there goes back to the desktop, unmapped.
    virtual void LetGo() = 0;
    // The program's window is inside ours and mapped.
    virtual bool Taken() const = 0;
    // The largest whole scale, at least 1, at which a picture of width x
    // height fits the window as it is now.
    virtual int FitScale(int width, int height) const = 0;
};

}  // namespace pc::detail
