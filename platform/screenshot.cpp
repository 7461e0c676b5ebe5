// Screenshots for the script player and NELVO_SHOT: PNG files of what the
// screen shows, and the text screen as plain text.
#include <png.h>

#include <cstdio>
#include <vector>

#include "hub.h"
#include "platform.h"

namespace pc::detail {

// libpng reports errors by a long jump back into this function: nothing in
// it has a destructor to skip, the buffers belong to the caller.
static bool EncodePng(std::FILE* out, const uint32_t* pixels, int width, int height,
                      png_byte* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[y * width + x];
            row[x * 3] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteScreenPng(const std::string& hostFile, bool withPointer) {
    std::vector<uint32_t> pixels(kScreenWidth * kScreenHeight);
    int width = 0, height = 0;
    RenderRgb(pixels.data(), width, height, withPointer);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);

    std::FILE* out = std::fopen(hostFile.c_str(), "wbe");
    if (!out) return false;
    bool encoded = EncodePng(out, pixels.data(), width, height, row.data());
    return std::fclose(out) == 0 && encoded;
}

bool WriteTextScreen(const std::string& hostFile) {
    std::FILE* out = std::fopen(hostFile.c_str(), "wbe");
    if (!out) return false;
    for (int row = 0; row < 25; ++row)
        std::fprintf(out, "%s\n", Utf8FromCp437(TextRow(row)).c_str());
    return std::fclose(out) == 0;
}

}  // namespace pc::detail
