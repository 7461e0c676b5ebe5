// The connection through which a program shows its screen in the display of
// another process (a guest in its host's window). README.md in this folder
// tells the whole story; this is the wire format, shared by the two sides.
//
// The host makes both ends before it starts the guest and names them in the
// guest's environment as NELVO_DISPLAY=S,M: S is one end of a socket pair of
// type SOCK_SEQPACKET (one message a packet), M a shared memory file (memfd)
// holding the screen. Numbers are little-endian.
//
// The screen, kScreenBytes long. The host makes it exactly that size and
// seals it (F_SEAL_SHRINK, F_SEAL_GROW, F_SEAL_SEAL) before the guest gets
// it, so that the mapping stays whole whatever the guest does; and it reads
// every field as a value a guest may have written anything into.
//   offset  size    field
//   0       8       magic "NELVOSCR"
//   8       4       format, 2
//   12      4       host flags, written by the host before the guest starts:
//                   bit 0 the host has no window, so time is virtual
//   16      4       mode: 0 text 80x25, 1 graphics 640x480 in 16 colours
//                   (anything else is taken as text)
//   20      4       pointer x, graphics pixels (cut to 0-639)
//   24      4       pointer y (cut to 0-479)
//   28      4       flags: bit 0 pointer shown, bit 1 text cursor shown
//   32      4       text cursor row, 0-24 (cut to that)
//   36      4       text cursor column, 0-79 (cut to that)
//   40      24      reserved, 0
//   64      153600  graphics: four bit planes of 38,400 bytes (blue, green,
//                   red, intensity), 80 bytes a row, leftmost pixel in the
//                   most significant bit
//   153664  4000    text: 25 rows of 80 cells, a cell being the character
//                   (code page 437) and its attribute (bits 0-3 foreground,
//                   4-6 background colour)
//   157664  4       the input script's place: the length of its text, 0-252
//                   (0: none kept; a longer length counts as none)
//   157668  252     the place as text, as NELVO_SCRIPT_POS holds it: lines
//                   "action N", "mouse X Y BUTTONS", "clock SECONDS" and,
//                   while a wait is under way, "waiting SECONDS"
//
// The place goes with the display: the host writes its player's place
// before the go, the guest takes it up at its start and writes where it
// left off when it ends, and the host takes that up when it ends the
// connection. A place that does not read as one is ignored, and its
// numbers are cut to what the script has (the action) or can mean.
//
// Messages are kMessageBytes long: a 32-bit type and three 32-bit signed
// values a, b, c (unused ones 0).
//   host to guest:
//     kGo       the first message: the guest may begin its run (a guest
//               started ahead of its turn waits for it before it does
//               anything)
//     kKey      a: length 1 or 2, b: first byte, c: second byte (0 followed by
//               a scan character for extended keys, as the BIOS gives them)
//     kMove     a: x, b: y, in graphics pixels
//     kButtons  a: bit 0 left, bit 1 right
//     kClose    the window was closed
//     kShown    the host has taken the frame; the guest may write the next
//     kPing     are you there? The guest answers kPong at its next poll.
//               The host sends one at most about once a second while it
//               serves the guest, and only once the last was answered.
//   guest to host:
//     kFrame    the screen holds a whole new frame; the guest writes nothing
//               into the screen until kShown comes back
//     kWarp     a: x, b: y: the mouse driver moved the pointer itself
//     kBegun    the go has come: the guest's first message, sent the moment
//               it reads the go, before its program does anything (a host
//               that lets a waiting guest begin waits a second for it)
//     kPong     the answer to kPing
// Anything else, or a message of another length, ends the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.h"

namespace pc::detail {
struct HostEvent;
}

namespace pc::detail::link {

constexpr char kMagic[8] = {'N', 'E', 'L', 'V', 'O', 'S', 'C', 'R'};
constexpr uint32_t kFormat = 2;

constexpr size_t kMagicAt = 0;
constexpr size_t kFormatAt = 8;
constexpr size_t kHostFlagsAt = 12;
constexpr size_t kModeAt = 16;
constexpr size_t kPointerXAt = 20;
constexpr size_t kPointerYAt = 24;
constexpr size_t kFlagsAt = 28;
constexpr size_t kCursorRowAt = 32;
constexpr size_t kCursorColAt = 36;
constexpr size_t kPlanesAt = 64;
constexpr size_t kTextAt = kPlanesAt + 4 * kPlaneBytes;
constexpr size_t kPlaceAt = kTextAt + 25 * 80 * 2;
constexpr size_t kPlaceTextAt = kPlaceAt + 4;
constexpr size_t kPlaceTextBytes = 252;
constexpr size_t kScreenBytes = kPlaceTextAt + kPlaceTextBytes;
static_assert(kTextAt == 153664 && kPlaceAt == 157664 && kScreenBytes == 157920,
              "the offsets the table above gives");

constexpr uint32_t kHostVirtualTime = 1;
constexpr uint32_t kPointerShown = 1;
constexpr uint32_t kCursorShown = 2;

enum Type : uint32_t {
    kKey = 1,
    kMove = 2,
    kButtons = 3,
    kClose = 4,
    kShown = 5,
    kGo = 6,
    kPing = 7,
    kFrame = 16,
    kWarp = 17,
    kBegun = 18,
    kPong = 19,
};

struct Message {
    uint32_t type = 0;
    int32_t a = 0, b = 0, c = 0;
};
constexpr size_t kMessageBytes = 16;

// The name of the environment variable that carries the two descriptors.
constexpr const char* kEnvironmentName = "NELVO_DISPLAY";

// Little-endian fields of the shared screen.
inline uint32_t Get32(const uint8_t* screen, size_t at) {
    return static_cast<uint32_t>(screen[at]) | static_cast<uint32_t>(screen[at + 1]) << 8 |
           static_cast<uint32_t>(screen[at + 2]) << 16 |
           static_cast<uint32_t>(screen[at + 3]) << 24;
}
inline void Put32(uint8_t* screen, size_t at, uint32_t value) {
    screen[at] = static_cast<uint8_t>(value);
    screen[at + 1] = static_cast<uint8_t>(value >> 8);
    screen[at + 2] = static_cast<uint8_t>(value >> 16);
    screen[at + 3] = static_cast<uint8_t>(value >> 24);
}

// One message, without waiting. Send returns false when the socket cannot
// take it now (or is broken).
bool Send(int socket, const Message& m);
// Receive: 1 a message, 0 none waiting, -1 the connection is closed, -2 it
// carried something that is not a message.
int Receive(int socket, Message& m);

// Host input as its message: false for what the connection does not carry
// (a key that is not one or two bytes, the wheel, the shift keys). And back:
// false when the message is not input.
bool InputMessage(const HostEvent& event, Message& m);
bool InputOfMessage(const Message& m, HostEvent& event);

// The frame in the shared screen and the machine's own screen state.
void WriteFrame(uint8_t* screen);       // the machine's screen into the shared one
void ReadFrame(const uint8_t* screen);  // the shared screen onto the machine's

// The input script's place in the shared screen: "" when none is kept, or
// when the length there is beyond the block. Writing a text longer than
// the block keeps none.
std::string ReadPlace(const uint8_t* screen);
void WritePlace(uint8_t* screen, const std::string& place);

}  // namespace pc::detail::link
