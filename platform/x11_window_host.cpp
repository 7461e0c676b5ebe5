// Another program's top-level X11 window taken into ours. The program (DOSBox,
// an SDL 1.2 program) makes its window as a child of the root, names its
// process in _NET_WM_PID and maps it a little later. We hear of every new
// top-level window (SubstructureNotify on the root), follow its properties
// until one names the process we wait for, and reparent it into ours while
// it is still unmapped: when the program maps it, it appears inside our
// window and nowhere else, and no window manager ever sees it. The program
// keeps the input it selected on its own window, so it takes keys (once it
// has the focus, which it gets whenever ours does) and the mouse. F11 and
// Alt+Enter are grabbed on our window, so full screen stays ours.
#include "x11_window_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace pc::detail {

namespace {

// Xlib is loaded when a window is to be taken, as SDL is (which loads it
// too, so it costs no more than a look-up).
#define NELVO_X11_FUNCTIONS(X) \
    X(XCloseDisplay)           \
    X(XEventsQueued)           \
    X(XFree)                   \
    X(XGetGeometry)            \
    X(XGetWindowAttributes)    \
    X(XGetWindowProperty)      \
    X(XGrabKey)                \
    X(XInternAtom)             \
    X(XKeysymToKeycode)        \
    X(XMapWindow)              \
    X(XMoveWindow)             \
    X(XNextEvent)              \
    X(XOpenDisplay)            \
    X(XPending)                \
    X(XQueryTree)              \
    X(XReparentWindow)         \
    X(XSelectInput)            \
    X(XSetErrorHandler)        \
    X(XSetInputFocus)          \
    X(XSync)                   \
    X(XUngrabKey)              \
    X(XUnmapWindow)

struct XlibApi {
#define NELVO_X11_POINTER(name) decltype(&::name) name = nullptr;
    NELVO_X11_FUNCTIONS(NELVO_X11_POINTER)
#undef NELVO_X11_POINTER
};

bool LoadXlib(XlibApi& x) {
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
#define NELVO_X11_LOAD(name)                                            \
    x.name = reinterpret_cast<decltype(x.name)>(dlsym(library, #name)); \
    if (!x.name) return false;
    NELVO_X11_FUNCTIONS(NELVO_X11_LOAD)
#undef NELVO_X11_LOAD
    return true;
}

// What Xlib's error handler may touch: the connection whose errors it
// counts instead of ending the process (a request about another program's
// window fails whenever that window has just gone), and the handler before
// it, which gets every other connection's errors.
struct XErrorTrap {
    Display* display = nullptr;
    XErrorHandler previous = nullptr;
    int errors = 0;
};
XErrorTrap g_trap;

int TrapError(Display* display, XErrorEvent* error) {
    if (display == g_trap.display) {
        ++g_trap.errors;
        return 0;
    }
    return g_trap.previous ? g_trap.previous(display, error) : 0;
}

// The modifiers a grabbed key may come with and still be ours: none, Caps
// Lock, Num Lock (the second modifier on today's keyboard maps), both.
constexpr unsigned kLockModifiers[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

struct X11WindowHost::State {
    XlibApi x;
    Display* display = nullptr;
    Window host = 0;
    Window root = 0;
    Atom netWmPid = 0;
    KeyCode f11 = 0;
    KeyCode enter = 0;

    int pid = 0;                  // whose window is wanted; 0: none
    std::vector<Window> watched;  // new top-level windows whose properties we follow
    Window taken = 0;             // inside ours
    bool mapped = false;
    int width = 0, height = 0;  // of the taken window
    int left = 0, top = 0;      // where it is in ours
    int hostWidth = 0, hostHeight = 0;

    // Every use of the connection is inside a trap: its errors are counted,
    // and the last request has been answered when the trap ends.
    struct Trap {
        explicit Trap(State& s) : s_(s) {
            g_trap.display = s.display;
            g_trap.previous = s.x.XSetErrorHandler(TrapError);
        }
        ~Trap() {
            s_.x.XSync(s_.display, False);
            s_.x.XSetErrorHandler(g_trap.previous);
            g_trap.display = nullptr;
        }
        Trap(const Trap&) = delete;
        Trap& operator=(const Trap&) = delete;

       private:
        State& s_;
    };

    // The process that made window w, as its _NET_WM_PID says; 0 when it
    // does not say.
    int PidOf(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        int pid = 0;
        if (x.XGetWindowProperty(display, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                                 &items, &after, &data) == Success &&
            data && type == XA_CARDINAL && format == 32 && items == 1) {
            pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data) x.XFree(data);
        return pid;
    }

    void ReadHostSize() {
        Window rootOfHost = 0;
        int hx = 0, hy = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (x.XGetGeometry(display, host, &rootOfHost, &hx, &hy, &w, &h, &border, &depth)) {
            hostWidth = static_cast<int>(w);
            hostHeight = static_cast<int>(h);
        }
    }

    // The taken window in the middle of ours; where ours is the smaller, its
    // top-left corner shows.
    void Place() {
        if (!taken) return;
        int wantX = std::max(0, (hostWidth - width) / 2);
        int wantY = std::max(0, (hostHeight - height) / 2);
        if (wantX == left && wantY == top) return;
        left = wantX;
        top = wantY;
        x.XMoveWindow(display, taken, left, top);
    }

    void Focus() {
        if (taken && mapped) x.XSetInputFocus(display, taken, RevertToParent, CurrentTime);
    }

    void TakeIn(Window w) {
        XWindowAttributes a{};
        if (!x.XGetWindowAttributes(display, w, &a)) return;
        for (Window other : watched) {
            if (other != w) x.XSelectInput(display, other, NoEventMask);
        }
        watched.clear();
        // Its size and its end from now on, no longer its properties.
        x.XSelectInput(display, w, StructureNotifyMask);
        taken = w;
        width = a.width;
        height = a.height;
        left = std::max(0, (hostWidth - width) / 2);
        top = std::max(0, (hostHeight - height) / 2);
        x.XReparentWindow(display, w, host, left, top);
        mapped = false;
        // One that was shown already (we came too late) is shown again: a
        // reparent unmaps it.
        if (a.map_state != IsUnmapped) x.XMapWindow(display, w);
    }

    // A top-level window that may be the one wanted.
    void Consider(Window w, bool follow) {
        if (taken || !pid) return;
        if (follow) {
            // Its properties from now on; what was set before is read below.
            x.XSelectInput(display, w, PropertyChangeMask);
            watched.push_back(w);
        }
        if (PidOf(w) == pid) TakeIn(w);
    }

    void Forget(Window w) {
        watched.erase(std::remove(watched.begin(), watched.end(), w), watched.end());
    }

    void Grab(bool on) {
        for (unsigned locks : kLockModifiers) {
            if (on) {
                if (f11) x.XGrabKey(display, f11, locks, host, False, GrabModeAsync, GrabModeAsync);
                if (enter) {
                    x.XGrabKey(display, enter, Mod1Mask | locks, host, False, GrabModeAsync,
                               GrabModeAsync);
                }
            } else {
                if (f11) x.XUngrabKey(display, f11, locks, host);
                if (enter) x.XUngrabKey(display, enter, Mod1Mask | locks, host);
            }
        }
    }

    // True for the full-screen key.
    bool Handle(const XEvent& e) {
        switch (e.type) {
            case CreateNotify:
                if (e.xcreatewindow.parent == root && !e.xcreatewindow.override_redirect) {
                    Consider(e.xcreatewindow.window, true);
                }
                break;
            case PropertyNotify:
                if (e.xproperty.atom == netWmPid) Consider(e.xproperty.window, false);
                break;
            case MapNotify:
                if (e.xmap.window == taken) {
                    mapped = true;
                    Focus();
                }
                break;
            case UnmapNotify:
                if (e.xunmap.window == taken) mapped = false;
                break;
            case ConfigureNotify:
                if (e.xconfigure.window == host) {
                    hostWidth = e.xconfigure.width;
                    hostHeight = e.xconfigure.height;
                    Place();
                } else if (e.xconfigure.window == taken && e.xconfigure.event == taken) {
                    // The program changed its size (a new video mode), or
                    // moved itself: back to the middle.
                    width = e.xconfigure.width;
                    height = e.xconfigure.height;
                    left = e.xconfigure.x;
                    top = e.xconfigure.y;
                    Place();
                }
                break;
            case ReparentNotify:
                if (e.xreparent.window == taken && e.xreparent.parent != host) {
                    taken = 0;  // someone else has it now
                    mapped = false;
                }
                break;
            case DestroyNotify:
                if (e.xdestroywindow.window == taken) {
                    taken = 0;
                    mapped = false;
                }
                Forget(e.xdestroywindow.window);
                break;
            case FocusIn:
                // Ours was given the focus (a click on it, the window manager
                // going full screen): the taken window has it instead. What
                // a key grab moves for its time is left alone.
                if (e.xfocus.window == host && e.xfocus.detail != NotifyPointer &&
                    (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed)) {
                    Focus();
                }
                break;
            case KeyPress:
                if (e.xkey.keycode == f11) return true;
                if (e.xkey.keycode == enter && (e.xkey.state & Mod1Mask)) return true;
                break;
            default:
                break;
        }
        return false;
    }
};

std::unique_ptr<X11WindowHost> X11WindowHost::Open(const std::string& display, unsigned long host,
                                                   std::string& why) {
    auto s = std::make_unique<State>();
    if (!LoadXlib(s->x)) {
        why = "Xlib (libX11.so.6) could not be loaded";
        return nullptr;
    }
    s->display = s->x.XOpenDisplay(display.c_str());
    if (!s->display) {
        why = "cannot connect to the X display " + display;
        return nullptr;
    }
    s->host = host;
    s->root = DefaultRootWindow(s->display);
    s->netWmPid = s->x.XInternAtom(s->display, "_NET_WM_PID", False);
    s->f11 = s->x.XKeysymToKeycode(s->display, XK_F11);
    s->enter = s->x.XKeysymToKeycode(s->display, XK_Return);
    XWindowAttributes a{};
    bool known;
    {
        State::Trap trap(*s);
        known = s->x.XGetWindowAttributes(s->display, host, &a) != 0;
    }
    if (!known || g_trap.errors) {
        g_trap.errors = 0;
        s->x.XCloseDisplay(s->display);
        why = "our window is not known to the X display " + display;
        return nullptr;
    }
    return std::unique_ptr<X11WindowHost>(new X11WindowHost(std::move(s)));
}

X11WindowHost::X11WindowHost(std::unique_ptr<State> state) : s_(std::move(state)) {}

X11WindowHost::~X11WindowHost() {
    LetGo();
    s_->x.XCloseDisplay(s_->display);
}

bool X11WindowHost::Take(int pid, std::string& why) {
    LetGo();
    if (pid <= 0) {
        why = "no process";
        return false;
    }
    State& s = *s_;
    State::Trap trap(s);
    s.pid = pid;
    s.x.XSelectInput(s.display, s.root, SubstructureNotifyMask);
    s.x.XSelectInput(s.display, s.host, StructureNotifyMask | FocusChangeMask);
    s.ReadHostSize();
    s.Grab(true);
    // A window made before we listened to the root is found among its
    // children.
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (s.x.XQueryTree(s.display, s.root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !s.taken; ++i) {
            if (s.PidOf(children[i]) == pid) s.TakeIn(children[i]);
        }
        if (children) s.x.XFree(children);
    }
    return true;
}

void X11WindowHost::LetGo() {
    State& s = *s_;
    if (!s.pid) return;
    State::Trap trap(s);
    if (s.taken) {
        // Still there (its program goes on without us): off our window,
        // unseen.
        s.x.XUnmapWindow(s.display, s.taken);
        s.x.XReparentWindow(s.display, s.taken, s.root, 0, 0);
        s.x.XSelectInput(s.display, s.taken, NoEventMask);
    }
    for (Window w : s.watched) s.x.XSelectInput(s.display, w, NoEventMask);
    s.watched.clear();
    s.Grab(false);
    s.x.XSelectInput(s.display, s.root, NoEventMask);
    s.x.XSelectInput(s.display, s.host, NoEventMask);
    // What came meanwhile was for this window, not for the next one.
    s.x.XSync(s.display, True);
    s.pid = 0;
    s.taken = 0;
    s.mapped = false;
    s.left = s.top = 0;
}

bool X11WindowHost::Taken() const {
    return s_->taken && s_->mapped;
}

int X11WindowHost::FitScale(int width, int height) const {
    State& s = *s_;
    {
        State::Trap trap(s);
        s.ReadHostSize();
    }
    if (width <= 0 || height <= 0) return 1;
    return std::max(1, std::min(s.hostWidth / width, s.hostHeight / height));
}

int X11WindowHost::Descriptor() const {
    return s_->pid ? ConnectionNumber(s_->display) : -1;
}

bool X11WindowHost::Queued() const {
    return s_->pid && s_->x.XEventsQueued(s_->display, QueuedAlready) > 0;
}

bool X11WindowHost::Pump() {
    State& s = *s_;
    // Nothing is asked for between two programs, and nothing comes.
    if (!s.pid || !s.x.XPending(s.display)) return false;
    State::Trap trap(s);
    bool fullScreen = false;
    while (s.x.XPending(s.display)) {
        XEvent e;
        s.x.XNextEvent(s.display, &e);
        fullScreen = s.Handle(e) || fullScreen;
    }
    return fullScreen;
}

}  // namespace pc::detail
