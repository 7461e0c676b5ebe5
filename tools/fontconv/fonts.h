// What the graphics screen's three fonts are made of: which misc-fixed font
// each comes from, how it is spaced, and the few glyphs changed by hand.
// fontconv makes the .FNT files from these tables; the font test checks the
// files against the same tables and the source fonts.
#pragma once

namespace fontconv {

// A text drawn with its top row at y has its base line on row y + 11, and each
// glyph's origin is on the base line, the first row below the capitals. The
// glyphs keep their source's own base line there: in 7x13 and 7x13B the
// capitals fill rows -9..-1 and descenders reach rows 0..1; in 7x14 (ascent
// 12) the capitals fill rows -10..-1 and the tallest ink starts on row -11.
struct ShellFont {
    const char* file;    // under data/DATA/FONTS
    const char* source;  // in xfonts-base's misc folder
    bool widths;         // each glyph line followed by a line with its advance
    bool proportional;   // trimmed to the ink; otherwise kept in the source's cell
    int blank;           // the advance of the blank in a proportional font
};

inline constexpr ShellFont kShellFonts[3] = {
    {"HEADING.FNT", "7x13B.pcf.gz", true, true, 4},
    {"NORMAL.FNT", "7x13.pcf.gz", true, true, 3},
    {"SYSTEM.FNT", "7x14.pcf.gz", false, false, 0},
};

// In a proportional font a glyph's ink starts on its origin's column and is
// followed by a blank column, so the advance is the ink width + 1 and no two
// characters ever touch. A hand fix adds blank columns before (left) or after
// (right) the ink, and can take pixels away from the source glyph first:
// clear is a list of "x,y" pixels in the source cell (x from the cell's left
// column, y from the base line, negative above it), blank-separated.
struct HandFix {
    const char* file;
    char code;
    int left;
    int right;
    const char* clear;
};

inline constexpr HandFix kHandFixes[] = {
    // The foot serifs of i and l span five columns (six in bold): in "ill" or
    // "fill" they join into one bar. Cut them to three (four in bold).
    {"NORMAL.FNT", 'i', 0, 0, "1,-1 5,-1"},
    {"NORMAL.FNT", 'l', 0, 0, "1,-1 5,-1"},
    {"HEADING.FNT", 'i', 0, 0, "0,-1 5,-1"},
    {"HEADING.FNT", 'l', 0, 0, "0,-1 5,-1"},
    // The double quote's two strokes are one column apart, as far as any two
    // characters are: next to ' or l it reads as a third stroke. Room either side.
    {"NORMAL.FNT", '"', 1, 1, ""},
    {"HEADING.FNT", '"', 1, 1, ""},
    // The one-stroke marks ! ' | (two columns wide in bold) read as one mark
    // when doubled or side by side ("!!", "|!|", "''"): a blank column before.
    {"NORMAL.FNT", '!', 1, 0, ""},
    {"NORMAL.FNT", '\'', 1, 0, ""},
    {"NORMAL.FNT", '|', 1, 0, ""},
    {"HEADING.FNT", '!', 1, 0, ""},
    {"HEADING.FNT", '\'', 1, 0, ""},
    {"HEADING.FNT", '|', 1, 0, ""},
    // 7x14's T is the one glyph that fills all seven columns, so its bar runs
    // into the next capital ("THE"). Cut it to five, centred on the stem.
    {"SYSTEM.FNT", 'T', 0, 0, "0,-10 6,-10"},
};

}  // namespace fontconv
