// Turns a glyph's pixels into a string of the graphics macro language, and
// runs such strings back into pixels.
//
// A glyph string starts at the character's origin, draws its ink as straight
// lines and ends with a blind move to the next character's origin. The lines
// are runs of ink pixels, horizontal, vertical or diagonal ("R4", "D8", "F3";
// n + 1 pixels, "R0" is one pixel), joined by blind moves ("BR2", "BU5",
// "BE2", or "BM+2,-7" when the step is none of those). The encoder tries a few
// ways of covering the ink with runs, orders the runs to save moves, and keeps
// the shortest string.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace strokes {

struct Pixel {
    int x = 0;  // to the right of the origin
    int y = 0;  // below the origin (negative: above the base line)
    bool operator==(const Pixel&) const = default;
    auto operator<=>(const Pixel&) const = default;
};

// A string that draws exactly the given pixels (each at least once, nothing
// else) from the origin and leaves the position at (advance, 0).
std::string Encode(std::vector<Pixel> ink, int advance);

// Runs a string of the commands Encode writes (U D L R E F G H with a count,
// M with relative or absolute coordinates, the prefixes B and N), starting at
// (x, y) and calling plot for every pixel drawn. Leaves the end position in
// x and y. Returns false on anything else.
bool Run(const std::string& macro, int& x, int& y, const std::function<void(int, int)>& plot);

}  // namespace strokes
