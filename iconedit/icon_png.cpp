// 32 x 32 PNG pictures to and from icon cells, through libpng's simplified interface, which
// keeps its error handling (a long jump) inside libpng: no frame of ours lies between.
#include <png.h>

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

bool DecodePng(const uint8_t* data, size_t size, IconCells& cells, std::string& why) {
    png_image image;
    // libpng wants the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        why = std::string("is not a PNG picture that can be read (") + image.message + ").";
        png_image_free(&image);
        return false;
    }
    // Only the header has been read so far, so a picture of the wrong size is refused before
    // memory is taken for its pixels.
    if (image.width != kIconSide || image.height != kIconSide) {
        why = "is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
              " pixels; an icon is 32 x 32.";
        png_image_free(&image);
        return false;
    }
    // Set between the two calls, this has libpng convert whatever layout the file uses to four
    // bytes a pixel, the only one the loop below knows.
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
        // Alpha 127 gives a transparent cell, 128 an opaque one, whose colour is matched without
        // any blending.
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
