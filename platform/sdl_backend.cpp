// A real window through SDL2: the screen scaled by a whole factor, the
// host's keyboard and mouse as the BIOS and the mouse driver, real time.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "hub.h"
#include "machine.h"
#include "pc_keys.h"
#include "platform.h"
#include "window_place.h"
#include "x11_window_host.h"

namespace pc::detail {

namespace {

// Seconds a moved window rests before its place is kept (a drag moves it
// many times).
constexpr double kPlaceSettles = 0.3;
// The longest idle wait where SDL gives no descriptor to wait on.
constexpr double kBlindWait = 0.05;

// SDL is loaded only when a window is wanted, so that a run without one (and
// every restart of the shell in a boot cycle) does not pay for loading it and
// the libraries it pulls in.
#define NELVO_SDL_FUNCTIONS(X)      \
    X(SDL_CreateRenderer)           \
    X(SDL_CreateTexture)            \
    X(SDL_CreateWindow)             \
    X(SDL_DestroyRenderer)          \
    X(SDL_DestroyWindow)            \
    X(SDL_GetCurrentVideoDriver)    \
    X(SDL_GetDisplayBounds)         \
    X(SDL_GetDisplayUsableBounds)   \
    X(SDL_GetError)                 \
    X(SDL_GetModState)              \
    X(SDL_GetNumVideoDisplays)      \
    X(SDL_GetWindowBordersSize)     \
    X(SDL_GetWindowFlags)           \
    X(SDL_GetWindowPosition)        \
    X(SDL_GetWindowSize)            \
    X(SDL_GetWindowWMInfo)          \
    X(SDL_GetWindowSurface)         \
    X(SDL_FillRect)                 \
    X(SDL_LockSurface)              \
    X(SDL_UnlockSurface)            \
    X(SDL_MapRGB)                   \
    X(SDL_UpdateWindowSurfaceRects) \
    X(SDL_HasEvents)                \
    X(SDL_Init)                     \
    X(SDL_PollEvent)                \
    X(SDL_PumpEvents)               \
    X(SDL_Quit)                     \
    X(SDL_RenderClear)              \
    X(SDL_RenderCopy)               \
    X(SDL_RenderLogicalToWindow)    \
    X(SDL_RenderPresent)            \
    X(SDL_RenderSetIntegerScale)    \
    X(SDL_RenderSetLogicalSize)     \
    X(SDL_SetHint)                  \
    X(SDL_SetRenderDrawColor)       \
    X(SDL_SetTextureBlendMode)      \
    X(SDL_SetWindowFullscreen)      \
    X(SDL_ShowCursor)               \
    X(SDL_StartTextInput)           \
    X(SDL_UpdateTexture)            \
    X(SDL_GetRendererOutputSize)    \
    X(SDL_WaitEventTimeout)         \
    X(SDL_WarpMouseInWindow)

// Holds one pointer for each function in the list, under SDL's own name and with the type its
// header declares. The address appears only inside decltype, so nothing has to be linked against
// SDL. The pointers are null until LoadSdl fills them, and a new call needs only a line in the
// list.
struct SdlApi {
#define NELVO_SDL_POINTER(name) decltype(&::name) name = nullptr;
    NELVO_SDL_FUNCTIONS(NELVO_SDL_POINTER)
#undef NELVO_SDL_POINTER
};

// Looks up every listed function and fails at the first one missing, so a successful load leaves
// no null pointer. The library is never closed, as the pointers must stay valid while the backend
// runs.
bool LoadSdl(SdlApi& sdl) {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
#define NELVO_SDL_LOAD(name)                                                \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(library, #name)); \
    if (!sdl.name) return false;
    NELVO_SDL_FUNCTIONS(NELVO_SDL_LOAD)
#undef NELVO_SDL_LOAD
    return true;
}

class SdlBackend final : public Backend {
   public:
    bool Open(std::string& error) {
        if (!LoadSdl(sdl_)) {
            error = "SDL 2 (libSDL2-2.0.so.0) could not be loaded";
            return false;
        }
        // The software renderer: a 640x480 picture needs no GPU, and it
        // keeps the window's process small (no Mesa, no LLVM). Settings in
        // the environment still win.
        sdl_.SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        sdl_.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A window someone can see, or none: never SDL's off-screen driver.
        sdl_.SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
        if (sdl_.SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(error);
        int scale = 1;
        SDL_Rect usable;
        if (sdl_.SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            while (640 * (scale + 1) <= usable.w && 480 * (scale + 1) <= usable.h - 40) ++scale;
        }
        // Where the window was at the end of the last session, when that is
        // still on a display; else centred, at the largest whole scale.
        const WindowPlace kept = KeptWindowPlace();
        const bool keptShown = kept.known && OnADisplay(kept);
        window_ = sdl_.SDL_CreateWindow(
            "Nelvo", keptShown ? kept.x : SDL_WINDOWPOS_CENTERED,
            keptShown ? kept.y : SDL_WINDOWPOS_CENTERED, keptShown ? kept.width : 640 * scale,
            keptShown ? kept.height : 480 * scale, SDL_WINDOW_RESIZABLE);
        if (!window_) return Fail(error);
        NoteWindowedPlace();
        placeChangedAt_ = 0;  // as it was
        if (keptShown && kept.fullScreen) ToggleFullScreen();
        // On X11 the picture goes straight into the window's own memory
        // (shared with the X server), and only the rows that changed go to
        // the server. Elsewhere, or when SDL_RENDER_DRIVER asks for another
        // renderer, through SDL's renderer.
        const char* driver = sdl_.SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0 && Environ("SDL_RENDER_DRIVER").empty() &&
            sdl_.SDL_GetWindowSurface(window_)) {
            direct_ = true;
        } else if (!OpenRenderer()) {
            return Fail(error);
        }
        sdl_.SDL_ShowCursor(SDL_DISABLE);
        sdl_.SDL_StartTextInput();
        // The X11 connection's descriptor tells when input is waiting.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (sdl_.SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
            eventFd_ = ConnectionNumber(info.info.x11.display);
        }
        start_ = MonotonicSeconds();
        pixels_.resize(kScreenWidth * kScreenHeight);
        frame_.resize(kScreenWidth * kScreenHeight);
        return true;
    }

    const char* Name() const override { return "sdl"; }

    bool OpenRenderer() {
        renderer_ = sdl_.SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) return false;
        texture_ = sdl_.SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, 640, 480);
        if (!texture_) return false;
        // The picture is opaque: copied as it is, not blended pixel by pixel.
        sdl_.SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        sdl_.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        sdl_.SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
        return true;
    }

    void Pump() override {
        SDL_Event e;
        while (sdl_.SDL_PollEvent(&e)) Handle(e);
        KeepPlaceWhenSettled();
        if (windows_ && windows_->Pump()) ToggleFullScreen();
        if (bool taken = windows_ && windows_->Taken(); taken != showsTaken_) {
            showsTaken_ = taken;  // black around it from now on, or our picture again
            exposed_ = true;
        }
        if (exposed_) {
            exposed_ = false;
            shownValid_ = false;  // all of it again
            Present();
        }
    }

    bool Present() override {
        if (direct_) return PresentDirect();
        if (windows_ && windows_->Taken()) {
            // Another program's window is in the middle: black around it.
            sdl_.SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            sdl_.SDL_RenderClear(renderer_);
            sdl_.SDL_RenderPresent(renderer_);
            shownValid_ = false;
            return true;
        }
        int width = 0, height = 0;
        RenderRgb(frame_.data(), width, height, true);
        // The very pixels the window shows already (the desktop put back
        // as the last run left it, say): nothing to send.
        const size_t bytes = static_cast<size_t>(width) * height * 4;
        if (shownValid_ && width == logicalW_ && height == logicalH_ &&
            std::memcmp(frame_.data(), pixels_.data(), bytes) == 0) {
            return true;
        }
        std::swap(frame_, pixels_);
        shownValid_ = true;
        SDL_Rect rows{0, 0, width, height};
        sdl_.SDL_UpdateTexture(texture_, &rows, pixels_.data(), width * 4);
        if (width != logicalW_ || height != logicalH_) {
            logicalW_ = width;
            logicalH_ = height;
            sdl_.SDL_RenderSetLogicalSize(renderer_, width, height);
        }
        SDL_Rect area{0, 0, width, height};
        // Black around the picture where it does not fill the window.
        int outW = 0, outH = 0;
        sdl_.SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        const int scale = std::max(1, std::min(outW / width, outH / height));
        if (outW != width * scale || outH != height * scale) {
            sdl_.SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            sdl_.SDL_RenderClear(renderer_);
        }
        sdl_.SDL_RenderCopy(renderer_, texture_, &area, nullptr);
        sdl_.SDL_RenderPresent(renderer_);
        return true;
    }

    // The picture into the window's memory at the largest whole scale that
    // fits, in the middle, on black; of a picture like the last one only the
    // band of rows that changed goes to the X server.
    bool PresentDirect() {
        SDL_Surface* surface = sdl_.SDL_GetWindowSurface(window_);
        if (!surface) return false;
        if (windows_ && windows_->Taken()) {
            // Another program's window is in the middle: black around it.
            sdl_.SDL_FillRect(surface, nullptr, 0);
            SDL_Rect all{0, 0, surface->w, surface->h};
            sdl_.SDL_UpdateWindowSurfaceRects(window_, &all, 1);
            shownValid_ = false;
            return true;
        }
        const bool graphics = IsGraphicsMode();
        const int width = kScreenWidth, height = graphics ? kScreenHeight : 400;
        const int scale = std::max(1, std::min(surface->w / width, surface->h / height));
        const int left = (surface->w - width * scale) / 2;
        const int top = (surface->h - height * scale) / 2;
        const bool whole = !shownValid_ || surface != shownSurface_ || width != logicalW_ ||
                           height != logicalH_ || scale != scale_ || left != left_ || top != top_;
        int first = 0, last = height - 1;
        if (graphics) {
            // Only the rows whose planes (or pointer) changed are drawn again.
            if (whole) shown_.valid = false;
            RenderChangedRows(shown_, pixels_.data(), first, last);
            if (first > last) return true;  // the very pixels the window shows
        } else {
            shown_.valid = false;
            int w = 0, h = 0;
            RenderRgb(frame_.data(), w, h, true);
            const size_t rowBytes = static_cast<size_t>(width) * 4;
            auto same = [&](int row) {
                return std::memcmp(&frame_[static_cast<size_t>(row) * width],
                                   &pixels_[static_cast<size_t>(row) * width], rowBytes) == 0;
            };
            if (!whole) {
                while (first < height && same(first)) ++first;
                if (first == height) return true;  // the very pixels the window shows
                while (last > first && same(last)) --last;
            }
            std::swap(frame_, pixels_);
        }
        if (SDL_MUSTLOCK(surface) && sdl_.SDL_LockSurface(surface) != 0) return false;
        if (whole) sdl_.SDL_FillRect(surface, nullptr, 0);
        PutRows(surface, first, last, width, scale, left, top);
        if (SDL_MUSTLOCK(surface)) sdl_.SDL_UnlockSurface(surface);
        SDL_Rect band{0, 0, surface->w, surface->h};
        if (!whole) {
            band = SDL_Rect{std::max(0, left), std::max(0, top + first * scale),
                            std::min(surface->w, width * scale),
                            std::min(surface->h, (last - first + 1) * scale)};
        }
        sdl_.SDL_UpdateWindowSurfaceRects(window_, &band, 1);
        shownValid_ = true;
        shownSurface_ = surface;
        logicalW_ = width;
        logicalH_ = height;
        scale_ = scale;
        left_ = left;
        top_ = top;
        return true;
    }

    // Rows first to last of pixels_, each pixel scale times across and down,
    // at left, top of the surface; what lies outside it is left out.
    void PutRows(SDL_Surface* surface, int first, int last, int width, int scale, int left,
                 int top) {
        const SDL_PixelFormat* format = surface->format;
        const int bytes = format->BytesPerPixel;
        // The X server's usual layout is ours: a pixel is copied as it is.
        const bool ours = bytes == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 &&
                          format->Bmask == 0xFF;
        const int fromX = std::max(0, -left), toX = std::min(width * scale, surface->w - left);
        auto* base = static_cast<uint8_t*>(surface->pixels);
        for (int row = first; row <= last; ++row) {
            const uint32_t* in = &pixels_[static_cast<size_t>(row) * width];
            for (int copy = 0; copy < scale; ++copy) {
                const int y = top + row * scale + copy;
                if (y < 0 || y >= surface->h) continue;
                uint8_t* out = base + static_cast<size_t>(y) * surface->pitch;
                if (ours && scale == 1) {
                    std::memcpy(out + static_cast<size_t>(left + fromX) * 4, in + fromX,
                                static_cast<size_t>(toX - fromX) * 4);
                    continue;
                }
                for (int x = fromX; x < toX; ++x) {
                    const uint32_t argb = in[x / scale];
                    uint8_t* at = out + static_cast<size_t>(left + x) * bytes;
                    if (ours) {
                        std::memcpy(at, &argb, 4);
                        continue;
                    }
                    const uint32_t pixel = sdl_.SDL_MapRGB(format, (argb >> 16) & 0xFF,
                                                           (argb >> 8) & 0xFF, argb & 0xFF);
                    std::memcpy(at, &pixel, static_cast<size_t>(bytes));  // little-endian
                }
            }
        }
    }

    void Idle(double seconds, const std::vector<int>& fds) override {
        if (windows_ && windows_->Queued()) return;
        // The window's place is kept once it has rested.
        if (placeChangedAt_ != 0) {
            const double left = std::max(0.0, placeChangedAt_ + kPlaceSettles - MonotonicSeconds());
            if (seconds == kNoLimit || left < seconds) seconds = left;
        }
        if (eventFd_ < 0) {
            // Nothing to wait on but SDL's own queue: not for long.
            if (seconds == kNoLimit) seconds = kBlindWait;
            int ms = static_cast<int>(seconds * 1000);
            // No connection to watch: wait for events in short steps and
            // look at the descriptors between them.
            double until = Elapsed() + seconds;
            do {
                if (sdl_.SDL_WaitEventTimeout(nullptr, fds.empty() ? ms : std::min(ms, 10))) return;
                std::vector<pollfd> set;
                for (int fd : fds) set.push_back(pollfd{fd, POLLIN, 0});
                if (!set.empty() && poll(set.data(), set.size(), 0) > 0) return;
            } while (Elapsed() < until);
            return;
        }
        // What Xlib has read already is taken into SDL's queue first, so
        // that the connection's descriptor tells the whole truth.
        sdl_.SDL_PumpEvents();
        if (sdl_.SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
        std::vector<int> all = fds;
        all.push_back(eventFd_);
        if (windows_ && windows_->Descriptor() >= 0) all.push_back(windows_->Descriptor());
        WaitReadable(all, seconds);
    }

    double Elapsed() override { return MonotonicSeconds() - start_; }

    // Nothing to do: real time passes by itself.
    void Advance(double) override {}

    // Sleeps in steps of at most 10 ms and pumps before each, so the window still redraws and
    // takes input. A time already past returns at once, without pumping.
    void SleepUntil(double elapsed) override {
        for (;;) {
            double left = elapsed - Elapsed();
            if (left <= 0) return;
            Pump();
            double step = std::min(left, 0.01);
            // Splits the step into whole seconds and nanoseconds: 0.01 gives 0 and about 10000000.
            // If a signal cuts the sleep short, the loop works out the time left again.
            timespec ts{static_cast<time_t>(step),
                        static_cast<long>((step - static_cast<time_t>(step)) * 1e9)};
            nanosleep(&ts, nullptr);
        }
    }

    void WarpPointer(int x, int y) override {
        if (!(sdl_.SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)) return;
        int wx = left_ + x * scale_ + scale_ / 2, wy = top_ + y * scale_ + scale_ / 2;
        if (!direct_) sdl_.SDL_RenderLogicalToWindow(renderer_, x + 0.5f, y + 0.5f, &wx, &wy);
        sdl_.SDL_WarpMouseInWindow(window_, wx, wy);
    }

    bool IsVirtualTime() const override { return false; }

    WindowHost* Windows(std::string& why) override {
        if (windows_) return windows_.get();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!sdl_.SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
            const char* driver = sdl_.SDL_GetCurrentVideoDriver();
            why = std::string("the window is not an X11 one (SDL's video driver is ") +
                  (driver ? driver : "unknown") + ")";
            return nullptr;
        }
        windows_ =
            X11WindowHost::Open(DisplayString(info.info.x11.display), info.info.x11.window, why);
        return windows_.get();
    }

    void Finish() override { KeepPlace(); }

   private:
    // Whether the window's title bar would be on one of the displays.
    bool OnADisplay(const WindowPlace& place) {
        const int displays = sdl_.SDL_GetNumVideoDisplays();
        for (int i = 0; i < displays; ++i) {
            SDL_Rect d;
            if (sdl_.SDL_GetDisplayBounds(i, &d) != 0) continue;
            if (place.x < d.x + d.w - 64 && place.x + place.width > d.x + 64 && place.y >= d.y &&
                place.y < d.y + d.h - 32) {
                return true;
            }
        }
        return false;
    }

    // The place the window has out of full screen, kept for the next
    // session.
    void NoteWindowedPlace() {
        // Out of full screen, the window has its old place back only once
        // the events of the change are through.
        if (fullscreen_ || (sdl_.SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) ||
            MonotonicSeconds() < leftFullScreenAt_ + 1.0) {
            return;
        }
        place_.known = true;
        sdl_.SDL_GetWindowPosition(window_, &place_.x, &place_.y);
        sdl_.SDL_GetWindowSize(window_, &place_.width, &place_.height);
        // The place of the window manager's frame, where a window asked for
        // at a place is put: the inside's would move it down by the title
        // bar at every session.
        int top = 0, left = 0;
        if (sdl_.SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
            place_.x -= left;
            place_.y -= top;
        }
        placeChangedAt_ = MonotonicSeconds();
    }

    // Kept once it has rested a little: a drag moves the window many times.
    void KeepPlaceWhenSettled() {
        if (placeChangedAt_ == 0 || MonotonicSeconds() - placeChangedAt_ < kPlaceSettles) return;
        placeChangedAt_ = 0;
        KeepPlace();
    }

    void KeepPlace() {
        place_.fullScreen = fullscreen_;
        KeepWindowPlace(place_);
    }

    void ToggleFullScreen() {
        fullscreen_ = !fullscreen_;
        placeChangedAt_ = MonotonicSeconds();
        if (!fullscreen_) leftFullScreenAt_ = placeChangedAt_;
        sdl_.SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

    bool Fail(std::string& error) {
        // The message is copied first, before the clean-up calls can replace it. The texture needs
        // no call of its own: SDL frees it with its renderer.
        error = sdl_.SDL_GetError();
        if (renderer_) sdl_.SDL_DestroyRenderer(renderer_);
        if (window_) sdl_.SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        sdl_.SDL_Quit();
        return false;
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                HostInput({.kind = HostEvent::Kind::Close});
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    exposed_ = true;
                }
                if (e.window.event == SDL_WINDOWEVENT_MOVED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    NoteWindowedPlace();
                }
                break;
            case SDL_TEXTINPUT:
                Text(e.text.text);
                break;
            case SDL_KEYDOWN:
                Key(e.key.keysym);
                break;
            case SDL_KEYUP:
                NoteShiftFlags(e.key.keysym.mod);
                break;
            case SDL_MOUSEMOTION:
                Move(e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int bit = e.button.button == SDL_BUTTON_LEFT     ? 1
                          : e.button.button == SDL_BUTTON_RIGHT  ? 2
                          : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                 : 0;
                if (!bit) break;
                NoteShiftFlags(static_cast<Uint16>(sdl_.SDL_GetModState()));
                buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
                Move(e.button.x, e.button.y);
                HostInput(
                    {.kind = HostEvent::Kind::MouseButtons, .buttons = buttons_, .batched = true});
                break;
            }
            case SDL_MOUSEWHEEL: {
                int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
                NoteShiftFlags(static_cast<Uint16>(sdl_.SDL_GetModState()));
                if (steps) HostInput({.kind = HostEvent::Kind::MouseWheel, .steps = steps});
                break;
            }
            default:
                break;
        }
    }

    // The shift keys held, as the BIOS keeps them.
    void NoteShiftFlags(Uint16 mod) {
        uint8_t flags = 0;
        if (mod & KMOD_RSHIFT) flags |= 0x01;
        if (mod & KMOD_LSHIFT) flags |= 0x02;
        if (mod & KMOD_CTRL) flags |= 0x04;
        if (mod & KMOD_ALT) flags |= 0x08;
        if (mod & KMOD_NUM) flags |= 0x20;
        if (mod & KMOD_CAPS) flags |= 0x40;
        HostInput({.kind = HostEvent::Kind::ShiftFlags, .shiftFlags = flags});
    }

    void Move(int x, int y) {
        if (direct_) {
            // From the window's pixels to the picture's (the renderer does
            // that itself).
            x = (x - left_ + scale_ * kScreenWidth) / scale_ - kScreenWidth;
            y = (y - top_ + scale_ * kScreenHeight) / scale_ - kScreenHeight;
        }
        HostInput({.kind = HostEvent::Kind::MouseMove,
                   .x = std::clamp(x, 0, kScreenWidth - 1),
                   .y = std::clamp(y, 0, kScreenHeight - 1)});
    }

    // The PC's key for a key of the host that types no text, or that is on
    // the keypad; nullptr for the others.
    static const PcKey* PcKeyOf(SDL_Keycode sym, bool numLock, bool& keypad) {
        struct Named {
            SDL_Keycode sym;
            const char* name;
            const char* withoutNumLock;  // the keypad's second meaning
        };
        static const Named kNames[] = {
            {SDLK_ESCAPE, "esc", nullptr},    {SDLK_BACKSPACE, "backspace", nullptr},
            {SDLK_TAB, "tab", nullptr},       {SDLK_RETURN, "enter", nullptr},
            {SDLK_F1, "f1", nullptr},         {SDLK_F2, "f2", nullptr},
            {SDLK_F3, "f3", nullptr},         {SDLK_F4, "f4", nullptr},
            {SDLK_F5, "f5", nullptr},         {SDLK_F6, "f6", nullptr},
            {SDLK_F7, "f7", nullptr},         {SDLK_F8, "f8", nullptr},
            {SDLK_F9, "f9", nullptr},         {SDLK_F10, "f10", nullptr},
            {SDLK_F11, "f11", nullptr},       {SDLK_F12, "f12", nullptr},
            {SDLK_HOME, "home", nullptr},     {SDLK_UP, "up", nullptr},
            {SDLK_PAGEUP, "pgup", nullptr},   {SDLK_LEFT, "left", nullptr},
            {SDLK_RIGHT, "right", nullptr},   {SDLK_END, "end", nullptr},
            {SDLK_DOWN, "down", nullptr},     {SDLK_PAGEDOWN, "pgdn", nullptr},
            {SDLK_INSERT, "ins", nullptr},    {SDLK_DELETE, "del", nullptr},
            {SDLK_KP_7, "kp7", "home"},       {SDLK_KP_8, "kp8", "up"},
            {SDLK_KP_9, "kp9", "pgup"},       {SDLK_KP_4, "kp4", "left"},
            {SDLK_KP_5, "kp5", "kpbegin"},    {SDLK_KP_6, "kp6", "right"},
            {SDLK_KP_1, "kp1", "end"},        {SDLK_KP_2, "kp2", "down"},
            {SDLK_KP_3, "kp3", "pgdn"},       {SDLK_KP_0, "kp0", "ins"},
            {SDLK_KP_PERIOD, "kp.", "del"},   {SDLK_KP_MINUS, "kp-", nullptr},
            {SDLK_KP_PLUS, "kp+", nullptr},   {SDLK_KP_MULTIPLY, "kp*", nullptr},
            {SDLK_KP_DIVIDE, "kp/", nullptr}, {SDLK_KP_ENTER, "kpenter", nullptr},
        };
        for (const Named& n : kNames) {
            if (n.sym != sym) continue;
            keypad = n.withoutNumLock != nullptr;
            if (keypad && !numLock) return FindPcKey(n.withoutNumLock);
            return FindPcKey(n.name);
        }
        return nullptr;
    }

    void Key(const SDL_Keysym& k) {
        NoteShiftFlags(k.mod);
        swallowText_ = false;
        typingKey_ = nullptr;
        // F11 alone and Alt+Enter are the window's: full screen. A program
        // gets F11 with Shift, Ctrl or Alt.
        const bool plainF11 =
            k.sym == SDLK_F11 && !(k.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI));
        if (plainF11 || (k.sym == SDLK_RETURN && (k.mod & KMOD_ALT))) {
            ToggleFullScreen();
            return;
        }
        const bool shift = k.mod & KMOD_SHIFT;
        const bool ctrl = k.mod & KMOD_CTRL;
        // AltGr types a character of its own: that is text, not Alt.
        const bool alt = (k.mod & KMOD_ALT) && !(k.mod & KMOD_MODE);
        bool keypad = false;
        if (const PcKey* key = PcKeyOf(k.sym, k.mod & KMOD_NUM, keypad)) {
            KeyStroke press = StrokeOf(*key, shift, ctrl, alt);
            press.numLock = k.mod & KMOD_NUM;
            // The keypad without Num Lock is the grey keys' twin, sent
            // without E0h.
            if (keypad && !(k.mod & KMOD_NUM)) press.grey = false;
            if (!*key->text || ctrl || alt) {
                // A key that types is told here only when Ctrl or Alt is
                // held; SDL still types it with Alt, and that text is this key.
                swallowText_ = *key->text && (!ctrl || !XTypesControl(key->text[0]));
                HostInput({.kind = HostEvent::Kind::Key, .key = press});
            } else {
                typingKey_ = key;  // its text comes next
            }
            return;
        }
        if (k.sym >= 32 && k.sym < 127 && (ctrl || alt)) {
            // Ctrl and Alt with a key that types: the text it would type
            // without them, as the US keyboard has it.
            KeyStroke press;
            press.shift = shift;
            press.ctrl = ctrl;
            press.alt = alt;
            press.numLock = k.mod & KMOD_NUM;
            const char c = static_cast<char>(k.sym);
            press.text.assign(1, shift ? Shifted(c) : c);
            // To the BIOS buffer Ctrl and a letter give its control code, Alt
            // and a key what it types; with both, nothing.
            press.key = !alt ? CtrlKey(c) : !ctrl ? press.text : std::string();
            // SDL types what X types: the key with Alt, and with Ctrl the
            // keys X has no control code for. That text is this key.
            swallowText_ = !ctrl || !XTypesControl(press.text[0]);
            HostInput({.kind = HostEvent::Kind::Key, .key = press});
        }
    }

    // Text typed: a key press a character, the key's own when one was told.
    void Text(const char* text) {
        if (swallowText_) {
            swallowText_ = false;
            return;
        }
        const Uint16 mod = sdl_.SDL_GetModState();
        for (const char* c = text; *c;) {
            const unsigned char lead = static_cast<unsigned char>(*c);
            size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            KeyStroke press;
            for (size_t i = 0; i < length && c[i]; ++i) press.text += c[i];
            c += press.text.size();
            // The shell reads only ASCII here; the rest is for those who read keys whole.
            if (length == 1 && lead >= 32 && lead <= 126) press.key = press.text;
            press.shift = mod & KMOD_SHIFT;
            press.numLock = mod & KMOD_NUM;
            if (typingKey_) {
                press.scan = typingKey_->scan;
                press.grey = typingKey_->grey;
                typingKey_ = nullptr;
            }
            HostInput({.kind = HostEvent::Kind::Key, .key = press});
        }
    }

    SdlApi sdl_;  // the library's entry points, loaded at Open
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<uint32_t> pixels_;  // what the window shows
    std::vector<uint32_t> frame_;   // the next picture, until it is shown
    bool shownValid_ = false;       // pixels_ is on the window, as it is
    bool direct_ = false;           // into the window's memory, not through a renderer
    // Where the last picture went on the window (direct_): its surface, whole
    // scale and top left corner.
    SDL_Surface* shownSurface_ = nullptr;
    int scale_ = 1, left_ = 0, top_ = 0;
    ShownScreen shown_;  // the graphics screen as pixels_ has it
    double start_ = 0;
    int buttons_ = 0;
    int logicalW_ = 0, logicalH_ = 0;
    bool exposed_ = false;
    bool fullscreen_ = false;
    WindowPlace place_;          // out of full screen
    double placeChangedAt_ = 0;  // and when it or full screen last changed; 0: kept
    double leftFullScreenAt_ = -1e9;
    bool showsTaken_ = false;                 // another program's window is inside ours
    bool swallowText_ = false;                // the next text is the key press told already
    const PcKey* typingKey_ = nullptr;        // the key whose text comes next
    int eventFd_ = -1;                        // the X11 connection
    std::unique_ptr<X11WindowHost> windows_;  // made when a window is first to be taken
};

}  // namespace

// The caller owns the backend returned. On failure the half-opened object is deleted, the result
// is null and error holds the reason.
Backend* OpenSdlBackend(std::string& error) {
    auto* backend = new SdlBackend();
    if (backend->Open(error)) return backend;
    delete backend;
    return nullptr;
}

}  // namespace pc::detail

namespace pc {

const WindowSource kSdlWindow{detail::OpenSdlBackend};

}  // namespace pc
