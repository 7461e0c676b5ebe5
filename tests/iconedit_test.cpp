// The icon editor: its editing rules, its files, and ICONEDIT.EXE run for real, from the
// default desktop's link and on its own.
#include "iconedit.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

// The icons in the source tree are the reference that installed copies are compared with, so the
// tests just read from this folder and write to a temporary install instead.
const fs::path kImageDir = fs::path(NELVO_SOURCE_DIR) / "data" / "DATA" / "IMAGES";

// A file that cannot be opened gives an empty vector, not an error. The window-closing test relies
// on this to show that KEPT.BIF was not written.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Cells lie row after row, 32 to a row, so (5, 20) is index 20 * 32 + 5 = 645. x and y are not
// checked, so both must be from 0 to 31.
int16_t Cell(const IconCells& cells, int x, int y) {
    return cells[y * kIconSide + x];
}

// ---------------------------------------------------------------------------
// The editing rules

TEST(IconEditing, TheCursorStopsAtTheEdgesAndHomeGoesToTheTopLeft) {
    // The longer key strings push past an edge on purpose: from (30, 5) the first r reaches 31 and
    // the other two change nothing. From (5, 1) the first u reaches row 0, two more stay there,
    // and l still moves to column 4.
    struct Case {
        int x, y;          // where it starts
        const char* keys;  // l r u d, h for Home
        int wantX, wantY;
    } cases[] = {
        {0, 0, "l", 0, 0},     {0, 0, "u", 0, 0},    {31, 31, "r", 31, 31}, {31, 31, "d", 31, 31},
        {30, 5, "rrr", 31, 5}, {5, 1, "uuul", 4, 0}, {12, 20, "h", 0, 0},   {0, 0, "rd", 1, 1},
    };
    for (const Case& c : cases) {
        IconEditor ed;
        ed.CursorX = c.x;
        ed.CursorY = c.y;
        for (const char* k = c.keys; *k; ++k) {
            // After an h the loop still calls MoveCursor, with 0 and 0 since h is none of the four
            // direction keys. A move by nothing therefore has to leave the cursor where CursorHome
            // put it.
            if (*k == 'h') CursorHome(ed);
            MoveCursor(ed, *k == 'l' ? -1 : *k == 'r' ? 1 : 0, *k == 'u' ? -1 : *k == 'd' ? 1 : 0);
        }
        EXPECT_EQ(ed.CursorX, c.wantX) << c.x << "," << c.y << " " << c.keys;
        EXPECT_EQ(ed.CursorY, c.wantY) << c.x << "," << c.y << " " << c.keys;
    }
}

TEST(IconEditing, ColoursGoZeroToFifteenThenTransparentAndWrap) {
    struct Case {
        int16_t from;
        bool next;
        int16_t want;
    } cases[] = {
        {0, true, 1},
        {14, true, 15},
        {15, true, kTransparent},
        {kTransparent, true, 0},
        {0, false, kTransparent},
        {kTransparent, false, 15},
        {7, false, 6},
    };
    // The colours form a ring of 17 values, with transparent between 15 and 0. The cases cross
    // both joins in both directions, where a plain add or subtract would leave the range.
    for (const Case& c : cases) {
        IconEditor ed;
        ed.Colour = c.from;
        c.next ? NextColour(ed) : PreviousColour(ed);
        EXPECT_EQ(ed.Colour, c.want) << c.from << (c.next ? " PgDn" : " PgUp");
    }
    IconEditor ed;
    EXPECT_EQ(ed.Colour, 0) << "the first colour";
    ed.Colour = 9;
    IconCells cells = BlankCells();
    cells[5] = 4;
    StartIcon(ed, cells, "SOME");
    EXPECT_EQ(ed.Colour, 9) << "opening an icon keeps the colour";
    // Cell 5 is column 5 of row 0, so setting the column is enough as long as the cursor is still
    // on the top row. PickColour then has to replace the 9 with the 4 stored there.
    ed.CursorX = 5;
    PickColour(ed);
    EXPECT_EQ(ed.Colour, 4);
}

TEST(IconEditing, FillTakesTheAreaOfTheCursorsColourThatTouchesAtASide) {
    // A ring of colour 1 around (10..12, 10..12); (20, 20) touches the outside only at a corner.
    IconCells cells = BlankCells();
    // The two loops draw the outline of a 5 by 5 square. The corners are written twice, so it has
    // 4 * 5 - 4 = 16 cells, and it encloses 9.
    for (int i = 9; i <= 13; ++i) {
        for (int j : {9, 13}) {
            cells[j * kIconSide + i] = 1;
            cells[i * kIconSide + j] = 1;
        }
    }
    // The 2 in the middle takes one of the 9 enclosed cells, which leaves 8 transparent ones for
    // the first case. Ring and inside together are 25 cells, the number taken off for the fill
    // outside.
    cells[11 * kIconSide + 11] = 2;
    struct Case {
        int x, y;
        int16_t colour;
        int changed;  // cells that take the colour
    } cases[] = {
        {10, 10, 5, 8},              // inside the ring, around the 2
        {11, 11, 5, 1},              // the lone 2
        {9, 9, 5, 16},               // the ring itself
        {0, 0, 5, kIconCells - 25},  // everything outside the ring
        {10, 10, kTransparent, 0},   // already transparent: nothing
    };
    for (const Case& c : cases) {
        IconEditor ed;
        // Each case starts again from the same picture, so that an earlier fill neither changes
        // the areas nor leaves an undo step that the last check would count.
        StartIcon(ed, cells, "");
        ed.CursorX = c.x;
        ed.CursorY = c.y;
        ed.Colour = c.colour;
        EXPECT_EQ(FillArea(ed), c.changed > 0) << c.x << "," << c.y;
        int changed = 0;
        // Comparing the whole icon with its starting picture catches both a fill that leaks
        // through the ring's corners and one that stops short. The comparison adds 1 for each cell
        // that differs.
        for (int i = 0; i < kIconCells; ++i) changed += ed.Cells[i] != cells[i];
        EXPECT_EQ(changed, c.changed) << c.x << "," << c.y;
        // A fill that finds its own colour under the cursor must not leave a step, or the user's
        // next undo would seem to do nothing.
        EXPECT_EQ(ed.UndoSteps.size(), c.changed > 0 ? 1u : 0u) << "a fill is one step";
    }
}

TEST(IconEditing, UndoAndRedoGoBackAndForthThroughTheSteps) {
    IconEditor ed;
    StartIcon(ed, BlankCells(), "");
    // 150 single steps, each painting one more cell.
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(PaintCell(ed, i % 32, i / 32, 3));
    // Were this call recorded as a step, the 150 undos below would stop one short of the blank
    // icon.
    EXPECT_FALSE(PaintCell(ed, 0, 0, 3)) << "the same value again is no step";
    const IconCells painted = ed.Cells;
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(Undo(ed)) << i;
    EXPECT_EQ(ed.Cells, BlankCells());
    EXPECT_FALSE(Undo(ed));
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(Redo(ed)) << i;
    EXPECT_EQ(ed.Cells, painted);
    EXPECT_FALSE(Redo(ed));

    // A mouse drag is one step; a change after an undo ends what could be redone.
    Undo(ed);
    // The last argument marks the cell as part of a stroke that stays open until EndStroke. Row 20
    // lies below the 150 painted cells, so these three were transparent before the drag.
    PaintCell(ed, 5, 20, 7, true);
    PaintCell(ed, 6, 20, 7, true);
    PaintCell(ed, 7, 20, 7, true);
    EndStroke(ed);
    EXPECT_FALSE(Redo(ed));
    // One Undo has to take back the whole drag, so the first and the last of its cells are both
    // looked at.
    ASSERT_TRUE(Undo(ed));
    EXPECT_EQ(Cell(ed.Cells, 5, 20), kTransparent);
    EXPECT_EQ(Cell(ed.Cells, 7, 20), kTransparent);
    // With the drag undone the icon still has 149 of the painted cells, while it was started
    // blank, so it counts as changed. MarkSaved then makes the present cells the saved state and
    // gives the caption its name.
    EXPECT_TRUE(HasUnsavedChanges(ed));
    MarkSaved(ed, "DONE");
    EXPECT_FALSE(HasUnsavedChanges(ed));
    EXPECT_EQ(EditorCaption(ed), "Icon Editor - DONE");
}

// ---------------------------------------------------------------------------
// Files

TEST(IconFiles, EveryShippedIconReadsAndWritesBackByteForByte) {
    // The count keeps the test from passing when the folder is empty, in which case the loop would
    // check nothing.
    int icons = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(kImageDir)) {
        if (e.path().extension() != ".BIF") continue;
        ++icons;
        const std::vector<uint8_t> bytes = ReadBytes(e.path());
        IconCells cells;
        ASSERT_TRUE(ParseBif(bytes.data(), bytes.size(), cells)) << e.path();
        const std::vector<uint8_t> written = BifBytes(cells);
        // The size has to be certain before the comparison below, whose length comes from the
        // written bytes. Just the cells after the header are compared, because ParseBif takes any
        // header and BifBytes writes its own.
        ASSERT_EQ(written.size(), kBifBytes);
        EXPECT_TRUE(std::equal(written.begin() + kBifHeaderBytes, written.end(),
                               bytes.begin() + kBifHeaderBytes))
            << e.path();
    }
    EXPECT_GE(icons, 20);
}

TEST(IconFiles, ReadsAsTheShellDraws) {
    std::vector<uint8_t> bytes(kBifBytes + 100, 0xAB);  // any header, bytes after the cells
    // Stores a cell as two bytes, the low one first: -300 is 0xFED4 and becomes D4 FE. Cells that
    // are not put keep 0xABAB, which is negative too when read as a signed 16-bit value.
    auto put = [&](int i, int value) {
        bytes[kBifHeaderBytes + 2 * i] = static_cast<uint8_t>(value & 0xFF);
        bytes[kBifHeaderBytes + 2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    };
    put(0, 12);
    put(1, -1);
    put(2, -300);  // any negative value: transparent
    // 0x13 is 19, and its low four bits are 3, the colour expected below.
    put(3, 0x13);  // a colour uses its low four bits
    IconCells cells = BlankCells();
    ASSERT_TRUE(ParseBif(bytes.data(), bytes.size(), cells));
    EXPECT_EQ(cells[0], 12);
    EXPECT_EQ(cells[1], kTransparent);
    EXPECT_EQ(cells[2], kTransparent);
    EXPECT_EQ(cells[3], 3);
    IconCells untouched = BlankCells();
    // One byte less than a whole icon is refused, and the caller's cells must stay as they were,
    // so that a failed open cannot half replace an icon.
    EXPECT_FALSE(ParseBif(bytes.data(), kBifBytes - 1, untouched));
    EXPECT_EQ(untouched, BlankCells());
    const std::vector<uint8_t> written = BifBytes(cells);
    // The header read above was all 0xAB, so this shows that BifBytes makes a header of its own.
    // The length 9 is given because the text contains zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(std::string(written.begin(), written.begin() + kBifHeaderBytes),
              std::string("NBIF\x01\x20\x00\x20\x00", 9));
}

TEST(IconFiles, NamesAreOneToEightLettersDigitsUnderscoresOrHyphens) {
    // The good names include both ends of the allowed length, 1 and 8, and lower case. The bad
    // ones go one past each end and bring in dots, slashes, a colon and a wildcard, with which a
    // name could mean another file or folder.
    for (const char* good : {"A", "PAINT", "my_icon", "ICON-2", "12345678"}) {
        EXPECT_TRUE(ValidIconName(good)) << good;
    }
    for (const char* bad : {"", "123456789", "A.B", "..\\X", "C:X", "A B", "*", "A/B", "\xe9"}) {
        EXPECT_FALSE(ValidIconName(bad)) << bad;
    }
}

// A PNG of RGBA pixels, written with libpng.
std::vector<uint8_t> Png(int width, int height, const std::vector<uint8_t>& rgba) {
    png_image image;
    // libpng wants the structure cleared and its version set before any other use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This macro just works out how many bytes the PNG takes and puts that into size. The second
    // call writes the picture and sets size to what it used, to which the vector is then cut. A
    // row stride of 0 means rows without gaps.
    png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
    png.resize(size);
    return png;
}

TEST(IconFiles, PngPicturesComeInAsTheNearestColoursAndGoOutAsTheyAre) {
    // Alpha decides between a colour and transparent, with the border between 127 and 128, and is
    // not mixed into the colour: 160, 10, 0 at alpha 200 is still the nearest to red, 4.
    struct Pixel {
        uint8_t r, g, b, a;
        int16_t want;
    } pixels[] = {
        {0, 0, 0, 255, 0},          {250, 250, 250, 255, 15},         {160, 10, 0, 200, 4},
        {90, 90, 240, 128, 9},      {255, 255, 0, 127, kTransparent}, {170, 85, 0, 255, 6},
        {0, 0, 0, 0, kTransparent},
    };
    // The pixels not listed stay all zero. Their alpha of 0 makes them transparent, and the
    // picture has the full size that DecodePng asks for.
    std::vector<uint8_t> rgba(kIconCells * 4, 0);
    for (size_t i = 0; i < std::size(pixels); ++i) {
        rgba[i * 4] = pixels[i].r;
        rgba[i * 4 + 1] = pixels[i].g;
        rgba[i * 4 + 2] = pixels[i].b;
        rgba[i * 4 + 3] = pixels[i].a;
    }
    const std::vector<uint8_t> png = Png(32, 32, rgba);
    IconCells cells;
    std::string why;
    ASSERT_TRUE(DecodePng(png.data(), png.size(), cells, why)) << why;
    for (size_t i = 0; i < std::size(pixels); ++i) EXPECT_EQ(cells[i], pixels[i].want) << i;

    // Out and in again: every colour and transparent as it was.
    IconCells all = BlankCells();
    // The pattern repeats after 17 cells: 0 to 15 are the colours and 16 is transparent, so cell
    // 16 is transparent and cell 17 is colour 0 again. Because 17 does not divide 32, the rows
    // differ, and swapped or shifted rows would be noticed.
    for (int i = 0; i < kIconCells; ++i) all[i] = i % 17 == 16 ? kTransparent : int16_t(i % 17);
    std::vector<uint8_t> out;
    ASSERT_TRUE(EncodePng(all, out));
    ASSERT_TRUE(DecodePng(out.data(), out.size(), cells, why)) << why;
    EXPECT_EQ(cells, all);

    // Another size, or what is no PNG, is refused with a reason and changes nothing.
    const IconCells before = cells;
    const std::vector<uint8_t> wide = Png(33, 32, std::vector<uint8_t>(33 * 32 * 4, 255));
    EXPECT_FALSE(DecodePng(wide.data(), wide.size(), cells, why));
    EXPECT_NE(why.find("33 x 32"), std::string::npos) << why;
    // The text starts with the right PNG signature, so a look at the first eight bytes does not
    // settle it, and the decoder has to cope with rubbish where the header chunk belongs.
    const std::string junk = "\x89PNG\r\n\x1a\nnot really";
    EXPECT_FALSE(DecodePng(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), cells, why));
    EXPECT_EQ(cells, before);
}

// A chunk of its own put into a PNG after its header (IHDR).
std::vector<uint8_t> WithChunk(std::vector<uint8_t> png, const char* type, uint32_t length,
                               const std::string& data) {
    // The length is written high byte first, as PNG has it, and comes from the caller instead of
    // from data, so that a chunk can claim more than it brings.
    std::vector<uint8_t> chunk = {static_cast<uint8_t>(length >> 24),
                                  static_cast<uint8_t>(length >> 16),
                                  static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // A chunk's checksum covers its type and data but not its length, hence the 4 bytes skipped.
    // It is correct for the bytes really there, so a reader cannot turn the chunk down for a wrong
    // checksum over those bytes.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, chunk.size() - 4);
    for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<uint8_t>(crc >> shift));
    // 33 is where the header chunk ends: 8 bytes of signature, then 4 of length, 4 of type, 13 of
    // data and 4 of checksum. IHDR must come first in a PNG, so nothing may be put in before that
    // point.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// Of the chunks besides the picture's nothing is taken on trust: one that
// claims more than the file holds is a damaged file (libpng asked for all
// of it, 2 GB for 178 bytes), and text, however much, is passed over.
TEST(IconFiles, APngsOtherChunksAreNotTakenOnTrust) {
    IconCells all = BlankCells();
    for (int i = 0; i < kIconCells; ++i) all[i] = int16_t(i % 16);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(all, png));
    IconCells cells = BlankCells();
    std::string why;
    // The length claims about 2.06 billion bytes where 7 follow. That is still below the 2^31 - 1
    // that PNG allows, so the number alone does not give it away; it has to be held against the
    // size of the file.
    const std::vector<uint8_t> claims = WithChunk(png, "tEXt", 0x7AE40084u, "Comment");
    EXPECT_FALSE(DecodePng(claims.data(), claims.size(), cells, why));
    EXPECT_EQ(why, "is damaged (a chunk runs past the end of the file).");
    EXPECT_EQ(cells, BlankCells());

    // A tEXt chunk is a keyword, a zero byte and the text. The zero is added as a string of its
    // own because a literal would end at it. Together that is 7 + 1 + 100000 bytes.
    const std::string text = "Comment" + std::string(1, '\0') + std::string(100000, 'x');
    const std::vector<uint8_t> talks =
        WithChunk(WithChunk(png, "tEXt", static_cast<uint32_t>(text.size()), text), "zTXt", 3,
                  "abc");  // not even deflated
    ASSERT_TRUE(DecodePng(talks.data(), talks.size(), cells, why)) << why;
    EXPECT_EQ(cells, all);
}

// ---------------------------------------------------------------------------
// ICONEDIT.EXE

// Where things are in the editor's window.
constexpr int kGridX = 64, kGridY = 72, kPanelX = 403, kPaletteY = 170, kButtonsY = 416;
// Cells are 10 pixels wide and high, and the 5 aims at the middle: cell (3, 4) gives "99 117".
std::string CellPoint(int x, int y) {
    return std::to_string(kGridX + 10 * x + 5) + " " + std::to_string(kGridY + 10 * y + 5);
}
// Swatches stand four to a row, 26 pixels apart. Colour 12 is the first of the fourth row: 403 +
// 11 = 414 across and 170 + 78 + 11 = 259 down.
std::string SwatchPoint(int colour) {
    return std::to_string(kPanelX + 26 * (colour % 4) + 11) + " " +
           std::to_string(kPaletteY + 26 * (colour / 4) + 11);
}
// Buttons are 86 pixels apart, counted from 0: Save as is 3, at 66 + 258 + 39 = 363.
std::string ButtonPoint(int i) {  // New, Open, Save, Save as, Undo, Close
    return std::to_string(66 + 86 * i + 39) + " " + std::to_string(kButtonsY);
}

// The text must match a logged one in full, and it counts whenever in the run it was drawn. A hit
// therefore does not say that the text was still on the screen at the end.
bool Logged(const std::vector<test::LoggedText>& log, const std::string& text) {
    for (const test::LoggedText& t : log) {
        if (t.text == text) return true;
    }
    return false;
}

TEST(IconEditorProgram, TheDefaultLinkOpensItAndTheDesktopComesBackAsBefore) {
    test::TempDir dir;
    // The mouse is moved to the same spot before both desktop shots, so that the pointer cannot
    // make them differ. The four Backspaces empty the Save as box of the name CALC before "mine"
    // is typed.
    test::WriteFile(dir / "input.scr",
                    "wait 2\nkey Enter\n"  // the tip of the day
                    "wait 1\nmove 600 300\nshot before.png\n"
                    // The Icon Editor link's menu: Open/run.
                    "click 31 449\nwait 1\nkey o\nwait 2\n"
                    // Open CALC, paint two cells and clear one, save it as MINE.
                    "key o\nkey n\ntype calc\nkey Enter\nkey Enter\n"
                    "key Right\nkey Right\nkey PgDn\nkey Space\n"
                    "key Down\nkey Space\nkey Home\nkey Del\n"
                    "key a\nkey n\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                    "type mine\nkey Enter\nkey Enter\n"
                    // Once more, and S saves it at once; then close.
                    "key Right\nkey Right\nkey Right\nkey Space\nkey s\n"
                    "shot editor.png\nkey c\n"
                    "wait 2\nmove 600 300\nshot after.png\n"
                    "key e\nwait 1\nkey y\n");
    // The startup program sets up the drive in the temporary folder, which also serves as home, so
    // the run starts without earlier settings and leaves the user's own alone.
    test::RunResult r =
        test::Run({NELVO_STARTUP_EXE, "run", "--root", dir / "c", "--home", dir.path()},
                  {{"NELVO_SCRIPT", dir / "input.scr"},
                   {"NELVO_CLOCK", "2026-03-05 09:30:00"},
                   {"NELVO_TEXTLOG", dir / "text.log"}});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;

    const std::string images = dir / "c/NELVO/DATA/IMAGES/";
    EXPECT_EQ(ReadBytes(dir / "c/NELVO/ICONEDIT.EXE"), ReadBytes(NELVO_ICONEDIT_EXE));
    const std::vector<uint8_t> calc = ReadBytes(images + "CALC.BIF");
    EXPECT_EQ(calc, ReadBytes(kImageDir / "CALC.BIF")) << "the opened icon is as it was";
    const std::vector<uint8_t> mine = ReadBytes(images + "MINE.BIF");
    ASSERT_EQ(mine.size(), kBifBytes);
    IconCells want, got;
    ASSERT_TRUE(ParseBif(calc.data(), calc.size(), want));
    ASSERT_TRUE(ParseBif(mine.data(), mine.size(), got));
    // The script's keys, followed through: two Rights and PgDn paint (2, 0) in colour 1, Down
    // paints (2, 1), and Home with Del clears (0, 0). After the first save, three Rights from
    // there paint (3, 0).
    want[0 * 32 + 0] = kTransparent;
    want[0 * 32 + 2] = 1;
    want[1 * 32 + 2] = 1;
    want[0 * 32 + 3] = 1;
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::string(mine.begin(), mine.begin() + 4), "NBIF");
    // A save must not leave a temporary file among the icons, so anything but a .BIF in the folder
    // fails here.
    for (const fs::directory_entry& e : fs::directory_iterator(images)) {
        EXPECT_EQ(e.path().extension(), ".BIF") << "left over: " << e.path();
    }

    const std::vector<test::LoggedText> log = test::ReadTextLog(dir / "text.log");
    EXPECT_TRUE(Logged(log, "Icon Editor - untitled"));
    EXPECT_TRUE(Logged(log, "Icon Editor - CALC"));
    EXPECT_TRUE(Logged(log, "Icon Editor - MINE"));
    EXPECT_FALSE(Logged(log, "Save the changes to MINE?")) << "it was saved";

    test::Image before, editor, after;
    ASSERT_TRUE(test::ReadPng(dir / "before.png", before));
    ASSERT_TRUE(test::ReadPng(dir / "editor.png", editor));
    ASSERT_TRUE(test::ReadPng(dir / "after.png", after));
    EXPECT_EQ(before.rgb, after.rgb) << "the desktop came back pixel for pixel";
    // The painted cells on the grid, and the icon at its size on the desktop colour.
    EXPECT_EQ(editor.Pixel(kGridX + 25, kGridY + 5), test::VgaRgb(1));
    // The small picture has one pixel for each cell and starts 8 pixels in from the panel's left
    // edge, so the 2 and the 0 are the painted cell (2, 0) again.
    EXPECT_EQ(editor.Pixel(kPanelX + 8 + 2, kGridY + 18 + 8 + 0), test::VgaRgb(1));
}

// A name box may come up filled in, so a test clears it with as many Backspaces as the old name
// has letters, 5 for PAINT.
std::string Backspaces(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "key Backspace\n";
    return keys;
}

// The editor started on its own in an install, with a script; the text log's lines.
struct DirectRun {
    test::RunResult result;
    std::vector<test::LoggedText> log;
};
DirectRun RunEditor(const test::Install& install, std::vector<std::string> args,
                    const std::string& script, bool unprivileged = false) {
    DirectRun run;
    const std::string log = install.drive / "text.log";
    std::string program = NELVO_ICONEDIT_EXE;
    // An ordinary user is already held back by the permissions, so the switch of user is needed
    // for root alone.
    if (unprivileged && geteuid() == 0) {
        // Root writes anywhere: run as nobody, to whom the install is open but for what the
        // test made read-only.
        for (const fs::directory_entry& e :
             fs::recursive_directory_iterator(install.drive.path())) {
            // A folder whose owner may not write is what a test has closed, so others may just
            // read and enter it. Opening it like the rest would let the save succeed that the test
            // wants refused.
            if (e.is_directory() &&
                (e.status().permissions() & fs::perms::owner_write) == fs::perms::none) {
                fs::permissions(e.path(), fs::perms::others_read | fs::perms::others_exec,
                                fs::perm_options::add);
            } else {
                fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
            }
        }
        // The walk above leaves out the folder it starts from. That one has to be open as well,
        // since the text log is written there.
        fs::permissions(install.drive.path(), fs::perms::all, fs::perm_options::add);
        // setpriv takes its own options first and then the program to run, so the editor's path
        // goes into the arguments before program is changed to setpriv.
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
        program = "/usr/bin/setpriv";
    }
    run.result = install.Shell(args, "wait 1\n" + script, {{"NELVO_TEXTLOG", log}}, program);
    run.log = test::ReadTextLog(log);
    return run;
}

TEST(IconEditorProgram, EverythingWorksByMouse) {
    test::Install install;
    install.CopyData();
    // Paint two cells with a drag in light red, make one transparent with the right button,
    // then Save as (a name is asked) and Close.
    const std::string script = "click " + SwatchPoint(12) + "\n" + "move " + CellPoint(3, 4) +
                               "\npress\nmove " + CellPoint(5, 4) + "\nrelease\n" + "click " +
                               CellPoint(0, 0) + " right\n" + "click " + ButtonPoint(3) +
                               "\nkey n\n" + Backspaces(5) + "type drawn\nkey Enter\n" +
                               "key Enter\n" + "click " + ButtonPoint(5) + "\n";
    DirectRun run = RunEditor(install, {"PAINT"}, script);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_TRUE(Logged(run.log, "Icon Editor - PAINT"));
    EXPECT_FALSE(test::Exists(install.Temp("RUNSTAT.TMP"))) << "no boot needed, none made";

    IconCells want, got;
    const std::vector<uint8_t> paint = ReadBytes(install.Dir() + "/DATA/IMAGES/PAINT.BIF");
    const std::vector<uint8_t> drawn = ReadBytes(install.Dir() + "/DATA/IMAGES/DRAWN.BIF");
    ASSERT_TRUE(ParseBif(paint.data(), paint.size(), want));
    ASSERT_TRUE(ParseBif(drawn.data(), drawn.size(), got));
    // The script names just the two ends of the drag, yet the cell between them, (4, 4), has to be
    // painted too.
    for (int x = 3; x <= 5; ++x) want[4 * 32 + x] = 12;
    want[0] = kTransparent;
    EXPECT_EQ(got, want);
}

TEST(IconEditorProgram, BadInputIsToldAndNothingIsLost) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string script;
        std::string told;  // a heading of an error box
    } cases[] = {
        {"a missing icon", {"NOSUCH"}, "key Enter\n", "The icon could not be opened"},
        {"a short icon",
         {},
         "key o\nkey n\ntype short\nkey Enter\nkey Enter\nkey Enter\n",
         "The icon could not be opened"},
        {"a forbidden name",
         {},
         "key a\nkey n\ntype ..\\x\nkey Enter\nkey Enter\nkey Enter\n",
         "\"..\\x\" cannot be a name"},
        {"a PNG of another size",
         {},
         "key i\nkey n\ntype wide\nkey Enter\nkey Enter\nkey Enter\n",
         "The picture could not be imported"},
        {"save as over another icon, refused",
         {},
         "key Space\nkey a\nkey n\ntype paint\nkey Enter\nkey Enter\nkey n\nkey c\nkey n\n",
         "Replace the icon PAINT?"},
    };
    for (const Case& c : cases) {
        test::Install install;
        install.CopyData();
        const std::string images = install.Dir() + "/DATA/IMAGES/";
        // A whole icon is 9 bytes of header and 1024 cells of 2 bytes, 2057 in all, so this file
        // is exactly one byte short.
        test::WriteFile(images + "SHORT.BIF", std::string(2056, '\0'));
        const std::vector<uint8_t> wide = Png(16, 32, std::vector<uint8_t>(16 * 32 * 4, 255));
        test::WriteFile(images + "WIDE.PNG", std::string(wide.begin(), wide.end()));
        // The added c closes the editor once the error has been answered. Where the case's script
        // has already closed it, the key is left over.
        DirectRun run = RunEditor(install, c.args, c.script + "key c\n");
        EXPECT_EQ(run.result.exitCode, 0) << c.name << run.result.err;
        EXPECT_TRUE(Logged(run.log, c.told)) << c.name;
        EXPECT_TRUE(Logged(run.log, "Icon Editor - untitled")) << c.name;
        EXPECT_EQ(test::ReadFile(images + "SHORT.BIF"), std::string(2056, '\0')) << c.name;
        EXPECT_EQ(ReadBytes(images + "PAINT.BIF"), ReadBytes(kImageDir / "PAINT.BIF")) << c.name;
    }
}

TEST(IconEditorProgram, AnExportedPictureImportsAsTheIconItWas) {
    test::Install install;
    install.CopyData();
    // PAINT out as PAINT.PNG; then a new icon, the picture in, saved as COPY.
    DirectRun run = RunEditor(install, {"PAINT"},
                              "key x\nkey Enter\nkey Enter\nkey n\nkey i\nkey n\ntype paint\n"
                              "key Enter\nkey Enter\nkey a\nkey n\ntype copy\nkey Enter\n"
                              "key Enter\nkey c\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_TRUE(Logged(run.log, "The icon was exported"));
    const std::string images = install.Dir() + "/DATA/IMAGES/";
    test::Image png;
    ASSERT_TRUE(test::ReadPng(images + "PAINT.PNG", png));
    EXPECT_EQ(png.width, 32);
    const std::vector<uint8_t> copy = ReadBytes(images + "COPY.BIF");
    const std::vector<uint8_t> paint = ReadBytes(images + "PAINT.BIF");
    // The comparison below takes its length from the copy, so a short file has to be stopped here,
    // or it would pass with fewer cells compared.
    ASSERT_EQ(copy.size(), kBifBytes);
    EXPECT_TRUE(
        std::equal(copy.begin() + kBifHeaderBytes, copy.end(), paint.begin() + kBifHeaderBytes));
}

TEST(IconEditorProgram, TheDosboxRunnerRunsItOnThisComputer) {
    // A missing dosbox fails the test instead of skipping it, so that a machine without it does
    // not pass for one where the runner works.
    ASSERT_TRUE(test::Installed("dosbox")) << "dosbox is not installed (scripts/install-deps.sh)";
    test::TempDir dir;
    test::WriteFile(dir / "input.scr",
                    "wait 2\nkey Enter\nwait 1\nkey Enter\n"
                    "wait 1\nclick 31 449\nwait 1\nkey o\nwait 2\nshot editor.png\nkey c\n"
                    "wait 2\nkey e\nwait 1\nkey y\n");
    test::RunResult r = test::Run(
        {NELVO_STARTUP_EXE, "run", "--runner", "dosbox", "--root", dir / "c", "--home", dir.path()},
        {{"NELVO_SCRIPT", dir / "input.scr"},
         {"NELVO_CLOCK", "2026-03-05 09:30:00"},
         {"NELVO_TEXTLOG", dir / "text.log"}});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Logged(test::ReadTextLog(dir / "text.log"), "Icon Editor - untitled"));
    test::Image editor;
    ASSERT_TRUE(test::ReadPng(dir / "editor.png", editor));
    // 11 pixels in is just inside cell (1, 1), away from the cursor's cell at the top left. The
    // icon is new, so this cell is transparent, which the grid shows there in colour 15.
    EXPECT_EQ(editor.Pixel(kGridX + 11, kGridY + 11), test::VgaRgb(15)) << "a transparent cell";
    EXPECT_EQ(editor.Pixel(kGridX, kGridY), test::VgaRgb(0)) << "the cursor's ring";
}

TEST(IconEditorProgram, ClosingTheWindowAsksAboutUnsavedChangesAsCloseDoes) {
    // Space paints the top-left cell, transparent in PAINT, black.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string script;
        const char* question;  // "" when none is to be asked
        bool paintSaved;       // PAINT.BIF has the black cell
        bool keptSaved;        // KEPT.BIF was written, with the black cell
    } cases[] = {
        {"nothing to save: it ends at once", {"PAINT"}, "close\n", "", false, false},
        {"Yes saves, then it ends",
         {"PAINT"},
         "key Space\nclose\nkey y\n",
         "Save the changes to PAINT?",
         true,
         false},
        {"No drops the changes and it ends",
         {"PAINT"},
         "key Space\nclose\nkey n\n",
         "Save the changes to PAINT?",
         false,
         false},
        {"Esc answers No",
         {"PAINT"},
         "key Space\nclose\nkey Esc\n",
         "Save the changes to PAINT?",
         false,
         false},
        // The name box of an untitled icon cancelled: it stays, is saved as KEPT, and a close
        // with nothing unsaved ends it at once.
        {"Yes with the name cancelled stays",
         {},
         "key Space\nclose\nkey y\nkey Esc\n"
         "key a\nkey n\ntype kept\nkey Enter\nkey Enter\nclose\n",
         "Save the changes to untitled?",
         false,
         true},
        // A close while the Save as box is up is asked once the box is answered.
        {"a close while a box is open waits for it",
         {"PAINT"},
         "key Space\nkey a\nclose\nkey Esc\nkey y\n",
         "Save the changes to PAINT?",
         true,
         false},
    };
    IconCells original;
    const std::vector<uint8_t> originalBytes = ReadBytes(kImageDir / "PAINT.BIF");
    ASSERT_TRUE(ParseBif(originalBytes.data(), originalBytes.size(), original));
    // The test tells a saved icon from an unsaved one by this one cell. Were it black already in
    // the shipped icon, painting it would change nothing and no question would come.
    ASSERT_EQ(original[0], kTransparent);
    IconCells painted = original;
    painted[0] = 0;
    for (const Case& c : cases) {
        // Every case gets an install of its own, because some of them save over PAINT.BIF and the
        // next one has to find the shipped icon again.
        test::Install install;
        install.CopyData();
        const std::string images = install.Dir() + "/DATA/IMAGES/";
        DirectRun run = RunEditor(install, c.args, c.script);
        EXPECT_EQ(run.result.exitCode, 0) << c.name << run.result.err;
        if (*c.question) {
            EXPECT_TRUE(Logged(run.log, c.question)) << c.name;
        } else {
            EXPECT_FALSE(Logged(run.log, "Save the changes to PAINT?")) << c.name;
        }
        IconCells paint, kept;
        const std::vector<uint8_t> paintBytes = ReadBytes(images + "PAINT.BIF");
        const std::vector<uint8_t> keptBytes = ReadBytes(images + "KEPT.BIF");
        if (c.paintSaved) {
            // Parsing stands first in the condition, since paint has nothing to compare until
            // ParseBif has filled it.
            EXPECT_TRUE(ParseBif(paintBytes.data(), paintBytes.size(), paint) && paint == painted)
                << c.name << ": PAINT.BIF is not the painted icon";
        } else {
            EXPECT_EQ(paintBytes, originalBytes) << c.name;
        }
        // A case that saves KEPT starts from an untitled icon, which is blank, so the file must
        // hold one black cell and otherwise transparent ones.
        IconCells blackCorner = BlankCells();
        blackCorner[0] = 0;
        if (c.keptSaved) {
            EXPECT_TRUE(ParseBif(keptBytes.data(), keptBytes.size(), kept) && kept == blackCorner)
                << c.name << ": KEPT.BIF is not the painted icon";
        } else {
            EXPECT_TRUE(keptBytes.empty()) << c.name;
        }
    }
}

TEST(IconEditorProgram, AFailedSaveIsToldAndTheIconStaysOpenAndChanged) {
    ASSERT_TRUE(geteuid() != 0 || test::Exists("/usr/bin/setpriv"))
        << "/usr/bin/setpriv (util-linux) is missing: as root the test needs it to run the editor "
           "as an ordinary user";
    test::Install install;
    install.CopyData();
    const std::string images = install.Dir() + "/DATA/IMAGES";
    const std::vector<uint8_t> before = ReadBytes(images + "/PAINT.BIF");
    // The folder is closed, not PAINT.BIF, so that no file can be made or renamed in it. This has
    // to come after CopyData, which fills the folder, and before RunEditor, which leaves a folder
    // closed when its owner may not write.
    ASSERT_EQ(chmod(images.c_str(), 0555), 0);
    // Paint, save (refused), then close: the question comes, as the changes are not saved.
    DirectRun run =
        RunEditor(install, {"PAINT"}, "key Space\nkey s\nkey Enter\nkey c\nkey n\n", true);
    // Write permission comes back straight after the run, as an ordinary user cannot delete files
    // from a folder without it.
    chmod(images.c_str(), 0755);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_TRUE(Logged(run.log, "The icon could not be saved"));
    // The question shows that the refused save did not mark the icon as saved; otherwise closing
    // would have dropped the change without a word.
    EXPECT_TRUE(Logged(run.log, "Save the changes to PAINT?"));
    EXPECT_EQ(ReadBytes(images + "/PAINT.BIF"), before);
}

}  // namespace
