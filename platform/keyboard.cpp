// The BIOS keyboard buffer: room for 15 keys, each a character or an
// extended key (byte 0 and the scan-code character).
#include <deque>

#include "backend.h"
#include "platform.h"

namespace pc {

namespace {

constexpr size_t kBufferKeys = 15;
std::deque<std::string> g_buffer;

}  // namespace

std::string Inkey() {
    detail::OnPoll(detail::Poll::Key);
    if (g_buffer.empty()) {
        detail::KeyConsumedByProgram(false);
        return std::string();
    }
    std::string key = g_buffer.front();
    g_buffer.pop_front();
    detail::KeyConsumedByProgram(true);
    return key;
}

namespace detail {

void HostKey(const std::string& key) {
    if (GuestKey(key)) return;
    // A full buffer drops the key, as the BIOS did (with a beep).
    if (key.empty() || g_buffer.size() >= kBufferKeys) return;
    g_buffer.push_back(key);
    NoteHostInput();
}

bool KeyBufferEmpty() {
    return g_buffer.empty();
}

}  // namespace detail

}  // namespace pc
