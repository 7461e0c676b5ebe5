// Display memory at A000h as the CPU sees it in the 16-colour mode: one byte
// holds 8 pixels of one plane; the registers choose the planes.
#include "machine.h"
#include "platform.h"

namespace pc {

uint8_t PeekVideo(uint16_t offset) {
    const detail::VgaState& v = detail::Vga();
    if (offset >= kPlaneBytes) return 0;
    return v.planes[v.readMap & 3][offset];
}

void PokeVideo(uint16_t offset, uint8_t value) {
    detail::VgaState& v = detail::Vga();
    if (offset >= kPlaneBytes || (v.mapMask & 0x0F) == 0) return;
    for (int p = 0; p < 4; ++p) {
        if (v.mapMask & (1 << p)) v.planes[p][offset] = value;
    }
    ++v.changes;
}

}  // namespace pc
