// The BIOS keyboard buffer: room for 15 keys, each a character or an
// extended key (byte 0 and the scan-code character), with what the keyboard
// told of it for the programs that read keys whole (ReadKey).
#include <deque>

#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

constexpr size_t kBufferKeys = 15;
std::deque<KeyStroke>& Buffer() {
    return detail::TheMachine().keyboard.buffer;
}

}  // namespace

std::string Inkey() {
    detail::OnPoll(detail::Poll::Key);
    // Keys the BIOS has no code for are not in its buffer.
    while (!Buffer().empty() && Buffer().front().key.empty()) Buffer().pop_front();
    if (Buffer().empty()) {
        detail::KeyConsumedByProgram(false);
        return std::string();
    }
    std::string key = Buffer().front().key;
    Buffer().pop_front();
    detail::KeyConsumedByProgram(true);
    return key;
}

bool ReadKey(KeyStroke& press) {
    detail::OnPoll(detail::Poll::Key);
    if (Buffer().empty()) {
        detail::KeyConsumedByProgram(false);
        return false;
    }
    press = Buffer().front();
    Buffer().pop_front();
    detail::KeyConsumedByProgram(true);
    return true;
}

bool StuffKey(const std::string& key) {
    if (key.empty() || Buffer().size() >= kBufferKeys) return false;
    KeyStroke press;
    press.key = key;
    Buffer().push_back(press);
    return true;
}

uint8_t ShiftFlags() {
    return detail::TheMachine().keyboard.shiftFlags;
}

namespace detail {

void KeyboardInput(const KeyStroke& press) {
    if (press.key.empty() && press.text.empty() && !press.scan) return;
    // A full buffer drops the key, as the BIOS did (with a beep).
    if (Buffer().size() >= kBufferKeys) return;
    Buffer().push_back(press);
    NoteHostInput();
}

bool KeyBufferEmpty() {
    return Buffer().empty();
}

}  // namespace detail

}  // namespace pc
