// DrawIcon on any bytes as DATA\IMAGES\FUZZ.BIF. The two bytes after "NBIF"
// and its version (offsets 5 and 6, not interpreted when drawing) also place
// the icon, so that pictures partly or wholly off the screen come up too.
// Checked: the record is 31 x 31 afterwards; a whole picture puts exactly
// its values on the screen (negative ones leave the background); anything
// shorter gives the placeholder; an empty file is deleted.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_install.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

constexpr int kBackground = 9;
constexpr size_t kWhole = 9 + 2048;

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::InstallRoot();
        pc::GraphicsMode();
        return true;
    }();
    (void)ready;

    fuzz::Put("DATA/IMAGES/FUZZ.BIF", data, size);
    IconType icon;
    icon.X = static_cast<int16_t>(size > 5 ? static_cast<int8_t>(data[5]) * 5 + 300 : 300);
    icon.Y = static_cast<int16_t>(size > 6 ? static_cast<int8_t>(data[6]) * 4 + 220 : 220);
    icon.Width = static_cast<int16_t>(size);
    icon.Height = -1;
    icon.ImageName.Store("FUZZ");
    const int x = icon.X, y = icon.Y;
    pc::FillBox(x - 2, y - 2, x + 33, y + 33, kBackground);

    DrawIcon(icon);

    Check(icon.Width == 31 && icon.Height == 31);
    if (size == 0) Check(!pc::FileExistsOnDisk("C:\\NELVO\\DATA\\IMAGES\\FUZZ.BIF"));
    // The icon and a frame round it in one read; off the screen reads 0.
    pc::Block block;
    pc::GetBlock(x - 2, y - 2, x + 33, y + 33, block);
    Check(block.width == 36 && block.height == 36);
    for (int r = -2; r < 34; ++r) {
        for (int c = -2; c < 34; ++c) {
            const int px = x + c, py = y + r;
            if (px < 0 || py < 0 || px >= pc::kScreenWidth || py >= pc::kScreenHeight) {
                continue;  // off the screen
            }
            // Every 37th pixel through Point too.
            const int got = block.pixels[static_cast<size_t>((r + 2) * 36 + c + 2)];
            if ((r * 36 + c) % 37 == 0) Check(pc::Point(px, py) == got);
            int want = kBackground;
            const bool inside = r >= 0 && r < 32 && c >= 0 && c < 32;
            if (size >= kWhole) {
                if (inside) {
                    const size_t at = 9 + 2 * static_cast<size_t>(r * 32 + c);
                    const int v =
                        static_cast<int16_t>(static_cast<uint16_t>(data[at] | data[at + 1] << 8));
                    if (v >= 0) want = v & 15;
                }
            } else if (inside) {
                // The placeholder: a black outline round a red square (the
                // test install has no fonts, so no lettering).
                want = r == 0 || r == 31 || c == 0 || c == 31 ? 0 : 4;
            }
            Check(got == want);
        }
    }
    return 0;
}
