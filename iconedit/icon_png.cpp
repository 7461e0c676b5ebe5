// 32 x 32 PNG pictures to and from icon cells, through libpng's simplified interface, which
// keeps its error handling (a long jump) inside libpng: no frame of ours lies between.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "iconedit.h"

// The standard VGA palette, 8 bits a channel.
static constexpr uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Alpha below this is transparent.
static constexpr int kOpaqueFrom = 128;

// Callers must sort out transparent cells first: & 15 would turn -1 into 15, white.
uint32_t ColourRgb(int colour) {
    return kPalette[colour & 15];
}

// Takes the palette entry at the smallest squared distance; on a tie the lower number stays. Grey
// 128, 128, 128 lies 3 * 42 * 42 = 5292 from light grey (7) and 3 * 43 * 43 = 5547 from dark grey
// (8), so it becomes 7.
int16_t NearestColour(int red, int green, int blue) {
    int16_t best = 0;
    long bestDistance = -1;
    for (int16_t c = 0; c < 16; ++c) {
        const long dr = red - static_cast<int>(kPalette[c] >> 16);
        const long dg = green - static_cast<int>(kPalette[c] >> 8 & 0xFF);
        const long db = blue - static_cast<int>(kPalette[c] & 0xFF);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

// The chunks of a PNG file that make its picture: the critical ones, the
// transparency and the colour space's few fixed-size ones. Text, profiles
// and the rest say nothing a 16-colour icon can show, and libpng would take
// a chunk's length on trust (a chunk claiming 2 GB in a file of 178 bytes
// made it ask for 2 GB) and inflate a compressed one to whatever it holds.
// False, with why, when a chunk runs past the end of the file.
static bool PictureChunks(const uint8_t* data, size_t size, std::vector<uint8_t>& kept,
                          std::string& why) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    kept.assign(data, data + std::min<size_t>(size, 8));
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return true;  // libpng says what
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = static_cast<uint32_t>(data[at]) << 24 | data[at + 1] << 16 |
                                data[at + 2] << 8 | data[at + 3];
        if (length > size - at - 12) {
            why = "is damaged (a chunk runs past the end of the file).";
            return false;
        }
        const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        const bool critical = (type[0] & 0x20) == 0;
        if (critical || type == "tRNS" || type == "gAMA" || type == "sRGB" || type == "cHRM") {
            kept.insert(kept.end(), data + at, data + at + 12 + length);
        }
        at += 12 + length;
        if (type == "IEND") break;
    }
    return true;
}

bool DecodePng(const uint8_t* data, size_t size, IconCells& cells, std::string& why) {
    std::vector<uint8_t> picture;
    if (!PictureChunks(data, size, picture, why)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, picture.data(), picture.size())) {
        why = std::string("is not a PNG picture that can be read (") + image.message + ").";
        png_image_free(&image);
        return false;
    }
    if (image.width != kIconSide || image.height != kIconSide) {
        why = "is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
              " pixels; an icon is 32 x 32.";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        why = std::string("is damaged (") + image.message + ").";
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    for (int i = 0; i < kIconCells; ++i) {
        const uint8_t* p = &rgba[static_cast<size_t>(i) * 4];
        cells[i] = p[3] < kOpaqueFrom ? kTransparent : NearestColour(p[0], p[1], p[2]);
    }
    return true;
}

// Palette colours go out exactly, so DecodePng finds each again at distance 0, under the same
// number.
bool EncodePng(const IconCells& cells, std::vector<uint8_t>& png) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kIconCells) * 4, 0);
    for (int i = 0; i < kIconCells; ++i) {
        if (cells[i] < 0) continue;  // transparent: alpha 0
        const uint32_t rgb = ColourRgb(cells[i]);
        uint8_t* p = &rgba[static_cast<size_t>(i) * 4];
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
        p[3] = 255;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kIconSide;
    image.height = kIconSide;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // This pass stores no picture; it only works out how large the buffer must be.
    if (!png_image_write_get_memory_size(image, bytes, 0, rgba.data(), 0, nullptr)) return false;
    png.resize(bytes);
    if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, rgba.data(), 0, nullptr)) {
        return false;
    }
    // The call above has set bytes to the count it wrote, so the buffer is cut to that.
    png.resize(bytes);
    return true;
}
