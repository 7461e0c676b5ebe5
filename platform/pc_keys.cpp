// The PC keyboard's keys that type no text (pc_keys.h).
#include "pc_keys.h"

#include <cctype>
#include <cstring>

namespace pc::detail {

namespace {

// Scan codes of the PC's keyboard (set 1). The keypad's keys without Num
// Lock are its digits' scan codes; the grey keys beside it send the same
// codes after E0h.
constexpr PcKey kKeys[] = {
    {"esc", 0x01, false, "\x1b", 1, ""},
    {"backspace", 0x0E, false, "\b", 1, ""},
    {"tab", 0x0F, false, "\t", 1, ""},
    {"enter", 0x1C, false, "\r", 1, ""},
    {"space", 0x39, false, " ", 1, " "},
    {"f1", 0x3B, false, "\0;", 2, ""},
    {"f2", 0x3C, false, "\0<", 2, ""},
    {"f3", 0x3D, false, "\0=", 2, ""},
    {"f4", 0x3E, false, "\0>", 2, ""},
    {"f5", 0x3F, false, "\0?", 2, ""},
    {"f6", 0x40, false, "\0@", 2, ""},
    {"f7", 0x41, false, "\0A", 2, ""},
    {"f8", 0x42, false, "\0B", 2, ""},
    {"f9", 0x43, false, "\0C", 2, ""},
    {"f10", 0x44, false, "\0D", 2, ""},
    {"f11", 0x57, false, "", 0, ""},
    {"f12", 0x58, false, "", 0, ""},
    {"home", 0x47, true, "\0G", 2, ""},
    {"up", 0x48, true, "\0H", 2, ""},
    {"pgup", 0x49, true, "\0I", 2, ""},
    {"left", 0x4B, true, "\0K", 2, ""},
    {"right", 0x4D, true, "\0M", 2, ""},
    {"end", 0x4F, true, "\0O", 2, ""},
    {"down", 0x50, true, "\0P", 2, ""},
    {"pgdn", 0x51, true, "\0Q", 2, ""},
    {"ins", 0x52, true, "\0R", 2, ""},
    {"del", 0x53, true, "\0S", 2, ""},
    // The keypad with Num Lock on types its digits.
    {"kp7", 0x47, false, "7", 1, "7"},
    {"kp8", 0x48, false, "8", 1, "8"},
    {"kp9", 0x49, false, "9", 1, "9"},
    {"kp-", 0x4A, false, "-", 1, "-"},
    {"kp4", 0x4B, false, "4", 1, "4"},
    {"kp5", 0x4C, false, "5", 1, "5"},
    {"kp6", 0x4D, false, "6", 1, "6"},
    {"kp+", 0x4E, false, "+", 1, "+"},
    {"kp1", 0x4F, false, "1", 1, "1"},
    {"kp2", 0x50, false, "2", 1, "2"},
    {"kp3", 0x51, false, "3", 1, "3"},
    {"kp0", 0x52, false, "0", 1, "0"},
    {"kp.", 0x53, false, ".", 1, "."},
    // Its 5 without Num Lock: nothing to the BIOS, Begin to a terminal.
    {"kpbegin", 0x4C, false, "", 0, ""},
    {"kp*", 0x37, false, "*", 1, "*"},
    {"kp/", 0x35, true, "/", 1, "/"},
    {"kpenter", 0x1C, true, "\r", 1, ""},
};

}  // namespace

const PcKey* FindPcKey(const std::string& lowerName) {
    for (const PcKey& key : kKeys) {
        if (lowerName == key.name) return &key;
    }
    return nullptr;
}

KeyStroke StrokeOf(const PcKey& key, bool shift, bool ctrl, bool alt) {
    KeyStroke press;
    press.key.assign(key.bios, static_cast<size_t>(key.biosSize));
    press.scan = key.scan;
    press.grey = key.grey;
    press.shift = shift;
    press.ctrl = ctrl;
    press.alt = alt;
    press.text = key.text;
    // Shift+Tab is a key of its own to the BIOS.
    if (key.scan == 0x0F && shift) press.key.assign("\0\x0f", 2);
    return press;
}

char Shifted(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    static const char kPlain[] = "`1234567890-=[]\\;',./";
    static const char kShift[] = "~!@#$%^&*()_+{}|:\"<>?";
    const char* at = std::strchr(kPlain, c);
    return at && c ? kShift[at - kPlain] : c;
}

std::string CtrlKey(char c) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'z') return std::string(1, static_cast<char>(lower - 'a' + 1));
    return std::string();
}

bool XTypesControl(char c) {
    return (c >= '@' && c <= '~') || c == ' ' || (c >= '2' && c <= '8') || c == '/';
}

}  // namespace pc::detail
