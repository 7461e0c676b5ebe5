// The icon editor's readers on any bytes: as DATA\IMAGES\FUZZ.BIF and as
// DATA\IMAGES\FUZZ.PNG, through the files and straight from memory.
// Checked: a .BIF is read exactly when it holds a whole picture, and what is
// read is what the shell draws; whatever is read holds only colours 0-15 and
// transparent, and writes out and reads back the same; a refusal leaves the
// cells as they were and says why.
// Seeds: the shipped icons (scripts/fuzz.sh names them), and in
// corpus/iconedit .BIF files with bytes after the cells, one byte short, and
// with values beyond the colours; 32 x 32 PNGs written by the editor's Export
// (*-exported.png) and made from those by ImageMagick in the other colour
// types, 16 bits a channel and interlaced; one 33 x 32, and one cut short.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_install.h"
#include "iconedit.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Plausible(const IconCells& cells) {
    for (int16_t cell : cells) {
        if (cell != kTransparent && (cell < 0 || cell > 15)) return false;
    }
    return true;
}

// Cells that no reader makes, to see that a refusal leaves them alone.
const IconCells& Marked() {
    static const IconCells cells = [] {
        IconCells marked;
        marked.fill(99);
        return marked;
    }();
    return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallRoot();

    IconCells cells = Marked();
    const bool whole = ParseBif(data, size, cells);
    Check(whole == (size >= kBifBytes));
    if (whole) {
        Check(Plausible(cells));
        for (int i = 0; i < kIconCells; ++i) {
            const int v = static_cast<int16_t>(
                static_cast<uint16_t>(data[9 + 2 * i] | data[9 + 2 * i + 1] << 8));
            Check(cells[i] == (v < 0 ? kTransparent : v & 15));
        }
        const std::vector<uint8_t> bytes = BifBytes(cells);
        IconCells again = Marked();
        Check(ParseBif(bytes.data(), bytes.size(), again) && again == cells);
    } else {
        Check(cells == Marked());
    }
    fuzz::Put("DATA/IMAGES/FUZZ.BIF", data, size);
    IconCells fromFile = Marked();
    std::string why;
    const bool loaded = LoadIconFile("FUZZ", fromFile, why);
    Check(loaded == whole && (loaded ? fromFile == cells : fromFile == Marked() && !why.empty()));

    IconCells picture = Marked();
    const bool decoded = DecodePng(data, size, picture, why);
    if (decoded) {
        Check(Plausible(picture));
        std::vector<uint8_t> png;
        Check(EncodePng(picture, png));
        IconCells again = Marked();
        Check(DecodePng(png.data(), png.size(), again, why) && again == picture);
    } else {
        Check(picture == Marked() && !why.empty());
    }
    fuzz::Put("DATA/IMAGES/FUZZ.PNG", data, size);
    IconCells imported = Marked();
    const bool read = ImportPngFile("FUZZ", imported, why);
    Check(read == (decoded && static_cast<long>(size) <= kPngFileLimit));
    Check(read ? imported == picture : imported == Marked());
    return 0;
}
