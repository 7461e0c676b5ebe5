// Saving the whole screen to disk and putting it back, a bit plane a file,
// straight from and into display memory.
#include "nelvolib.h"
#include "platform.h"

namespace {

constexpr const char* kPlaneFiles[] = {".BLU", ".GRN", ".RED", ".INT"};
constexpr uint16_t kVideoSegment = 0xA000;

std::string PlaneFile(const std::string& name, int plane) {
    return BasePath() + "DATA\\TEMP\\" + name + kPlaneFiles[plane];
}

}  // namespace

void SaveScreen(const std::string& name) {
    MouseHidden hidden;
    for (int plane = 0; plane < 4; ++plane) {
        pc::OutPort(0x3CE, 4);  // read map select
        pc::OutPort(0x3CF, static_cast<uint8_t>(plane));
        pc::BSave(PlaneFile(name, plane), kVideoSegment, 0, pc::kPlaneBytes);
    }
    pc::OutPort(0x3CE, 4);
    pc::OutPort(0x3CF, 0);
}

void RestoreScreen(const std::string& name) {
    MouseHidden hidden;
    for (int plane = 0; plane < 4; ++plane) {
        pc::OutPort(0x3C4, 2);  // map mask
        pc::OutPort(0x3C5, static_cast<uint8_t>(1 << plane));
        // A missing or damaged file leaves its plane as it was.
        pc::BLoad(PlaneFile(name, plane), kVideoSegment);
    }
    pc::OutPort(0x3C4, 2);
    pc::OutPort(0x3C5, 15);
}
