// The host's side of a guest's connection: the display of this process
// shows what the guest presents, and the guest gets the display's input.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "display_link.h"
#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

// A guest let go after waiting for its turn answers the go at once; one that
// has not within this many seconds (stopped, say) is not going to.
constexpr double kBegunWait = 1.0;

using detail::MonotonicSeconds;  // a guest that does not answer is a matter of real time

detail::HostedGuest& Guest() {
    return detail::TheMachine().guest;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool Send(const detail::link::Message& m) {
    if (!Guest().attached) return false;
    detail::link::Send(Guest().socket, m);
    return true;
}

// A socket pair and a shared screen for a guest, with the guest's copies of
// the descriptors open for it to inherit. The entry names them. The screen
// is sealed at its size before the guest has it: a guest that could shrink
// it would leave pages of this process's mapping with nothing behind them,
// and the next frame read from there would end this process.
std::string Connect(detail::HostedGuest& guest, std::string& error) {
    namespace link = detail::link;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("no socket pair: ") + std::strerror(errno);
        return std::string();
    }
    int memory = memfd_create("nelvo-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    void* mapped = MAP_FAILED;
    if (memory >= 0 && ftruncate(memory, static_cast<off_t>(link::kScreenBytes)) == 0 &&
        fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0) {
        mapped = mmap(nullptr, link::kScreenBytes, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_POPULATE, memory, 0);
    }
    // The guest's copies: without close-on-exec, so that it inherits them.
    int childMemory = memory >= 0 ? dup(memory) : -1;
    if (mapped == MAP_FAILED || childMemory < 0) {
        error = std::string("no shared screen: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        if (memory >= 0) close(memory);
        if (childMemory >= 0) close(childMemory);
        if (mapped != MAP_FAILED) munmap(mapped, link::kScreenBytes);
        return std::string();
    }
    close(memory);  // the mapping and the guest's descriptor keep it
    int childSocket = dup(pair[1]);
    close(pair[1]);

    auto* screen = static_cast<uint8_t*>(mapped);
    std::memcpy(screen + link::kMagicAt, link::kMagic, sizeof link::kMagic);
    link::Put32(screen, link::kFormatAt, link::kFormat);
    link::Put32(screen, link::kHostFlagsAt,
                detail::CurrentBackend().IsVirtualTime() ? link::kHostVirtualTime : 0);

    guest = detail::HostedGuest{};
    guest.attached = true;
    guest.socket = pair[0];
    guest.childSocket = childSocket;
    guest.childMemory = childMemory;
    guest.screen = screen;
    return std::string(link::kEnvironmentName) + "=" + std::to_string(childSocket) + "," +
           std::to_string(childMemory);
}

void Drop(detail::HostedGuest& guest) {
    if (!guest.attached) return;
    CloseFd(guest.childSocket);
    CloseFd(guest.childMemory);
    CloseFd(guest.socket);
    munmap(guest.screen, detail::link::kScreenBytes);
    guest = detail::HostedGuest{};
}

// The guest takes the input script up where this program leaves it (its
// place goes into the guest's screen), and begins; false when it is gone.
bool Begin() {
    detail::HostedGuest& guest = Guest();
    detail::link::WritePlace(guest.screen, detail::ScriptPlace());
    guest.pingAnswered = true;
    return detail::link::Send(guest.socket, detail::link::Message{detail::link::kGo, 0, 0, 0});
}

// The guest's answer to the go, within kBegunWait: false when none comes (a
// guest that is stopped, or gone), or something else comes first.
bool AwaitBegun(detail::HostedGuest& guest) {
    const double deadline = MonotonicSeconds() + kBegunWait;
    for (;;) {
        detail::link::Message m;
        const int got = detail::link::Receive(guest.socket, m);
        if (got == 1) {
            return m.type == detail::link::kBegun;
        }
        if (got < 0) return false;
        const double left = deadline - MonotonicSeconds();
        if (left <= 0) return false;
        detail::WaitReadable({guest.socket}, left);
    }
}

}  // namespace

std::string GuestConnect(std::string& error) {
    GuestEnd();
    std::string entry = Connect(Guest(), error);
    if (!entry.empty()) Begin();
    return entry;
}

std::string GuestConnectWaiting(std::string& error) {
    GuestDropWaiting();
    return Connect(detail::TheMachine().waiting, error);
}

bool GuestResume() {
    detail::HostedGuest& waiting = detail::TheMachine().waiting;
    if (!waiting.attached) return false;
    GuestEnd();
    Guest() = waiting;
    waiting = detail::HostedGuest{};
    if (Begin() && AwaitBegun(Guest())) return true;
    // The script's place stays where it is: this program wrote it into the
    // guest's screen and has it still.
    Drop(Guest());
    return false;
}

void GuestDropWaiting() {
    Drop(detail::TheMachine().waiting);
}

void GuestStarted() {
    CloseFd(Guest().childSocket);
    CloseFd(Guest().childMemory);
    CloseFd(detail::TheMachine().waiting.childSocket);
    CloseFd(detail::TheMachine().waiting.childMemory);
}

GuestState ServeGuest(double seconds, std::string& error) {
    namespace link = detail::link;
    if (!Guest().attached) return GuestState::Closed;
    detail::HostedGuest& guest = Guest();
    detail::Backend& b = detail::CurrentBackend();
    std::vector<int> fds = detail::WatchedDescriptors();
    fds.push_back(guest.socket);
    b.Idle(seconds, fds);
    b.Pump();
    for (;;) {
        link::Message m;
        int got = link::Receive(guest.socket, m);
        if (got == 0) return GuestState::Running;
        if (got == -1) return GuestState::Closed;
        if (got == -2) {
            error = "a message of the wrong length";
            return GuestState::Broken;
        }
        switch (m.type) {
            case link::kBegun:
                break;
            case link::kPong:
                guest.pingAnswered = true;
                break;
            case link::kFrame:
                link::ReadFrame(guest.screen);
                link::Send(guest.socket, link::Message{link::kShown, 0, 0, 0});
                detail::PresentIfChanged(true);
                return GuestState::Running;  // one frame at a time: the caller may look
            case link::kWarp:
                b.WarpPointer(m.a, m.b);
                break;
            default:
                error = "a message of unknown type " + std::to_string(m.type);
                return GuestState::Broken;
        }
    }
}

void GuestAsk() {
    detail::HostedGuest& guest = Guest();
    if (!guest.attached || !guest.pingAnswered) return;
    if (!detail::link::Send(guest.socket, detail::link::Message{detail::link::kPing, 0, 0, 0})) {
        return;
    }
    guest.pingAnswered = false;
    guest.pingedAt = MonotonicSeconds();
}

double GuestQuietSeconds() {
    const detail::HostedGuest& guest = Guest();
    if (!guest.attached || guest.pingAnswered) return 0;
    return std::max(0.0, MonotonicSeconds() - guest.pingedAt);
}

void GuestShowAgain() {
    if (!Guest().attached) return;
    // The last frame the guest sent is in its screen, unless the guest is
    // writing the next one there now, which then comes at once.
    detail::link::ReadFrame(Guest().screen);
    detail::PresentIfChanged(true);
}

void GuestEnd() {
    if (!Guest().attached) return;
    // The script's place as the guest left it, taken before its screen goes.
    const std::string place = detail::link::ReadPlace(Guest().screen);
    Drop(Guest());
    detail::PointerState p = detail::Pointer();
    detail::ShowPointer(p.x, p.y, false);
    detail::ScriptTakePlace(place);
}

namespace detail {

void DropGuest() {
    Drop(Guest());
    Drop(TheMachine().waiting);
}

bool GuestAttached() {
    return Guest().attached;
}

bool GuestInput(const HostEvent& event) {
    if (!Guest().attached) return false;
    if (event.kind == HostEvent::Kind::Close) {
        if (Guest().closeSent) return false;
        Guest().closeSent = true;
    }
    // The shift keys stay this program's too: nothing of the guest's needs them.
    if (event.kind == HostEvent::Kind::ShiftFlags) return false;
    link::Message m;
    if (link::InputMessage(event, m) && Send(m)) GuestAsk();
    return true;  // what the connection does not carry is nobody's
}

}  // namespace detail

}  // namespace pc
