// A reader of X11 PCF bitmap fonts (Portable Compiled Format), plain or
// gzipped, as the misc-fixed fonts of Debian's xfonts-base come.
//
// Only what a converter of bitmap fonts needs is kept: the font's ascent and
// descent, its properties, and for each glyph its metrics and pixels. The
// tables read are METRICS (compressed or not), BITMAPS (any byte order, bit
// order, scan unit and row padding), BDF_ENCODINGS, PROPERTIES and the
// (BDF_)ACCELERATORS for the font-wide ascent and descent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pcf {

struct Glyph {
    // Pixel columns of the bitmap, relative to the glyph's origin: left..right-1.
    int left = 0;
    int right = 0;
    // Rows above the base line (ascent) and from the base line down (descent).
    int ascent = 0;
    int descent = 0;
    int advance = 0;  // the character width
    // (ascent + descent) rows of (right - left) bytes, 1 for ink, 0 for none.
    std::vector<uint8_t> pixels;

    int Width() const { return right - left; }
    int Height() const { return ascent + descent; }
    // Ink at column x (0 = the origin's column) and row y (0 = the base line's
    // row, the first row below the ascent; negative above it). False outside.
    bool Ink(int x, int y) const;
};

struct Font {
    int ascent = 0;   // font-wide, rows above the base line
    int descent = 0;  // font-wide, rows from the base line down
    // Properties by name; numbers are kept as their decimal text.
    std::map<std::string, std::string> properties;
    std::vector<Glyph> glyphs;
    std::map<uint32_t, int> encoding;  // character code -> index into glyphs

    // The glyph of a character code, or null when the font has none.
    const Glyph* Find(uint32_t code) const;
    std::string Property(const std::string& name) const;
};

// Reads a PCF file (gzipped or not). On failure returns nothing and, when
// error is given, a one-line reason.
std::optional<Font> Load(const std::string& path, std::string* error = nullptr);

}  // namespace pcf
