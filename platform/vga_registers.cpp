// The VGA I/O ports the shell uses: the graphics controller's read map select,
// the sequencer's map mask and the input status register.
#include "machine.h"
#include "platform.h"

namespace pc {

static constexpr uint16_t kSequencerIndex = 0x3C4;
static constexpr uint16_t kSequencerData = 0x3C5;
static constexpr uint16_t kGraphicsIndex = 0x3CE;
static constexpr uint16_t kGraphicsData = 0x3CF;
static constexpr uint16_t kInputStatus = 0x3DA;

static constexpr uint8_t kMapMaskRegister = 2;  // sequencer
static constexpr uint8_t kReadMapRegister = 4;  // graphics controller

void OutPort(uint16_t port, uint8_t value) {
    detail::VgaState& v = detail::Vga();
    switch (port) {
        case kSequencerIndex:
            v.seqIndex = value;
            break;
        case kSequencerData:
            if (v.seqIndex == kMapMaskRegister) v.mapMask = value & 0x0F;
            break;
        case kGraphicsIndex:
            v.gcIndex = value;
            break;
        case kGraphicsData:
            if (v.gcIndex == kReadMapRegister) v.readMap = value & 0x03;
            break;
        default:
            break;  // nothing else is wired up
    }
}

uint8_t InPort(uint16_t port) {
    const detail::VgaState& v = detail::Vga();
    switch (port) {
        case kSequencerIndex:
            return v.seqIndex;
        case kSequencerData:
            // Registers other than the map mask are not modelled and read 0.
            return v.seqIndex == kMapMaskRegister ? v.mapMask : 0;
        case kGraphicsIndex:
            return v.gcIndex;
        case kGraphicsData:
            return v.gcIndex == kReadMapRegister ? v.readMap : 0;
        case kInputStatus:
            return detail::ReadInputStatus();
        default:
            return 0xFF;  // an empty bus
    }
}

}  // namespace pc
