// The one way host input comes into the machine, from every back end.
#include "hub.h"
#include "machine.h"

namespace pc::detail {

void HostInput(const HostEvent& event) {
    if (GuestInput(event)) return;
    switch (event.kind) {
        case HostEvent::Kind::Key:
            KeyboardInput(event.key);
            break;
        case HostEvent::Kind::ShiftFlags:
            TheMachine().keyboard.shiftFlags = event.shiftFlags;
            break;
        case HostEvent::Kind::MouseMove:
        case HostEvent::Kind::MouseButtons:
        case HostEvent::Kind::MouseWheel:
            MouseInput(event);
            break;
        case HostEvent::Kind::Close:
            CloseRequest();
            break;
    }
}

}  // namespace pc::detail
