// The font loader and the text routines on any font file. The same bytes
// serve as all three fonts: HEADING.FNT and SYSTEM.FNT are hard links to
// NORMAL.FNT, so one write an input puts the bytes in all three.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_install.h"
#include "nelvolib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::Put("DATA/FONTS/NORMAL.FNT", "", 0);
        for (const char* name : {"DATA/FONTS/HEADING.FNT", "DATA/FONTS/SYSTEM.FNT"}) {
            link(fuzz::HostFile("DATA/FONTS/NORMAL.FNT").c_str(), fuzz::HostFile(name).c_str());
        }
        pc::GraphicsMode();
        return true;
    }();
    (void)ready;

    fuzz::Put("DATA/FONTS/NORMAL.FNT", data, size);
    if (LoadFonts()) {
        std::string sample(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
        for (int16_t font = 0; font <= 4; ++font) TextWidth(sample, font);
        // The three fonts hold the same glyphs: one of them is drawn, and the
        // numbers that name no font.
        DrawText(sample, 10, 10, 15, static_cast<int16_t>(size % 3 + 1));
        DrawText(sample, 10, 10, 15, static_cast<int16_t>(size % 2 ? 0 : 4));
    }
    return 0;
}
