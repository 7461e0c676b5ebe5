// The wire format of a guest's connection: messages and the shared screen.
#include "display_link.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hub.h"
#include "machine.h"

namespace pc::detail::link {

namespace {

// Turns input events into fixed-size messages and back, and copies the machine's screen into and
// out of a shared block of bytes at fixed offsets. InputMessage fills a Message that Send packs as
// four 32-bit values; at the other end Receive unpacks it and InputOfMessage rebuilds the event.
// WriteFrame stores the video, text and pointer state in the block, and ReadFrame loads it back
// within limits. WritePlace and ReadPlace pass a string with its length through the same kind of
// block.
void PutValue(uint8_t* bytes, size_t at, int32_t value) {
    Put32(bytes, at, static_cast<uint32_t>(value));
}

int32_t GetValue(const uint8_t* bytes, size_t at) {
    return static_cast<int32_t>(Get32(bytes, at));
}

}  // namespace

// False means the event has no message form, and m is then left as it was.
bool InputMessage(const HostEvent& e, Message& m) {
    switch (e.kind) {
        case HostEvent::Kind::Key: {
            // A guest reads keys as the BIOS gives them.
            const std::string& key = e.key.key;
            // The bytes travel in b and c with their count in a: "a" gives 1, 97, 0. The count
            // keeps a zero byte in a two-byte key from being lost.
            if (key.empty() || key.size() > 2) return false;
            m = Message{kKey, static_cast<int32_t>(key.size()), static_cast<uint8_t>(key[0]),
                        key.size() > 1 ? static_cast<uint8_t>(key[1]) : 0};
            return true;
        }
        case HostEvent::Kind::MouseMove:
            m = Message{kMove, e.x, e.y, 0};
            return true;
        case HostEvent::Kind::MouseButtons:
            m = Message{kButtons, e.buttons, 0, 0};
            return true;
        case HostEvent::Kind::Close:
            m = Message{kClose, 0, 0, 0};
            return true;
        default:
            return false;
    }
}

bool InputOfMessage(const Message& m, HostEvent& e) {
    switch (m.type) {
        case kKey: {
            // Of another length, no key: nothing reaches the buffer.
            const char bytes[2] = {static_cast<char>(m.b), static_cast<char>(m.c)};
            e = HostEvent{.kind = HostEvent::Kind::Key};
            // The count came over the connection, so it is checked before it sets how much of the
            // two-byte array is read. A count of 3 still returns true, with an empty key.
            if (m.a == 1 || m.a == 2) e.key.key.assign(bytes, static_cast<size_t>(m.a));
            return true;
        }
        case kMove:
            e = HostEvent{.kind = HostEvent::Kind::MouseMove, .x = m.a, .y = m.b};
            return true;
        case kButtons:
            e = HostEvent{.kind = HostEvent::Kind::MouseButtons, .buttons = m.a, .batched = true};
            return true;
        case kClose:
            e = HostEvent{.kind = HostEvent::Kind::Close};
            return true;
        default:
            return false;
    }
}

// Never waits: a full socket buffer gives false like any other failure, and the message is not
// kept for later. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
bool Send(int socket, const Message& m) {
    uint8_t bytes[kMessageBytes];
    Put32(bytes, 0, m.type);
    PutValue(bytes, 4, m.a);
    PutValue(bytes, 8, m.b);
    PutValue(bytes, 12, m.c);
    for (;;) {
        ssize_t n = send(socket, bytes, sizeof bytes, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(sizeof bytes);
    }
}

// Returns 1 for a message, 0 when none is waiting, -1 when the connection has ended or failed, and
// -2 for a wrong size. Only 1 fills m.
int Receive(int socket, Message& m) {
    // The spare byte exposes oversized messages: on a socket that keeps message boundaries, a
    // longer one would otherwise be cut to exactly the valid size.
    uint8_t bytes[kMessageBytes + 1];
    ssize_t n;
    do {
        n = recv(socket, bytes, sizeof bytes, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    if (n == 0) return -1;
    if (n != static_cast<ssize_t>(kMessageBytes)) return -2;
    m.type = Get32(bytes, 0);
    m.a = GetValue(bytes, 4);
    m.b = GetValue(bytes, 8);
    m.c = GetValue(bytes, 12);
    return 1;
}

void WriteFrame(uint8_t* screen) {
    const VgaState& v = Vga();
    const TextState& t = Text();
    PointerState p = Pointer();
    Put32(screen, kModeAt, v.graphics ? 1 : 0);
    Put32(screen, kPointerXAt, static_cast<uint32_t>(p.x));
    Put32(screen, kPointerYAt, static_cast<uint32_t>(p.y));
    Put32(screen, kFlagsAt, (p.visible ? kPointerShown : 0) | (t.cursorShown ? kCursorShown : 0));
    Put32(screen, kCursorRowAt, static_cast<uint32_t>(t.cursorRow));
    Put32(screen, kCursorColAt, static_cast<uint32_t>(t.cursorCol));
    std::memcpy(screen + kPlanesAt, v.planes.Bytes(), PlaneMemory::kBytes);
    uint8_t* cell = screen + kTextAt;
    // Character and attribute alternate, 160 bytes to a row, so row 1 starts at byte 160.
    // ReadFrame walks the cells in the same order.
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            *cell++ = t.chars[row][col];
            *cell++ = t.attrs[row][col];
        }
    }
}

// Whatever the guest wrote, the machine gets a screen it can show: the
// fields are cut to their ranges, and the mapping is the whole screen, which
// the host sealed at that size.
void ReadFrame(const uint8_t* screen) {
    VgaState& v = Vga();
    TextState& t = Text();
    v.graphics = Get32(screen, kModeAt) == 1;
    std::memcpy(v.planes.Bytes(), screen + kPlanesAt, PlaneMemory::kBytes);
    ++v.changes;
    const uint8_t* cell = screen + kTextAt;
    for (int row = 0; row < kTextRows; ++row) {
        for (int col = 0; col < kTextColumns; ++col) {
            t.chars[row][col] = *cell++;
            // Bit 7, which in VGA text selects blinking or a bright background, is dropped: 0x9F
            // becomes 0x1F.
            t.attrs[row][col] = *cell++ & 0x7F;
            // The frame carries no styles, so old ones must not linger under the new text.
            t.styles[row][col] = 0;
        }
    }
    t.blink = true;
    uint32_t flags = Get32(screen, kFlagsAt);
    t.cursorShown = flags & kCursorShown;
    // Read as signed before clamping, so 0xFFFFFFFF is -1 and becomes row 0, while 200 becomes the
    // last row.
    t.cursorRow = std::clamp(GetValue(screen, kCursorRowAt), 0, kTextRows - 1);
    t.cursorCol = std::clamp(GetValue(screen, kCursorColAt), 0, kTextColumns - 1);
    ++t.changes;
    ShowPointer(std::clamp(GetValue(screen, kPointerXAt), 0, kScreenWidth - 1),
                std::clamp(GetValue(screen, kPointerYAt), 0, kScreenHeight - 1),
                flags & kPointerShown);
}

std::string ReadPlace(const uint8_t* screen) {
    // One read of the length: the guest may change it meanwhile, and what
    // is copied is what the length said.
    const uint32_t length = Get32(screen, kPlaceAt);
    if (length > kPlaceTextBytes) return std::string();
    return std::string(reinterpret_cast<const char*>(screen + kPlaceTextAt), length);
}

void WritePlace(uint8_t* screen, const std::string& place) {
    // Text that is too long is not cut; length 0 makes ReadPlace return an empty string.
    if (place.size() > kPlaceTextBytes) {
        Put32(screen, kPlaceAt, 0);
        return;
    }
    // No terminating zero is written; the length alone marks the end.
    std::copy(place.begin(), place.end(), screen + kPlaceTextAt);
    Put32(screen, kPlaceAt, static_cast<uint32_t>(place.size()));
}

}  // namespace pc::detail::link
