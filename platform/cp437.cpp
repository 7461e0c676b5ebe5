// The PC's character set, code page 437, against Unicode, and the nearest
// code page 437 character for a Unicode one it lacks.
#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "platform.h"

namespace pc {

namespace {

// Codes 1-31 are the symbols the display adapter shows for the control
// characters; 32-126 are ASCII; 127 is the house.
constexpr uint16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Codes 128-255, stored from index 0, so code 128 (0x00C7) is at kHigh[0]. The order is the code
// order and must stay so.
constexpr uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The symbols above 126, sorted by code point for the reverse look-up.
using Pair = std::pair<uint16_t, uint8_t>;
// The array has exactly 31 + 1 + 128 = 160 places: codes 1-31, the house, and the high half. Code
// 0 has no symbol and is left out.
constexpr std::array<Pair, 160> SortedSymbols() {
    std::array<Pair, 160> pairs{};
    size_t n = 0;
    for (int code = 1; code < 32; ++code) pairs[n++] = {kLow[code], static_cast<uint8_t>(code)};
    pairs[n++] = {0x2302, 127};
    for (int code = 128; code < 256; ++code)
        pairs[n++] = {kHigh[code - 128], static_cast<uint8_t>(code)};
    // Pairs compare by code point first, which is the order the binary search in Cp437FromUnicode
    // relies on.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}
constexpr std::array<Pair, 160> kSorted = SortedSymbols();

constexpr uint8_t FromSymbols(uint32_t codePoint) {
    if (codePoint >= 32 && codePoint < 127) return static_cast<uint8_t>(codePoint);
    if (codePoint == 0 || codePoint >= 0xFFFF) return 0;
    auto it =
        std::lower_bound(kSorted.begin(), kSorted.end(), Pair{static_cast<uint16_t>(codePoint), 0});
    return it != kSorted.end() && it->first == codePoint ? it->second : 0;
}

// ---------------------------------------------------------------------------
// The nearest character for one code page 437 lacks, from a table of
// fallbacks and from the letters Unicode composes of a letter and a mark.

// A run of code points and the code page 437 character they are shown as.
// In a series the first has the code given and each one after it the next
// code (the fullwidth forms of ASCII, the superscript digits).
struct Fallback {
    uint16_t first;
    uint16_t last;
    uint8_t code;
    bool series;
    constexpr Fallback(uint16_t codePoint, uint8_t c)
        : first(codePoint), last(codePoint), code(c), series(false) {}
    constexpr Fallback(uint16_t f, uint16_t l, uint8_t c, bool s = false)
        : first(f), last(l), code(c), series(s) {}
};
constexpr bool kSeries = true;

// Code page 437's arrows, lines, blocks and shapes, by name.
constexpr uint8_t kUp = 0x18, kDown = 0x19, kRight = 0x1A, kLeft = 0x1B;
constexpr uint8_t kLeftRight = 0x1D, kUpDown = 0x12;
constexpr uint8_t kToRight = 0x10, kToLeft = 0x11, kToUp = 0x1E, kToDown = 0x1F;
constexpr uint8_t kHorizontal = 0xC4, kVertical = 0xB3;
constexpr uint8_t kDownRight = 0xDA, kDownLeft = 0xBF, kUpRight = 0xC0, kUpLeft = 0xD9;
constexpr uint8_t kVerticalRight = 0xC3, kVerticalLeft = 0xB4;
constexpr uint8_t kDownHorizontal = 0xC2, kUpHorizontal = 0xC1, kCross = 0xC5;
constexpr uint8_t kDoubleVertical = 0xBA;
constexpr uint8_t kFull = 0xDB, kLowerHalf = 0xDC, kLeftHalf = 0xDD, kRightHalf = 0xDE,
                  kUpperHalf = 0xDF, kMediumShade = 0xB1;
constexpr uint8_t kBullet = 0x07, kCircle = 0x09, kSquare = 0xFE, kDiamond = 0x04;
constexpr uint8_t kRoot = 0xFB, kDegree = 0xF8, kMiddleDot = 0xFA;

// Sorted by code point. Characters code page 437 has are not here (the
// checks below make sure). Some choices:
// - The ellipsis is a full stop: its dots sit on the base line, and a
//   middle dot would read as another sign.
// - The euro is E, of the capitals' height and with a bar as the euro has;
//   epsilon (0xEE) is a small letter in the text font and reads as Greek.
// - Not equal is #, the not-equal of Modula-2 and an equals sign crossed;
//   = would say the opposite.
// - The control pictures (DEC's special graphics show HT, FF, CR, LF, VT)
//   are the symbols the PC itself shows for those control codes (HT a
//   circle, LF an inverse circle, VT the male sign, FF the female sign, CR a
//   note), and the picture of delete the house it shows for 127. The
//   newline picture is the pilcrow.
// - The thinnest eighth blocks are the thin glyph at their edge: the lower
//   ones the low line, the left and right ones the light vertical line
//   (which indent guides drawn with them still show as lines); the upper
//   eighth, with no thin glyph at the top, is the upper half block. Other
//   blocks are the half or full block of the nearest size, a tie going to
//   the larger; a lone quadrant is the half block of its row, three
//   quadrants the full block, and the two diagonal pairs the medium shade.
// - Heavy lines are light ones, the arms of mixed light and heavy lines as
//   well: double lines for the heavy ones would not join the light lines
//   across a table with a heavy head, as code page 437 has no form for most
//   of those mixes. Rounded corners are square ones, dashed lines whole.
// - A fraction code page 437 lacks (three quarters, a third) is not here:
//   the halves and quarters it has would show a wrong number.
// clang-format off
constexpr Fallback kFallbacks[] = {
    // Latin-1 signs and the letters that have no decomposition.
    {0x00A4, 0x0F},  // currency sign as the sun, a ring with rays
    {0x00A6, '|'}, {0x00A8, '"'}, {0x00A9, 'c'}, {0x00AD, '-'}, {0x00AE, 'r'}, {0x00AF, '-'},
    {0x00B3, '3'}, {0x00B4, '\''}, {0x00B8, ','}, {0x00B9, '1'},
    {0x00D0, 'D'}, {0x00D7, 'x'}, {0x00D8, 'O'}, {0x00DE, 'P'},
    {0x00F0, 'd'}, {0x00F8, 'o'}, {0x00FE, 'p'},
    // Latin Extended-A's letters that have no decomposition, and Hungarian's
    // o and u with double acute as the ones with diaeresis.
    {0x0110, 'D'}, {0x0111, 'd'}, {0x0126, 'H'}, {0x0127, 'h'}, {0x0131, 'i'}, {0x0132, 'Y'},
    {0x0133, 'y'}, {0x0138, 'k'}, {0x013F, 'L'}, {0x0140, 'l'}, {0x0141, 'L'}, {0x0142, 'l'},
    {0x0149, 'n'}, {0x014A, 'N'}, {0x014B, 'n'}, {0x0150, 0x99}, {0x0151, 0x94}, {0x0152, 'O'},
    {0x0153, 'o'}, {0x0166, 'T'}, {0x0167, 't'}, {0x0170, 0x9A}, {0x0171, 0x81}, {0x017F, 's'},
    // Latin Extended-B.
    {0x0180, 'b'}, {0x0189, 'D'}, {0x0197, 'I'}, {0x019A, 'l'}, {0x01B5, 'Z'}, {0x01B6, 'z'},
    {0x01E4, 'G'}, {0x01E5, 'g'}, {0x0237, 'j'},
    // Spacing accents and modifier letters.
    {0x02B9, '\''}, {0x02BA, '"'}, {0x02BB, 0x02BD, '\''}, {0x02C6, '^'}, {0x02C8, '\''},
    {0x02CA, '\''}, {0x02CB, '`'}, {0x02CC, ','}, {0x02D0, ':'}, {0x02DA, kDegree},
    {0x02DC, '~'}, {0x02DD, '"'},
    // Greek capitals that look Latin, and beta, mu and the symbol forms of
    // phi and epsilon as code page 437's.
    {0x0391, 'A'}, {0x0392, 'B'}, {0x0395, 'E'}, {0x0396, 'Z'}, {0x0397, 'H'}, {0x0399, 'I'},
    {0x039A, 'K'}, {0x039C, 'M'}, {0x039D, 'N'}, {0x039F, 'O'}, {0x03A0, 0xE3}, {0x03A1, 'P'},
    {0x03A4, 'T'}, {0x03A5, 'Y'}, {0x03A7, 'X'}, {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x03BF, 'o'},
    {0x03D5, 0xED}, {0x03F5, 0xEE},
    // Cyrillic letters that look Latin.
    {0x0401, 'E'}, {0x0405, 'S'}, {0x0406, 'I'}, {0x0407, 'I'}, {0x0408, 'J'}, {0x0410, 'A'},
    {0x0412, 'B'}, {0x0415, 'E'}, {0x041A, 'K'}, {0x041C, 'M'}, {0x041D, 'H'}, {0x041E, 'O'},
    {0x0420, 'P'}, {0x0421, 'C'}, {0x0422, 'T'}, {0x0425, 'X'}, {0x0430, 'a'}, {0x0435, 'e'},
    {0x043E, 'o'}, {0x0440, 'p'}, {0x0441, 'c'}, {0x0443, 'y'}, {0x0445, 'x'}, {0x0451, 0x89},
    {0x0455, 's'}, {0x0456, 'i'}, {0x0457, 0x8B}, {0x0458, 'j'}, {0x04BB, 'h'},
    // The capital sharp s.
    {0x1E9E, 0xE1},
    // General punctuation: spaces of every width and the invisible
    // characters (zero width, joiners, direction marks) as blanks; hyphens
    // and dashes; quotation marks; daggers as plus signs.
    {0x2000, 0x200F, ' '}, {0x2010, 0x2015, '-'}, {0x2016, kDoubleVertical}, {0x2017, '_'},
    {0x2018, 0x201B, '\''}, {0x201C, 0x201F, '"'}, {0x2020, 0x2021, '+'}, {0x2023, kToRight},
    {0x2024, 0x2026, '.'}, {0x2027, kMiddleDot}, {0x2028, 0x202F, ' '}, {0x2030, 0x2031, '%'},
    {0x2032, '\''}, {0x2033, 0x2034, '"'}, {0x2035, '`'}, {0x2036, 0x2037, '"'}, {0x2038, '^'},
    {0x2039, '<'}, {0x203A, '>'}, {0x203E, '-'}, {0x2043, '-'}, {0x2044, '/'}, {0x204E, '*'},
    {0x2052, '%'}, {0x205F, 0x2064, ' '},
    // Superscripts and subscripts.
    {0x2070, '0'}, {0x2071, 'i'}, {0x2074, 0x2079, '4', kSeries}, {0x207A, '+'}, {0x207B, '-'},
    {0x207C, '='}, {0x207D, '('}, {0x207E, ')'}, {0x2080, 0x2089, '0', kSeries}, {0x208A, '+'},
    {0x208B, '-'}, {0x208C, '='}, {0x208D, '('}, {0x208E, ')'},
    // Currency and letterlike symbols.
    {0x20A4, 0x9C}, {0x20AC, 'E'}, {0x2113, 'l'}, {0x2116, 'N'}, {0x2122, 'T'}, {0x2126, 0xEA},
    {0x212A, 'K'}, {0x212B, 0x8F},
    // Arrows, by the way the head points; the diagonal ones by their rise or
    // fall, the circle and semicircle ones by where the head points at the
    // top.
    {0x2196, 0x2197, kUp}, {0x2198, 0x2199, kDown}, {0x219A, kLeft}, {0x219B, kRight},
    {0x219C, kLeft}, {0x219D, kRight}, {0x219E, kLeft}, {0x219F, kUp}, {0x21A0, kRight},
    {0x21A1, kDown}, {0x21A2, kLeft}, {0x21A3, kRight}, {0x21A4, kLeft}, {0x21A5, kUp},
    {0x21A6, kRight}, {0x21A7, kDown}, {0x21A9, kLeft}, {0x21AA, kRight}, {0x21AB, kLeft},
    {0x21AC, kRight}, {0x21AD, 0x21AE, kLeftRight}, {0x21AF, kDown}, {0x21B0, kLeft},
    {0x21B1, kRight}, {0x21B2, kLeft}, {0x21B3, kRight}, {0x21B4, kDown}, {0x21B5, 0x21B6, kLeft},
    {0x21B7, kRight}, {0x21B8, kUp}, {0x21B9, kLeftRight}, {0x21BA, kLeft}, {0x21BB, kRight},
    {0x21BC, 0x21BD, kLeft}, {0x21BE, 0x21BF, kUp}, {0x21C0, 0x21C1, kRight},
    {0x21C2, 0x21C3, kDown}, {0x21C4, kLeftRight}, {0x21C5, kUpDown}, {0x21C6, kLeftRight},
    {0x21C7, kLeft}, {0x21C8, kUp}, {0x21C9, kRight}, {0x21CA, kDown},
    {0x21CB, 0x21CC, kLeftRight}, {0x21CD, kLeft}, {0x21CE, kLeftRight}, {0x21CF, kRight},
    {0x21D0, kLeft}, {0x21D1, kUp}, {0x21D2, kRight}, {0x21D3, kDown}, {0x21D4, kLeftRight},
    {0x21D5, kUpDown}, {0x21D6, 0x21D7, kUp}, {0x21D8, 0x21D9, kDown}, {0x21DA, kLeft},
    {0x21DB, kRight}, {0x21DC, kLeft}, {0x21DD, kRight}, {0x21DE, kUp}, {0x21DF, kDown},
    {0x21E0, kLeft}, {0x21E1, kUp}, {0x21E2, kRight}, {0x21E3, kDown}, {0x21E4, kLeft},
    {0x21E5, kRight}, {0x21E6, kLeft}, {0x21E7, kUp}, {0x21E8, kRight}, {0x21E9, kDown},
    {0x21EA, 0x21EF, kUp}, {0x21F0, kRight}, {0x21F1, kUp}, {0x21F2, kDown}, {0x21F3, kUpDown},
    {0x21F4, kRight}, {0x21F5, kUpDown}, {0x21F6, kRight}, {0x21F7, kLeft}, {0x21F8, kRight},
    {0x21F9, kLeftRight}, {0x21FA, kLeft}, {0x21FB, kRight}, {0x21FC, kLeftRight},
    {0x21FD, kLeft}, {0x21FE, kRight}, {0x21FF, kLeftRight},
    // Mathematical operators: a few as the Greek letters and other signs the
    // PC has long stood them for (partial as delta, empty set as phi, element
    // of as epsilon, the integral as the florin, proportional to as alpha).
    {0x2202, 0xEB}, {0x2205, 0xED}, {0x2208, 0xEE}, {0x220F, 0xE3}, {0x2211, 0xE4},
    {0x2212, '-'}, {0x2213, 0xF1}, {0x2215, '/'}, {0x2216, '\\'}, {0x2217, '*'},
    {0x2218, kDegree}, {0x221B, 0x221C, kRoot}, {0x221D, 0xE0}, {0x2223, '|'},
    {0x2225, kDoubleVertical}, {0x2227, '^'}, {0x2228, 'v'}, {0x222A, 'U'}, {0x222B, 0x9F},
    {0x2236, ':'}, {0x223C, '~'}, {0x2243, 0xF7}, {0x2245, 0xF7}, {0x2260, '#'}, {0x2266, 0xF3},
    {0x2267, 0xF2}, {0x226A, 0xAE}, {0x226B, 0xAF}, {0x22C5, kMiddleDot}, {0x22C6, '*'},
    {0x22EE, ':'}, {0x22EF, kMiddleDot},
    // Technical: the diameter, ceilings and floors, angle brackets, and the
    // scan lines of DEC's special graphics (the one at the bottom as the low
    // line, the others as the line across the middle).
    {0x2300, 0xED}, {0x2308, '['}, {0x2309, ']'}, {0x230A, '['}, {0x230B, ']'}, {0x2329, '<'},
    {0x232A, '>'}, {0x23AF, kHorizontal}, {0x23BA, 0x23BC, kHorizontal}, {0x23BD, '_'},
    // Control pictures.
    {0x2401, 0x241F, 0x01, kSeries}, {0x2421, 0x7F}, {0x2423, '_'}, {0x2424, 0x14},
    // Box drawing.
    {0x2501, kHorizontal}, {0x2503, kVertical}, {0x2504, 0x2505, kHorizontal},
    {0x2506, 0x2507, kVertical}, {0x2508, 0x2509, kHorizontal}, {0x250A, 0x250B, kVertical},
    {0x250D, 0x250F, kDownRight}, {0x2511, 0x2513, kDownLeft}, {0x2515, 0x2517, kUpRight},
    {0x2519, 0x251B, kUpLeft}, {0x251D, 0x2523, kVerticalRight}, {0x2525, 0x252B, kVerticalLeft},
    {0x252D, 0x2533, kDownHorizontal}, {0x2535, 0x253B, kUpHorizontal}, {0x253D, 0x254B, kCross},
    {0x254C, 0x254D, kHorizontal}, {0x254E, 0x254F, kVertical}, {0x256D, kDownRight},
    {0x256E, kDownLeft}, {0x256F, kUpLeft}, {0x2570, kUpRight}, {0x2571, '/'}, {0x2572, '\\'},
    {0x2573, 'X'}, {0x2574, kHorizontal}, {0x2575, kVertical}, {0x2576, kHorizontal},
    {0x2577, kVertical}, {0x2578, kHorizontal}, {0x2579, kVertical}, {0x257A, kHorizontal},
    {0x257B, kVertical}, {0x257C, kHorizontal}, {0x257D, kVertical}, {0x257E, kHorizontal},
    {0x257F, kVertical},
    // Block elements.
    {0x2581, 0x2582, '_'}, {0x2583, kLowerHalf}, {0x2585, kLowerHalf}, {0x2586, 0x2587, kFull},
    {0x2589, 0x258A, kFull}, {0x258B, kLeftHalf}, {0x258D, 0x258E, kLeftHalf},
    {0x258F, kVertical}, {0x2594, kUpperHalf}, {0x2595, kVertical}, {0x2596, 0x2597, kLowerHalf},
    {0x2598, kUpperHalf}, {0x2599, kFull}, {0x259A, kMediumShade}, {0x259B, 0x259C, kFull},
    {0x259D, kUpperHalf}, {0x259E, kMediumShade}, {0x259F, kFull},
    // Geometric shapes: white (hollow) squares as the white circle, so that
    // an empty box still reads unlike a filled one; the triangles as code
    // page 437's, white or small alike; circles half black as the half
    // blocks on their black side.
    {0x25A1, 0x25A2, kCircle}, {0x25A3, kSquare}, {0x25A4, 0x25A9, kMediumShade},
    {0x25AA, kSquare}, {0x25AB, kCircle}, {0x25B3, 0x25B5, kToUp}, {0x25B6, 0x25B9, kToRight},
    {0x25BB, kToRight}, {0x25BD, 0x25BF, kToDown}, {0x25C0, 0x25C3, kToLeft}, {0x25C5, kToLeft},
    {0x25C6, 0x25C8, kDiamond}, {0x25C9, kBullet}, {0x25CA, kDiamond}, {0x25CC, kCircle},
    {0x25CE, kCircle}, {0x25CF, kBullet}, {0x25D0, kLeftHalf}, {0x25D1, kRightHalf},
    {0x25D2, kLowerHalf}, {0x25D3, kUpperHalf}, {0x25E6, kCircle}, {0x25EF, kCircle},
    {0x25FB, kCircle}, {0x25FC, kSquare}, {0x25FD, kCircle}, {0x25FE, kSquare},
    // Symbols and dingbats programs draw with: the sun, stars, ballot boxes,
    // white card suits as the black ones, notes, check and cross marks,
    // heavy angle quotes and arrows.
    {0x2600, 0x0F}, {0x2605, 0x2606, '*'}, {0x2610, kCircle}, {0x2611, kRoot}, {0x2612, 'x'},
    {0x2661, 0x03}, {0x2662, 0x04}, {0x2664, 0x06}, {0x2667, 0x05}, {0x2669, 0x0D},
    {0x266C, 0x0E}, {0x2713, 0x2714, kRoot}, {0x2715, 0x2718, 'x'}, {0x2764, 0x03},
    {0x276E, '<'}, {0x276F, '>'}, {0x2770, '<'}, {0x2771, '>'}, {0x2794, kRight},
    {0x279C, kRight}, {0x27A1, kRight}, {0x27E8, '<'}, {0x27E9, '>'}, {0x27F5, kLeft},
    {0x27F6, kRight}, {0x27F7, kLeftRight}, {0x27F8, kLeft}, {0x27F9, kRight},
    {0x27FA, kLeftRight}, {0x2A7D, 0xF3}, {0x2A7E, 0xF2}, {0x2B05, kLeft}, {0x2B06, kUp},
    {0x2B07, kDown}, {0x2B24, kBullet},
    // The ideographic space, the byte order mark (a zero-width no-break
    // space) and the fullwidth forms of ASCII.
    {0x3000, ' '}, {0xFEFF, ' '}, {0xFF01, 0xFF5E, '!', kSeries},
};
// clang-format on

// The combining marks the precomposed Latin letters are made of.
constexpr uint16_t kGrave = 0x0300, kAcute = 0x0301, kCircumflex = 0x0302, kTilde = 0x0303,
                   kMacron = 0x0304, kBreve = 0x0306, kDotAbove = 0x0307, kDiaeresis = 0x0308,
                   kHookAbove = 0x0309, kRingAbove = 0x030A, kDoubleAcute = 0x030B, kCaron = 0x030C,
                   kDoubleGrave = 0x030F, kInvertedBreve = 0x0311, kHorn = 0x031B,
                   kDotBelow = 0x0323, kDiaeresisBelow = 0x0324, kRingBelow = 0x0325,
                   kCommaBelow = 0x0326, kCedilla = 0x0327, kOgonek = 0x0328,
                   kCircumflexBelow = 0x032D, kBreveBelow = 0x032E, kTildeBelow = 0x0330,
                   kLineBelow = 0x0331;

// A precomposed letter as Unicode decomposes it: a letter and one mark.
struct Decomposition {
    uint16_t letter;
    uint16_t base;
    uint16_t mark;
};

// Every letter of Latin-1, Latin Extended-A, Latin Extended-B and Latin
// Extended Additional that Unicode decomposes into a letter and a mark. Each
// capital here stands for its small letter too, which follows it (in
// Latin-1, 20h after it) and is made of the small base letter and the same
// mark.
// clang-format off
constexpr Decomposition kCapitals[] = {
    // Latin-1.
    {0x00C0, 'A', kGrave}, {0x00C1, 'A', kAcute}, {0x00C2, 'A', kCircumflex}, {0x00C3, 'A', kTilde},
    {0x00C4, 'A', kDiaeresis}, {0x00C5, 'A', kRingAbove}, {0x00C7, 'C', kCedilla},
    {0x00C8, 'E', kGrave}, {0x00C9, 'E', kAcute}, {0x00CA, 'E', kCircumflex},
    {0x00CB, 'E', kDiaeresis}, {0x00CC, 'I', kGrave}, {0x00CD, 'I', kAcute},
    {0x00CE, 'I', kCircumflex}, {0x00CF, 'I', kDiaeresis}, {0x00D1, 'N', kTilde},
    {0x00D2, 'O', kGrave}, {0x00D3, 'O', kAcute}, {0x00D4, 'O', kCircumflex}, {0x00D5, 'O', kTilde},
    {0x00D6, 'O', kDiaeresis}, {0x00D9, 'U', kGrave}, {0x00DA, 'U', kAcute},
    {0x00DB, 'U', kCircumflex}, {0x00DC, 'U', kDiaeresis}, {0x00DD, 'Y', kAcute},
    // Latin Extended-A.
    {0x0100, 'A', kMacron}, {0x0102, 'A', kBreve}, {0x0104, 'A', kOgonek}, {0x0106, 'C', kAcute},
    {0x0108, 'C', kCircumflex}, {0x010A, 'C', kDotAbove}, {0x010C, 'C', kCaron},
    {0x010E, 'D', kCaron}, {0x0112, 'E', kMacron}, {0x0114, 'E', kBreve}, {0x0116, 'E', kDotAbove},
    {0x0118, 'E', kOgonek}, {0x011A, 'E', kCaron}, {0x011C, 'G', kCircumflex},
    {0x011E, 'G', kBreve}, {0x0120, 'G', kDotAbove}, {0x0122, 'G', kCedilla},
    {0x0124, 'H', kCircumflex}, {0x0128, 'I', kTilde}, {0x012A, 'I', kMacron},
    {0x012C, 'I', kBreve}, {0x012E, 'I', kOgonek}, {0x0134, 'J', kCircumflex},
    {0x0136, 'K', kCedilla}, {0x0139, 'L', kAcute}, {0x013B, 'L', kCedilla}, {0x013D, 'L', kCaron},
    {0x0143, 'N', kAcute}, {0x0145, 'N', kCedilla}, {0x0147, 'N', kCaron}, {0x014C, 'O', kMacron},
    {0x014E, 'O', kBreve}, {0x0150, 'O', kDoubleAcute}, {0x0154, 'R', kAcute},
    {0x0156, 'R', kCedilla}, {0x0158, 'R', kCaron}, {0x015A, 'S', kAcute},
    {0x015C, 'S', kCircumflex}, {0x015E, 'S', kCedilla}, {0x0160, 'S', kCaron},
    {0x0162, 'T', kCedilla}, {0x0164, 'T', kCaron}, {0x0168, 'U', kTilde}, {0x016A, 'U', kMacron},
    {0x016C, 'U', kBreve}, {0x016E, 'U', kRingAbove}, {0x0170, 'U', kDoubleAcute},
    {0x0172, 'U', kOgonek}, {0x0174, 'W', kCircumflex}, {0x0176, 'Y', kCircumflex},
    {0x0179, 'Z', kAcute}, {0x017B, 'Z', kDotAbove}, {0x017D, 'Z', kCaron},
    // Latin Extended-B.
    {0x01A0, 'O', kHorn}, {0x01AF, 'U', kHorn}, {0x01CD, 'A', kCaron}, {0x01CF, 'I', kCaron},
    {0x01D1, 'O', kCaron}, {0x01D3, 'U', kCaron}, {0x01D5, 0x00DC, kMacron},
    {0x01D7, 0x00DC, kAcute}, {0x01D9, 0x00DC, kCaron}, {0x01DB, 0x00DC, kGrave},
    {0x01DE, 0x00C4, kMacron}, {0x01E0, 0x0226, kMacron}, {0x01E2, 0x00C6, kMacron},
    {0x01E6, 'G', kCaron}, {0x01E8, 'K', kCaron}, {0x01EA, 'O', kOgonek}, {0x01EC, 0x01EA, kMacron},
    {0x01F4, 'G', kAcute}, {0x01F8, 'N', kGrave}, {0x01FA, 0x00C5, kAcute},
    {0x01FC, 0x00C6, kAcute}, {0x01FE, 0x00D8, kAcute}, {0x0200, 'A', kDoubleGrave},
    {0x0202, 'A', kInvertedBreve}, {0x0204, 'E', kDoubleGrave}, {0x0206, 'E', kInvertedBreve},
    {0x0208, 'I', kDoubleGrave}, {0x020A, 'I', kInvertedBreve}, {0x020C, 'O', kDoubleGrave},
    {0x020E, 'O', kInvertedBreve}, {0x0210, 'R', kDoubleGrave}, {0x0212, 'R', kInvertedBreve},
    {0x0214, 'U', kDoubleGrave}, {0x0216, 'U', kInvertedBreve}, {0x0218, 'S', kCommaBelow},
    {0x021A, 'T', kCommaBelow}, {0x021E, 'H', kCaron}, {0x0226, 'A', kDotAbove},
    {0x0228, 'E', kCedilla}, {0x022A, 0x00D6, kMacron}, {0x022C, 0x00D5, kMacron},
    {0x022E, 'O', kDotAbove}, {0x0230, 0x022E, kMacron}, {0x0232, 'Y', kMacron},
    // Latin Extended Additional.
    {0x1E00, 'A', kRingBelow}, {0x1E02, 'B', kDotAbove}, {0x1E04, 'B', kDotBelow},
    {0x1E06, 'B', kLineBelow}, {0x1E08, 0x00C7, kAcute}, {0x1E0A, 'D', kDotAbove},
    {0x1E0C, 'D', kDotBelow}, {0x1E0E, 'D', kLineBelow}, {0x1E10, 'D', kCedilla},
    {0x1E12, 'D', kCircumflexBelow}, {0x1E14, 0x0112, kGrave}, {0x1E16, 0x0112, kAcute},
    {0x1E18, 'E', kCircumflexBelow}, {0x1E1A, 'E', kTildeBelow}, {0x1E1C, 0x0228, kBreve},
    {0x1E1E, 'F', kDotAbove}, {0x1E20, 'G', kMacron}, {0x1E22, 'H', kDotAbove},
    {0x1E24, 'H', kDotBelow}, {0x1E26, 'H', kDiaeresis}, {0x1E28, 'H', kCedilla},
    {0x1E2A, 'H', kBreveBelow}, {0x1E2C, 'I', kTildeBelow}, {0x1E2E, 0x00CF, kAcute},
    {0x1E30, 'K', kAcute}, {0x1E32, 'K', kDotBelow}, {0x1E34, 'K', kLineBelow},
    {0x1E36, 'L', kDotBelow}, {0x1E38, 0x1E36, kMacron}, {0x1E3A, 'L', kLineBelow},
    {0x1E3C, 'L', kCircumflexBelow}, {0x1E3E, 'M', kAcute}, {0x1E40, 'M', kDotAbove},
    {0x1E42, 'M', kDotBelow}, {0x1E44, 'N', kDotAbove}, {0x1E46, 'N', kDotBelow},
    {0x1E48, 'N', kLineBelow}, {0x1E4A, 'N', kCircumflexBelow}, {0x1E4C, 0x00D5, kAcute},
    {0x1E4E, 0x00D5, kDiaeresis}, {0x1E50, 0x014C, kGrave}, {0x1E52, 0x014C, kAcute},
    {0x1E54, 'P', kAcute}, {0x1E56, 'P', kDotAbove}, {0x1E58, 'R', kDotAbove},
    {0x1E5A, 'R', kDotBelow}, {0x1E5C, 0x1E5A, kMacron}, {0x1E5E, 'R', kLineBelow},
    {0x1E60, 'S', kDotAbove}, {0x1E62, 'S', kDotBelow}, {0x1E64, 0x015A, kDotAbove},
    {0x1E66, 0x0160, kDotAbove}, {0x1E68, 0x1E62, kDotAbove}, {0x1E6A, 'T', kDotAbove},
    {0x1E6C, 'T', kDotBelow}, {0x1E6E, 'T', kLineBelow}, {0x1E70, 'T', kCircumflexBelow},
    {0x1E72, 'U', kDiaeresisBelow}, {0x1E74, 'U', kTildeBelow}, {0x1E76, 'U', kCircumflexBelow},
    {0x1E78, 0x0168, kAcute}, {0x1E7A, 0x016A, kDiaeresis}, {0x1E7C, 'V', kTilde},
    {0x1E7E, 'V', kDotBelow}, {0x1E80, 'W', kGrave}, {0x1E82, 'W', kAcute},
    {0x1E84, 'W', kDiaeresis}, {0x1E86, 'W', kDotAbove}, {0x1E88, 'W', kDotBelow},
    {0x1E8A, 'X', kDotAbove}, {0x1E8C, 'X', kDiaeresis}, {0x1E8E, 'Y', kDotAbove},
    {0x1E90, 'Z', kCircumflex}, {0x1E92, 'Z', kDotBelow}, {0x1E94, 'Z', kLineBelow},
    {0x1EA0, 'A', kDotBelow}, {0x1EA2, 'A', kHookAbove}, {0x1EA4, 0x00C2, kAcute},
    {0x1EA6, 0x00C2, kGrave}, {0x1EA8, 0x00C2, kHookAbove}, {0x1EAA, 0x00C2, kTilde},
    {0x1EAC, 0x1EA0, kCircumflex}, {0x1EAE, 0x0102, kAcute}, {0x1EB0, 0x0102, kGrave},
    {0x1EB2, 0x0102, kHookAbove}, {0x1EB4, 0x0102, kTilde}, {0x1EB6, 0x1EA0, kBreve},
    {0x1EB8, 'E', kDotBelow}, {0x1EBA, 'E', kHookAbove}, {0x1EBC, 'E', kTilde},
    {0x1EBE, 0x00CA, kAcute}, {0x1EC0, 0x00CA, kGrave}, {0x1EC2, 0x00CA, kHookAbove},
    {0x1EC4, 0x00CA, kTilde}, {0x1EC6, 0x1EB8, kCircumflex}, {0x1EC8, 'I', kHookAbove},
    {0x1ECA, 'I', kDotBelow}, {0x1ECC, 'O', kDotBelow}, {0x1ECE, 'O', kHookAbove},
    {0x1ED0, 0x00D4, kAcute}, {0x1ED2, 0x00D4, kGrave}, {0x1ED4, 0x00D4, kHookAbove},
    {0x1ED6, 0x00D4, kTilde}, {0x1ED8, 0x1ECC, kCircumflex}, {0x1EDA, 0x01A0, kAcute},
    {0x1EDC, 0x01A0, kGrave}, {0x1EDE, 0x01A0, kHookAbove}, {0x1EE0, 0x01A0, kTilde},
    {0x1EE2, 0x01A0, kDotBelow}, {0x1EE4, 'U', kDotBelow}, {0x1EE6, 'U', kHookAbove},
    {0x1EE8, 0x01AF, kAcute}, {0x1EEA, 0x01AF, kGrave}, {0x1EEC, 0x01AF, kHookAbove},
    {0x1EEE, 0x01AF, kTilde}, {0x1EF0, 0x01AF, kDotBelow}, {0x1EF2, 'Y', kGrave},
    {0x1EF4, 'Y', kDotBelow}, {0x1EF6, 'Y', kHookAbove}, {0x1EF8, 'Y', kTilde},
};
// Letters whose other case is elsewhere or that have none.
constexpr Decomposition kSingles[] = {
    {0x00FF, 'y', kDiaeresis}, {0x0130, 'I', kDotAbove}, {0x0178, 'Y', kDiaeresis},
    {0x01F0, 'j', kCaron}, {0x1E96, 'h', kLineBelow}, {0x1E97, 't', kDiaeresis},
    {0x1E98, 'w', kRingAbove}, {0x1E99, 'y', kRingAbove}, {0x1E9B, 0x017F, kDotAbove},
};
// clang-format on

constexpr uint16_t SmallOf(uint16_t capital) {
    return static_cast<uint16_t>(capital < 0x100 ? capital + 0x20 : capital + 1);
}

constexpr size_t kLetterCount = 2 * std::size(kCapitals) + std::size(kSingles);
using Letters = std::array<Decomposition, kLetterCount>;

// All the letters, sorted by the letter or by the base and mark.
constexpr Letters AllLetters(bool byBase) {
    Letters letters{};
    size_t n = 0;
    for (const Decomposition& d : kCapitals) {
        letters[n++] = d;
        letters[n++] = {SmallOf(d.letter), SmallOf(d.base), d.mark};
    }
    for (const Decomposition& d : kSingles) letters[n++] = d;
    if (byBase) {
        std::sort(letters.begin(), letters.end(), [](const auto& a, const auto& b) {
            return a.base != b.base ? a.base < b.base : a.mark < b.mark;
        });
    } else {
        std::sort(letters.begin(), letters.end(),
                  [](const auto& a, const auto& b) { return a.letter < b.letter; });
    }
    return letters;
}
constexpr Letters kByLetter = AllLetters(false);
constexpr Letters kByBase = AllLetters(true);

// The tables are searched by halves: each key must come once, in order.
constexpr bool LettersInOrder() {
    for (size_t i = 1; i < kLetterCount; ++i) {
        if (kByLetter[i - 1].letter >= kByLetter[i].letter) return false;
        const Decomposition& a = kByBase[i - 1];
        const Decomposition& b = kByBase[i];
        if (a.base > b.base || (a.base == b.base && a.mark >= b.mark)) return false;
    }
    return true;
}
static_assert(LettersInOrder(), "a letter or a letter and mark is listed twice");

constexpr bool FallbacksInOrder() {
    for (size_t i = 0; i < std::size(kFallbacks); ++i) {
        const Fallback& f = kFallbacks[i];
        if (f.first > f.last || f.code == 0) return false;
        if (f.series && f.code + (f.last - f.first) > 255) return false;
        if (i > 0 && kFallbacks[i - 1].last >= f.first) return false;
        // Code page 437's own characters are never replaced.
        for (uint32_t c = f.first; c <= f.last; ++c)
            if (FromSymbols(c) != 0) return false;
    }
    return true;
}
static_assert(FallbacksInOrder(),
              "the fallbacks overlap, are out of order or list a character code page 437 has");

uint8_t FromFallbacks(uint32_t codePoint) {
    if (codePoint > 0xFFFF) return 0;
    const Fallback* end = std::end(kFallbacks);
    const Fallback* it =
        std::upper_bound(std::begin(kFallbacks), end, codePoint,
                         [](uint32_t c, const Fallback& f) { return c < f.first; });
    if (it == std::begin(kFallbacks)) return 0;
    --it;
    if (codePoint > it->last) return 0;
    return it->series ? static_cast<uint8_t>(it->code + (codePoint - it->first)) : it->code;
}

// A character code page 437 has or that the table gives; 0 for neither.
uint8_t Known(uint32_t codePoint) {
    if (uint8_t code = FromSymbols(codePoint)) return code;
    return FromFallbacks(codePoint);
}

// The precomposed letter of a letter and a mark; 0 when Unicode has none.
uint32_t Compose(uint32_t base, uint32_t mark) {
    auto it = std::lower_bound(kByBase.begin(), kByBase.end(), std::pair{base, mark},
                               [](const Decomposition& d, const std::pair<uint32_t, uint32_t>& k) {
                                   return d.base != k.first ? d.base < k.first : d.mark < k.second;
                               });
    return it != kByBase.end() && it->base == base && it->mark == mark ? it->letter : 0;
}

// A letter split into its base letter and its marks, in the order Unicode
// composes them. No more marks are kept than there is room for.
struct Parts {
    static constexpr size_t kRoom = 8;
    uint32_t base = 0;
    uint32_t marks[kRoom] = {};
    size_t count = 0;
    void Add(uint32_t mark) {
        if (count < kRoom) marks[count++] = mark;
    }
};

Parts Split(uint32_t codePoint) {
    Parts parts;
    parts.base = codePoint;
    for (;;) {
        auto it = std::lower_bound(
            kByLetter.begin(), kByLetter.end(), parts.base,
            [](const Decomposition& d, uint32_t letter) { return d.letter < letter; });
        if (it == kByLetter.end() || it->letter != parts.base) break;
        parts.Add(it->mark);
        parts.base = it->base;
    }
    std::reverse(parts.marks, parts.marks + parts.count);
    return parts;
}

// A letter with marks as the nearest code page 437 character: the letter
// they compose when code page 437 has it or the table gives it (the marks
// that compose nothing are dropped); else the base letter with the one of
// its marks that code page 437 has a letter for (u with diaeresis and acute
// is u with diaeresis, and Vietnamese o with circumflex and dot below is o
// with circumflex), the first such mark when there are several; else the
// base letter alone, as its own nearest character.
//
// So a letter code page 437 lacks that has one mark is the plain letter: c
// and r with caron, l with stroke, s with acute and A with acute are c, r,
// l, s and A. That is what readers of Central European text take in place
// of a letter their language has and the PC lacks; another accented form
// of the letter (e with acute for Czech e with caron) would read as
// another letter. The one exception, in the table, is the Hungarian double
// acute: o and u with it are o and u with diaeresis, the same vowels long,
// as Hungarian text has long been written on the PC.
uint8_t FromParts(const Parts& parts) {
    if (parts.count > 0) {
        uint32_t whole = parts.base;
        for (size_t i = 0; i < parts.count; ++i)
            if (uint32_t c = Compose(whole, parts.marks[i])) whole = c;
        if (whole != parts.base)
            if (uint8_t code = Known(whole)) return code;
        for (size_t i = 0; i < parts.count; ++i)
            if (uint32_t c = Compose(parts.base, parts.marks[i]))
                if (uint8_t code = Known(c)) return code;
    }
    if (uint8_t code = Known(parts.base)) return code;
    return '?';
}

}  // namespace

uint32_t UnicodeFromCp437(uint8_t code) {
    if (code < 32) return kLow[code];
    if (code == 127) return 0x2302;
    if (code > 127) return kHigh[code - 128];
    return code;
}

uint8_t Cp437FromUnicode(uint32_t codePoint) {
    return FromSymbols(codePoint);
}

uint8_t Cp437Nearest(uint32_t codePoint) {
    if (codePoint == 0) return ' ';
    if (uint8_t code = Known(codePoint)) return code;
    return FromParts(Split(codePoint));
}

uint8_t Cp437NearestCell(const uint32_t* chars, size_t count) {
    if (count == 0 || chars[0] == 0) return ' ';
    Parts parts = Split(chars[0]);
    for (size_t i = 1; i < count; ++i) parts.Add(chars[i]);
    return FromParts(parts);
}

std::string Utf8FromCp437(const std::string& text) {
    std::string utf8;
    for (char c : text) {
        // Where char is signed, codes above 127 are negative; the cast brings them back to 128-255
        // before the look-up.
        uint32_t cp = UnicodeFromCp437(static_cast<uint8_t>(c));
        // Code 0 has no symbol, so it becomes a blank and no zero byte gets into the result.
        if (cp == 0) cp = ' ';
        if (cp < 0x80) {
            utf8 += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Two bytes hold 11 bits: 0x00C7 becomes C3 87.
            utf8 += static_cast<char>(0xC0 | cp >> 6);
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // Three bytes hold 16 bits, enough for any table entry: 0x2588 becomes E2 96 88.
            utf8 += static_cast<char>(0xE0 | cp >> 12);
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return utf8;
}

}  // namespace pc
