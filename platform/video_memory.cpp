// Display memory at A000h as the CPU sees it in the 16-colour mode: one byte
// holds 8 pixels of one plane; the registers choose the planes.
#include <algorithm>
#include <cstring>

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

namespace detail {

void CopyToVideo(uint16_t offset, const uint8_t* bytes, long count) {
    VgaState& v = Vga();
    // Offsets wrap inside the segment, as the CPU's do; past the planes
    // nothing is stored.
    for (long i = 0; i < count;) {
        uint16_t at = static_cast<uint16_t>(offset + i);
        long run = std::min<long>(count - i, 0x10000 - at);
        long stored = at < kPlaneBytes ? std::min<long>(run, kPlaneBytes - at) : 0;
        if (stored > 0 && (v.mapMask & 0x0F)) {
            for (int p = 0; p < 4; ++p) {
                if (v.mapMask & (1 << p)) std::memcpy(v.planes[p] + at, bytes + i, stored);
            }
            ++v.changes;
        }
        i += run;
    }
}

void CopyFromVideo(uint16_t offset, uint8_t* bytes, long count) {
    const VgaState& v = Vga();
    for (long i = 0; i < count;) {
        uint16_t at = static_cast<uint16_t>(offset + i);
        long run = std::min<long>(count - i, 0x10000 - at);
        long stored = at < kPlaneBytes ? std::min<long>(run, kPlaneBytes - at) : 0;
        if (stored > 0) std::memcpy(bytes + i, v.planes[v.readMap & 3] + at, stored);
        std::memset(bytes + i + stored, 0, run - stored);
        i += run;
    }
}

}  // namespace detail

}  // namespace pc
