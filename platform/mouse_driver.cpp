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
constexpr uint16_t kDriverOffset = 0x0010;
constexpr uint8_t kPushBp = 0x55;
constexpr uint8_t kIret = 0xCF;

using detail::DriverKind;
using Driver = detail::MouseState;

// How many polls each queued button state stays before the next.
constexpr uint64_t kPollsPerButtonState = 32;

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
            if (d.visibility < 0) ++d.visibility;
            break;
        case 2:
            --d.visibility;
            break;
        case 3:
            detail::OnPoll(detail::Poll::Mouse);
            regs.bx = static_cast<int16_t>(d.buttons);
            if (d.wheelEnabled) {
                const int turned = std::clamp(d.wheel, -128, 127);
                d.wheel = 0;
                regs.bx = static_cast<int16_t>(d.buttons | (turned & 0xFF) << 8);
            }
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
            d.minX = std::min(regs.cx, regs.dx);
            d.maxX = std::max(regs.cx, regs.dx);
            Confine(d);
            break;
        case 8:
            d.minY = std::min(regs.cx, regs.dx);
            d.maxY = std::max(regs.cx, regs.dx);
            Confine(d);
            break;
        case 0x11:  // the wheel: there is one, and function 3 tells of it from now on
            d.wheelEnabled = true;
            d.wheel = 0;
            regs.ax = 0x574D;
            regs.bx = 1;
            regs.cx = 1;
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

namespace detail {

void HostMouseMove(int x, int y) {
    if (GuestMouseMove(x, y)) return;
    Driver& d = State();
    d.x = std::clamp(x, d.minX, d.maxX);
    d.y = std::clamp(y, d.minY, d.maxY);
    NoteHostInput();
}

void HostMouseButtons(int buttons) {
    if (GuestMouseButtons(buttons)) return;
    State().buttons = buttons & 7;
    NoteHostInput();
}

void QueueHostButtons(int buttons) {
    if (GuestMouseButtons(buttons)) return;
    State().queued.push_back(buttons & 7);
    ReleaseQueuedButtons();
}

void ReleaseQueuedButtons() {
    Driver& d = State();
    if (d.queued.empty() || (d.shownOne && PollCount() - d.shownAt < kPollsPerButtonState)) return;
    d.buttons = d.queued.front();
    d.queued.pop_front();
    d.shownOne = true;
    d.shownAt = PollCount();
    NoteHostInput();
}

void HostMouseWheel(int steps) {
    if (GuestAttached()) return;  // the link has no wheel: a guest never asked for one
    State().wheel += steps;
    NoteHostInput();
}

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
