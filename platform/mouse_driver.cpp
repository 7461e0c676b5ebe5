// The mouse driver behind interrupt 33h, and the low memory that tells
// whether one is loaded.
#include <algorithm>
#include <deque>

#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

// Where the interrupt 33h vector points when a driver is loaded, and where a
// lone IRET sits for NELVO_MOUSE=iret.
constexpr uint16_t kDriverSegment = 0xC800;
// With the segment above this makes linear address C8010h, the one byte of the driver itself that
// PeekMemory answers for.
constexpr uint16_t kDriverOffset = 0x0010;
constexpr uint8_t kPushBp = 0x55;
constexpr uint8_t kIret = 0xCF;

using detail::DriverKind;
using Driver = detail::MouseState;

// How many polls each queued button state stays before the next.
constexpr uint64_t kPollsPerButtonState = 32;

// NELVO_MOUSE is read on the first call only, and any value but the two tested here leaves the
// kind as it was.
Driver& State() {
    Driver& d = detail::TheMachine().mouse;
    if (!d.initialised) {
        d.initialised = true;
        std::string setting = Environ("NELVO_MOUSE");
        if (setting == "0") d.kind = DriverKind::Absent;
        if (setting == "iret") d.kind = DriverKind::DummyHandler;
    }
    return d;
}

// The host's pointer is warped only when the range really pushes the position: with x at 400, a
// new range of 0 to 319 gives 319 and a warp, while x at 100 leaves the host alone.
void Confine(Driver& d) {
    int x = std::clamp(d.x, d.minX, d.maxX);
    int y = std::clamp(d.y, d.minY, d.maxY);
    if (x != d.x || y != d.y) {
        d.x = x;
        d.y = y;
        detail::CurrentBackend().WarpPointer(x, y);
    }
}

}  // namespace

// Unless a driver is present the registers come back untouched, so a program that calls reset with
// ax 0 still finds 0 there.
void MouseInterrupt(MouseRegs& regs) {
    Driver& d = State();
    if (d.kind != DriverKind::Present) return;
    switch (regs.ax) {
        case 0:  // reset
            d.visibility = -1;
            d.minX = 0, d.maxX = 639, d.minY = 0, d.maxY = 479;
            regs.ax = -1;
            regs.bx = 2;
            break;
        case 1:
            // Hides add up and shows stop at 0: after a reset (-1) one show makes the pointer
            // visible, but two hides from there (-2) need two shows.
            if (d.visibility < 0) ++d.visibility;
            break;
        case 2:
            --d.visibility;
            break;
        case 3:
            // The poll comes first, since it pumps the host's input and releases queued buttons;
            // the state read below is then current.
            detail::OnPoll(detail::Poll::Mouse);
            // The moments a click begins and ends, as the program learns of them.
            if (!d.reportedButtons && d.buttons) detail::Trace("button-down");
            if (d.reportedButtons && !d.buttons) detail::Trace("button-up");
            d.reportedButtons = d.buttons;
            regs.bx = static_cast<int16_t>(d.buttons);
            regs.cx = static_cast<int16_t>(d.x);
            regs.dx = static_cast<int16_t>(d.y);
            break;
        case 4:
            d.x = regs.cx;
            d.y = regs.dx;
            d.x = std::clamp(d.x, d.minX, d.maxX);
            d.y = std::clamp(d.y, d.minY, d.maxY);
            detail::CurrentBackend().WarpPointer(d.x, d.y);
            break;
        case 7:
            // The bounds may come in either order (639 and 0 give 0 to 639); std::clamp needs the
            // lower one first.
            d.minX = std::min(regs.cx, regs.dx);
            d.maxX = std::max(regs.cx, regs.dx);
            Confine(d);
            break;
        case 8:
            d.minY = std::min(regs.cx, regs.dx);
            d.maxY = std::max(regs.cx, regs.dx);
            Confine(d);
            break;
        case 0x2A:  // cursor hot spot, and the counter behind show and hide
            regs.ax = static_cast<int16_t>(d.visibility);
            regs.bx = 0;
            regs.cx = 0;
            regs.dx = 0x0400;  // PS/2 mouse
            break;
        default:
            break;
    }
}

uint8_t PeekMemory(uint16_t segment, uint16_t offset) {
    const Driver& d = State();
    uint32_t address = (static_cast<uint32_t>(segment) << 4) + offset;
    constexpr uint32_t kVector = 0x33 * 4;
    uint16_t seg = d.kind == DriverKind::Absent ? 0 : kDriverSegment;
    uint16_t off = d.kind == DriverKind::Absent ? 0 : kDriverOffset;
    if (address >= kVector && address < kVector + 4) {
        // Low byte first and offset before segment: a loaded driver reads as 10h, 00h, 00h, C8h
        // from address CCh on.
        uint8_t bytes[4] = {static_cast<uint8_t>(off), static_cast<uint8_t>(off >> 8),
                            static_cast<uint8_t>(seg), static_cast<uint8_t>(seg >> 8)};
        return bytes[address - kVector];
    }
    if (d.kind != DriverKind::Absent &&
        address == (static_cast<uint32_t>(kDriverSegment) << 4) + kDriverOffset) {
        return d.kind == DriverKind::DummyHandler ? kIret : kPushBp;
    }
    return 0;
}

void WantMouseEvents(bool on) {
    Driver& d = State();
    d.eventsWanted = on;
    // Cleared on switching either way, so no event from an earlier spell of watching is read
    // later.
    d.events.clear();
}

bool ReadMouseEvent(MouseEvent& event) {
    Driver& d = State();
    detail::OnPoll(detail::Poll::Mouse);
    if (d.events.empty()) return false;
    event = d.events.front();
    d.events.pop_front();
    return true;
}

namespace detail {

namespace {

constexpr size_t kMostEvents = 64;

// The mouse as the host has it now, for those who follow its events.
void Note(int x, int y, int wheel) {
    Driver& d = State();
    if (!d.eventsWanted) return;
    MouseEvent e;
    e.x = x;
    e.y = y;
    e.buttons = d.hostButtons;
    e.wheel = wheel;
    e.shiftFlags = ShiftFlags();
    // A move after a move replaces it: only where it went matters.
    if (!d.events.empty() && !wheel && !d.events.back().wheel &&
        d.events.back().buttons == e.buttons) {
        d.events.back() = e;
        return;
    }
    // When full, the oldest event makes room, so the latest state of the mouse is kept.
    if (d.events.size() >= kMostEvents) d.events.pop_front();
    d.events.push_back(e);
}

}  // namespace

void MouseInput(const HostEvent& e) {
    Driver& d = State();
    switch (e.kind) {
        case HostEvent::Kind::MouseMove:
            d.x = std::clamp(e.x, d.minX, d.maxX);
            d.y = std::clamp(e.y, d.minY, d.maxY);
            // Followers of events get the host's own position, not the one confined to the range
            // the program set.
            Note(e.x, e.y, 0);
            break;
        case HostEvent::Kind::MouseButtons:
            // Set before Note, which copies it into the event; d.buttons may lag behind it while
            // states are queued.
            d.hostButtons = e.buttons & 7;
            Note(d.x, d.y, 0);
            if (e.batched) {
                d.queued.push_back(e.buttons & 7);
                ReleaseQueuedButtons();
                // NoteHostInput is left to ReleaseQueuedButtons, which calls it when a state
                // really reaches the program.
                return;
            }
            d.buttons = e.buttons & 7;
            break;
        case HostEvent::Kind::MouseWheel:
            Note(d.x, d.y, e.steps);
            break;
        default:
            return;
    }
    NoteHostInput();
}

// Returns whether states still wait, which keeps an idle program's sleep short. A press and
// release batched at poll 100 show the press at once, if no state was shown in the 32 polls
// before, and the release at poll 132.
bool ReleaseQueuedButtons() {
    Driver& d = State();
    if (d.queued.empty()) return false;
    if (d.shownOne && PollCount() - d.shownAt < kPollsPerButtonState) return true;
    d.buttons = d.queued.front();
    d.queued.pop_front();
    d.shownOne = true;
    d.shownAt = PollCount();
    NoteHostInput();
    return !d.queued.empty();
}

// Bounded by the whole 640 by 480 screen rather than the program's range, and the show and hide
// count is overwritten, whatever hides had piled up.
void ShowPointer(int x, int y, bool visible) {
    Driver& d = State();
    d.x = std::clamp(x, 0, 639);
    d.y = std::clamp(y, 0, 479);
    d.visibility = visible ? 0 : -1;
}

PointerState Pointer() {
    const Driver& d = State();
    PointerState p;
    p.x = d.x;
    p.y = d.y;
    p.buttons = d.buttons;
    p.visible = d.kind == DriverKind::Present && d.visibility == 0;
    return p;
}

}  // namespace detail

}  // namespace pc
