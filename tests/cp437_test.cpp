// The nearest code page 437 character for a Unicode one, as the console's
// terminal shows the characters a program writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform.h"

namespace {

// Every character code page 437 has is itself, the symbols of codes 1-31
// and 127 included.
TEST(Cp437Nearest, CodePage437CharactersAreThemselves) {
    for (int code = 1; code < 256; ++code) {
        const uint32_t cp = pc::UnicodeFromCp437(static_cast<uint8_t>(code));
        EXPECT_EQ(pc::Cp437Nearest(cp), code) << std::hex << "U+" << cp;
    }
}

TEST(Cp437Nearest, FallbacksAcrossTheKinds) {
    struct Case {
        uint32_t codePoint;
        uint8_t expected;
    };
    const Case cases[] = {
        {0x201C, '"'},   // left double quotation mark
        {0x2019, '\''},  // right single quotation mark
        {0x2014, '-'},   // em dash
        {0x2026, '.'},   // ellipsis: its dots sit on the base line
        {0x00A0, 0xFF},  // no-break space, which code page 437 has
        {0x2009, ' '},   // thin space
        {0x200B, ' '},   // zero width space
        {0x20AC, 'E'},   // euro: E is of its height; epsilon reads as Greek
        {0x2260, '#'},   // not equal: = would say the opposite
        {0x00D7, 'x'},   // multiplication sign
        {0x00B3, '3'},   // superscript three
        {0x21D2, 0x1A},  // rightwards double arrow
        {0x2197, 0x18},  // north east arrow, by its rise
        {0x25B6, 0x10},  // black right-pointing triangle
        {0x2501, 0xC4},  // heavy horizontal as light
        {0x254B, 0xC5},  // heavy cross as light
        {0x2521, 0xC3},  // a mix of light and heavy as light
        {0x256D, 0xDA},  // rounded corner as square
        {0x2504, 0xC4},  // dashed line as whole
        {0x2573, 'X'},   // diagonal cross
        {0x2581, '_'},   // lower one eighth: the thin glyph at the bottom
        {0x2586, 0xDB},  // lower three quarters: a tie, to the larger
        {0x258F, 0xB3},  // left one eighth: a thin line still
        {0x2596, 0xDC},  // a lower quadrant: the half block of its row
        {0x259A, 0xB1},  // diagonal quadrants: the medium shade
        {0x25CF, 0x07},  // black circle as the bullet
        {0x25A1, 0x09},  // white square as the white circle, unlike a filled one
        {0x2714, 0xFB},  // heavy check mark as the square root
        {0x03B2, 0xE1},  // beta as the sharp s, as the PC has long used it
        {0x03BC, 0xE6},  // Greek mu as the micro sign
        {0x2211, 0xE4},  // summation as sigma
        {0x0410, 'A'},   // Cyrillic A
        {0x0391, 'A'},   // Greek Alpha
        {0x00C1, 'A'},   // A with acute: code page 437 has no capital of it
        {0x00C9, 0x90},  // E with acute, which it has
        {0x010D, 'c'},   // c with caron
        {0x0159, 'r'},   // r with caron
        {0x0142, 'l'},   // l with stroke
        {0x0151, 0x94},  // o with double acute as o with diaeresis
        {0x0171, 0x81},  // u with double acute as u with diaeresis
        {0x01D8, 0x81},  // u with diaeresis and acute keeps the diaeresis
        {0x1ED9, 0x93},  // Vietnamese o with circumflex and dot below
        {0x00F8, 'o'},   // o with stroke
        {0x00FE, 'p'},   // thorn, by its shape
        {0x0133, 'y'},   // the Dutch ij in one cell
        {0xFF21, 'A'},   // fullwidth A
        {0xFF5E, '~'},   // the last fullwidth form of ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::Cp437Nearest(c.codePoint), c.expected) << std::hex << "U+" << c.codePoint;
}

// What a terminal shows for ESC ( 0, as libvterm gives it in Unicode.
TEST(Cp437Nearest, DecSpecialGraphicsAllHaveGlyphs) {
    const uint32_t graphics[] = {
        0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
        0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
        0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
    };
    for (uint32_t cp : graphics) {
        const uint8_t code = pc::Cp437Nearest(cp);
        EXPECT_NE(code, '?') << std::hex << "U+" << cp;
        EXPECT_NE(code, ' ') << std::hex << "U+" << cp;
    }
    // The control pictures (HT, FF, CR, LF, NL, VT) stay told apart.
    std::set<uint8_t> pictures;
    for (uint32_t cp : {0x2409u, 0x240Cu, 0x240Du, 0x240Au, 0x2424u, 0x240Bu})
        pictures.insert(pc::Cp437Nearest(cp));
    EXPECT_EQ(pictures.size(), 6u);
    // The scan line at the bottom is unlike the ones across the middle.
    EXPECT_EQ(pc::Cp437Nearest(0x23BD), '_');
    EXPECT_EQ(pc::Cp437Nearest(0x23BB), 0xC4);
}

TEST(Cp437Nearest, CellsComposeTheirMarks) {
    struct Case {
        std::vector<uint32_t> chars;
        uint8_t expected;
    };
    const Case cases[] = {
        {{'e', 0x0301}, 0x82},          // e with acute
        {{'n', 0x0303}, 0xA4},          // n with tilde
        {{'A', 0x030A}, 0x8F},          // A with ring
        {{'c', 0x0327}, 0x87},          // c with cedilla
        {{'E', 0x0301}, 0x90},          // E with acute
        {{'A', 0x0301}, 'A'},           // A with acute, which code page 437 lacks
        {{'s', 0x030C}, 's'},           // s with caron, likewise
        {{'o', 0x030B}, 0x94},          // o with double acute, as the precomposed one
        {{'x', 0x0301}, 'x'},           // no x with acute: the mark is dropped
        {{'q', 0x0308, 0x0301}, 'q'},   // nor any q with marks
        {{0x2500, 0x0301}, 0xC4},       // nor a line with one
        {{'u', 0x0308, 0x0301}, 0x81},  // u with diaeresis and acute
        {{'o', 0x0323, 0x0302}, 0x93},  // o with dot below and circumflex
        {{'a', 0x0301, 0x0323}, 0xA0},  // a with acute; no letter adds the dot below
        {{0x00E9, 0x0323}, 0x82},       // a precomposed base keeps its own mark
        {{0x1EA1, 0x0302}, 0x83},       // a with dot below, then circumflex
        {{'a', 0x200B}, 'a'},           // a zero-width character after a letter
        {{0x0415, 0x0308}, 'E'},        // Cyrillic IE with a mark
        {{0x4E00, 0x0301}, '?'},        // an ideograph stays unknown
        {{0, 0x0301}, ' '},             // a base of 0 is a blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::Cp437NearestCell(c.chars.data(), c.chars.size()), c.expected)
            << std::hex << "U+" << c.chars[0] << " U+" << c.chars[1];
    EXPECT_EQ(pc::Cp437NearestCell(nullptr, 0), ' ');
    // A cell of one character is that character's nearest.
    for (uint32_t cp = 0; cp < 0x10000; ++cp) {
        ASSERT_EQ(pc::Cp437NearestCell(&cp, 1), pc::Cp437Nearest(cp)) << std::hex << "U+" << cp;
    }
}

TEST(Cp437Nearest, OthersAreQuestionMarks) {
    const uint32_t unknown[] = {
        0x4E00,    // a CJK ideograph
        0x1F600,   // an emoji
        0xE000,    // private use
        0x10FFFF,  // the last code point
        0x0416,    // Cyrillic Zhe, unlike any Latin letter
        0x03BB,    // Greek lambda
        0x00BE,    // three quarters: a half or a quarter would be a wrong number
        0x0301,    // a combining mark on its own
    };
    for (uint32_t cp : unknown) EXPECT_EQ(pc::Cp437Nearest(cp), '?') << std::hex << "U+" << cp;
    EXPECT_EQ(pc::Cp437Nearest(0), ' ');
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp)
        ASSERT_NE(pc::Cp437Nearest(cp), 0) << std::hex << "U+" << cp;
}

}  // namespace
