/*
 * Holds the one VGA state and the one text state that callers share by reference, each built on
 * its first call.
 */
#include "machine.h"

namespace pc::detail {

VgaState& Vga() {
    static VgaState vga;
    return vga;
}

TextState& Text() {
    static TextState text;
    return text;
}

}  // namespace pc::detail
