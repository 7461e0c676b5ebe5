// The BIOS keyboard buffer: room for 15 keys, each a character or an
// extended key (byte 0 and the scan-code character).
#include <deque>

#include "hub.h"
#include "machine.h"
#include "platform.h"

namespace pc {

namespace {

constexpr size_t kBufferKeys = 15;
std::deque<std::string>& Buffer() {
    return detail::TheMachine().keyboard.buffer;
}

}  // namespace

std::string Inkey() {
    detail::OnPoll(detail::Poll::Key);
    if (Buffer().empty()) {
        detail::KeyConsumedByProgram(false);
        return std::string();
    }
    std::string key = Buffer().front();
    Buffer().pop_front();
    detail::KeyConsumedByProgram(true);
    return key;
}

bool StuffKey(const std::string& key) {
    if (key.empty() || Buffer().size() >= kBufferKeys) return false;
    Buffer().push_back(key);
    return true;
}

namespace detail {

void HostKey(const std::string& key) {
    if (GuestKey(key)) return;
    // A full buffer drops the key, as the BIOS did (with a beep).
    if (StuffKey(key)) NoteHostInput();
}

bool KeyBufferEmpty() {
    return Buffer().empty();
}

}  // namespace detail

}  // namespace pc
