// The keys of the PC's keyboard that type no text: their scan codes (as the
// BIOS knows them), which of them the keyboard sends after E0h, and what the
// BIOS buffer holds for them. The back ends and the input script name keys
// through this one table.
#pragma once

#include <string>

#include "platform.h"

namespace pc::detail {

struct PcKey {
    const char* name;  // as the input script writes it, in small letters
    int scan;
    bool grey;
    const char* bios;  // what Inkey gives: a character, or 0 and the scan character; "" for none
    int biosSize;
    const char* text;  // what it types ("" for none)
};

// The key of that name ("up", "f12", "kp7", ...); nullptr when there is none.
const PcKey* FindPcKey(const std::string& lowerName);

// A key press of that key with those modifiers, as the keyboard gives it.
KeyStroke StrokeOf(const PcKey& key, bool shift, bool ctrl, bool alt);

// What a key that types ASCII types with Shift held, on the PC's US keyboard.
char Shifted(char c);

// The BIOS's character for Ctrl and that key, as Inkey gives it: Ctrl and a
// letter give its control code; other keys give nothing.
std::string CtrlKey(char c);

// Whether Ctrl and a key that types c type a control code on X (@ to ~,
// the blank, 2 to 8 and /); with the others X types c itself.
bool XTypesControl(char c);

}  // namespace pc::detail
