// A 32 x 32 icon from DATA\IMAGES, looked at at every drawing: its file is
// read again whenever it is not the same file as last time (same inode,
// length and modification time). A missing file, or one too short to hold a
// whole picture, gives a red placeholder marked IMG / ERR.
#include <cstdint>
#include <tuple>
#include <unordered_map>

#include "library_state.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

constexpr int kSide = 32;
constexpr long kHeaderBytes = 9;
constexpr long kPixelBytes = kSide * kSide * 2;
constexpr long kFileBytes = kHeaderBytes + kPixelBytes;  // anything after this is ignored
static_assert(kFileBytes == std::tuple_size_v<decltype(KeptIcon::bytes)>);

// The header and the 1024 pixel values, and the file's stamp; false when the
// file is not there, cannot be read or has fewer bytes (an empty one is
// removed, as the existence test does).
bool ReadImage(const std::string& path, uint8_t* bytes, pc::FileStamp& stamp) {
    int handle = pc::FileOpen(path, pc::FileMode::Input);
    if (!handle) return false;
    stamp = pc::StampOf(handle);
    long got = 0;
    while (got < kFileBytes) {
        long n = pc::FileRead(handle, bytes + got, kFileBytes - got);
        if (n <= 0) break;
        got += n;
    }
    pc::FileClose(handle);
    if (stamp.size == 0) FileExists(path);
    return got == kFileBytes;
}

void DrawPlaceholder(int x, int y) {
    MouseHide();
    pc::FillBox(x + 1, y + 1, x + 30, y + 30, 4);
    pc::Box(x, y, x + 31, y + 31, 0);
    MouseShow();
    DrawText("IMG", static_cast<int16_t>(x + 6), static_cast<int16_t>(y + 4), 15, 2);
    DrawText("ERR", static_cast<int16_t>(x + 6), static_cast<int16_t>(y + 19), 15, 2);
}

}  // namespace

void DrawIcon(IconType& icon) {
    icon.Width = 31;
    icon.Height = 31;
    const int x = icon.X, y = icon.Y;

    // A name without characters names no file: DOS has no file called ".BIF".
    const std::string name = icon.ImageName.Read();
    const std::string path = BasePath() + "DATA\\IMAGES\\" + name + ".BIF";
    if (name.empty()) {
        DrawPlaceholder(x, y);
        return;
    }
    std::unordered_map<std::string, KeptIcon>& icons = Library().icons;
    auto it = icons.find(path);
    // A kept icon is looked at; one not kept is read at once.
    if (it != icons.end() && !(it->second.stamp == pc::StampOf(path))) {
        icons.erase(it);
        it = icons.end();
    }
    if (it == icons.end()) {
        KeptIcon fresh;
        if (!ReadImage(path, fresh.bytes.data(), fresh.stamp)) {
            DrawPlaceholder(x, y);
            return;
        }
        if (icons.size() >= 256) icons.clear();
        it = icons.emplace(path, fresh).first;
    }

    const uint8_t* pixels = it->second.bytes.data() + kHeaderBytes;
    MouseHidden hidden;
    for (int c = 0; c < kSide; ++c) {
        for (int r = 0; r < kSide; ++r) {
            const int i = (r * kSide + c) * 2;
            const int value =
                static_cast<int16_t>(static_cast<uint16_t>(pixels[i] | pixels[i + 1] << 8));
            if (value >= 0) pc::PSet(x + c, y + r, value);  // negative: transparent
        }
    }
}
