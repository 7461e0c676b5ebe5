// The PC's character set, code page 437, against Unicode.
#include <algorithm>
#include <array>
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

}  // namespace

uint32_t UnicodeFromCp437(uint8_t code) {
    if (code < 32) return kLow[code];
    if (code == 127) return 0x2302;
    if (code > 127) return kHigh[code - 128];
    return code;
}

// Returns 0 for a character the set does not have. Control characters and code point 127 end there
// too, since the table lists only the symbols.
uint8_t Cp437FromUnicode(uint32_t codePoint) {
    if (codePoint >= 32 && codePoint < 127) return static_cast<uint8_t>(codePoint);
    if (codePoint == 0 || codePoint >= 0xFFFF) return 0;
    // Every stored code is at least 1, so a pair with code 0 sorts just before the entry for the
    // same code point, and the search lands on that entry. 0x00C7 finds {0x00C7, 128}.
    auto it =
        std::lower_bound(kSorted.begin(), kSorted.end(), Pair{static_cast<uint16_t>(codePoint), 0});
    return it != kSorted.end() && it->first == codePoint ? it->second : 0;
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
