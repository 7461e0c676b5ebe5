// The saved screen's plane files: the input, split four ways, as
// DATA\TEMP\FUZZ.BLU, .GRN, .RED and .INT, then RestoreScreen("FUZZ").
// Checked against a plain reading of the block format: a file that begins
// with FDh and a whole header puts the bytes it has (at most as many as its
// header says) into its plane from the header's offset on, wrapping inside
// the 64 KB segment and dropping what falls past the plane's 38,400 bytes;
// any other file leaves its plane as it was. The header's segment does not
// matter, as RestoreScreen names display memory itself.
//
// Then, for one input in eight (by length), SaveScreen and RestoreScreen must
// give back the planes as they were after the screen was wiped in between:
// the round trip does the same with any picture, and it writes and reads
// another eight files.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_install.h"
#include "machine.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

using Planes = std::array<std::array<uint8_t, pc::kPlaneBytes>, 4>;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The planes as the CPU reads them, one read map select after the other.
void ReadPlanes(Planes& planes) {
    for (int plane = 0; plane < 4; ++plane) {
        pc::OutPort(0x3CE, 4);
        pc::OutPort(0x3CF, static_cast<uint8_t>(plane));
        pc::detail::CopyFromVideo(0, planes[plane].data(), pc::kPlaneBytes);
    }
    pc::OutPort(0x3CE, 4);
    pc::OutPort(0x3CF, 0);
}

// What a block file does to its plane.
void Load(std::array<uint8_t, pc::kPlaneBytes>& plane, const uint8_t* bytes, size_t size) {
    if (size < 7 || bytes[0] != 0xFD) return;
    const unsigned offset = bytes[3] | bytes[4] << 8;
    const size_t length = bytes[5] | bytes[6] << 8;
    const size_t got = size - 7 < length ? size - 7 : length;
    for (size_t i = 0; i < got; ++i) {
        const unsigned at = (offset + i) & 0xFFFF;
        if (at < pc::kPlaneBytes) plane[at] = bytes[7 + i];
    }
}

// Every plane filled with a byte of its own, through the map mask; planes,
// when given, gets the same bytes.
void Fill(uint8_t seed, Planes* planes = nullptr) {
    static uint8_t bytes[pc::kPlaneBytes];
    for (int plane = 0; plane < 4; ++plane) {
        uint8_t* fill = planes ? (*planes)[plane].data() : bytes;
        std::memset(fill, seed + plane * 61, pc::kPlaneBytes);
        pc::OutPort(0x3C4, 2);
        pc::OutPort(0x3C5, static_cast<uint8_t>(1 << plane));
        pc::detail::CopyToVideo(0, fill, pc::kPlaneBytes);
    }
    pc::OutPort(0x3C4, 2);
    pc::OutPort(0x3C5, 15);
}

// A few pixels through the public readers, against the planes.
void CheckPixels(const Planes& planes, unsigned seed) {
    for (int i = 0; i < 16; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>(seed >> 8) % pc::kScreenWidth;
        const int y = static_cast<int>(seed >> 20) % pc::kScreenHeight;
        const int byte = y * 80 + x / 8;
        const int bit = 0x80 >> (x % 8);
        int colour = 0;
        for (int p = 0; p < 4; ++p) colour |= (planes[p][byte] & bit) ? 1 << p : 0;
        Check(pc::Point(x, y) == colour);
        pc::OutPort(0x3CE, 4);
        pc::OutPort(0x3CF, static_cast<uint8_t>(i & 3));
        Check(pc::PeekVideo(static_cast<uint16_t>(byte)) == planes[i & 3][byte]);
    }
    pc::OutPort(0x3CE, 4);
    pc::OutPort(0x3CF, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Planes* before = nullptr;
    static Planes* after = nullptr;
    if (!before) {
        fuzz::InstallRoot();
        pc::GraphicsMode();
        before = new Planes;
        after = new Planes;
    }
    static const char* const kFiles[] = {"DATA/TEMP/FUZZ.BLU", "DATA/TEMP/FUZZ.GRN",
                                         "DATA/TEMP/FUZZ.RED", "DATA/TEMP/FUZZ.INT"};

    // A known picture underneath, different from input to input.
    Fill(static_cast<uint8_t>(size), before);

    // Four parts, the last taking what is left over.
    const size_t quarter = size / 4;
    for (int plane = 0; plane < 4; ++plane) {
        const size_t begin = plane * quarter;
        const size_t length = plane == 3 ? size - begin : quarter;
        fuzz::Put(kFiles[plane], data + begin, length);
        Load((*before)[plane], data + begin, length);
    }

    RestoreScreen("FUZZ");
    ReadPlanes(*after);
    for (int plane = 0; plane < 4; ++plane) Check((*before)[plane] == (*after)[plane]);
    CheckPixels(*after, static_cast<unsigned>(size));

    if (size % 8 == 0) {
        SaveScreen("ROUND");
        Fill(static_cast<uint8_t>(size + 1));
        RestoreScreen("ROUND");
        ReadPlanes(*before);
        for (int plane = 0; plane < 4; ++plane) Check((*before)[plane] == (*after)[plane]);
    }
    return 0;
}
