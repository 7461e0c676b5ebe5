// Another program's X11 window inside ours: the window host of the SDL back
// end on X11. It speaks to the X server on a connection of its own, so that
// what it asks for and hears about other clients' windows stays apart from
// SDL's.
#pragma once

#include <memory>
#include <string>

#include "window_host.h"

namespace pc::detail {

class X11WindowHost final : public WindowHost {
   public:
    // Nullptr, with why, when the display cannot be reached (or Xlib not
    // loaded). host is our window's X11 id on the display of that name.
    static std::unique_ptr<X11WindowHost> Open(const std::string& display, unsigned long host,
                                               std::string& why);
    ~X11WindowHost() override;
    X11WindowHost(const X11WindowHost&) = delete;
    X11WindowHost& operator=(const X11WindowHost&) = delete;

    bool Take(int pid, std::string& why) override;
    void LetGo() override;
    bool Taken() const override;
    int FitScale(int width, int height) const override;

    // While a window is wanted: the connection's descriptor, for an idle
    // wait to watch (else -1), and whether events were read from it already
    // that Pump has not handled yet.
    int Descriptor() const;
    bool Queued() const;
    // Handles what the server reported. True when the user pressed the
    // window's full-screen key (F11, or Alt+Enter), which stays ours while a
    // taken window has the keyboard.
    bool Pump();

    struct State;  // Xlib's side, kept out of this header

   private:
    explicit X11WindowHost(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

}  // namespace pc::detail
