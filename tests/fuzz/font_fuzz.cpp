// The font loader and the text routines on any font file.
#include <cstddef>
#include <cstdint>

#include "fuzz_install.h"
#include "nelvolib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallRoot();
    static bool first = true;
    if (first) {
        first = false;
        pc::GraphicsMode();
    }
    // The same bytes serve as all three fonts.
    for (const char* name :
         {"DATA/FONTS/HEADING.FNT", "DATA/FONTS/NORMAL.FNT", "DATA/FONTS/SYSTEM.FNT"}) {
        fuzz::Put(name, data, size);
    }
    if (LoadFonts()) {
        std::string sample(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
        for (int16_t font = 0; font <= 4; ++font) {
            TextWidth(sample, font);
            DrawText(sample, 10, 10, 15, font);
        }
    }
    return 0;
}
