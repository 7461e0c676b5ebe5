// bifmake: builds the shell's 32x32 icon files (.BIF) from their text sources and reads them back.
//
//   bifmake SRC_DIR OUT_DIR              every SRC_DIR/<NAME>.txt -> OUT_DIR/<NAME>.BIF
//   bifmake --dump FILE.BIF              print an icon file in the text form
//   bifmake --sheet OUT.png DIR [SCALE]  contact sheet of every icon in DIR (.BIF or .txt)
//   bifmake --view FILE OUT.png [SCALE]  one icon (.BIF or .txt), large, on three backgrounds
//   bifmake --trace IN.png               a 32x32 PNG as text: nearest colour, alpha cut at 50 %
//   bifmake --png FILE OUT.png [SCALE]   one icon alone, each pixel SCALE x SCALE, transparent
//                                        where the icon is (an application icon for the desktop)
//
// Text form: optional lines starting with '#' first, then exactly 32 lines of 32 characters, one
// per pixel: a hex digit 0-9/A-F for the colour number or '.' for transparent.
//
// .BIF layout (2057 bytes, little-endian): "NBIF", version byte 1, width (16 bit, 32), height
// (16 bit, 32), then 1024 signed 16-bit values row by row from the top, each row left to right;
// -1 marks a transparent pixel.

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Converts 32x32 icons between a text form, .BIF files and PNG pictures, one command per run. main
// picks the command from the arguments; apart from Trace, which builds its Icon from a PNG, the
// commands get theirs through LoadIcon, which passes the file to DecodeBif or ParseText. The Icon
// then goes out through EncodeBif or ToText, or is painted and written by libpng. Sheet and View
// paint into a Picture and hand it to WritePng, while Png fills its own buffer to keep the
// transparency. Errors are printed where they are found, then travel up as false or nullopt and
// become exit code 1.
constexpr int kSize = 32;
constexpr int kPixels = kSize * kSize;
constexpr int kHeaderSize = 9;
// Two bytes per pixel after the header: 9 + 2 * 1024 = 2057.
constexpr int kFileSize = kHeaderSize + 2 * kPixels;
constexpr std::uint8_t kVersion = 1;

// One icon: colour numbers 0-15, -1 for transparent.
using Icon = std::array<int, kPixels>;

struct Rgb {
    std::uint8_t r, g, b;
};

// The 16 display colours, 6-bit values scaled to 8 bits (v * 255 / 63).
constexpr Rgb Scale6(int r, int g, int b) {
    // The products stay in int and are divided last, so the palette's levels come out exact: 21
    // gives 85, 42 gives 170 and 63 gives 255. The casts are needed because braces don't allow a
    // narrowing conversion from int.
    return {static_cast<std::uint8_t>(r * 255 / 63), static_cast<std::uint8_t>(g * 255 / 63),
            static_cast<std::uint8_t>(b * 255 / 63)};
}
constexpr std::array<Rgb, 16> kPalette = {
    Scale6(0, 0, 0),    Scale6(0, 0, 42),   Scale6(0, 42, 0),   Scale6(0, 42, 42),
    Scale6(42, 0, 0),   Scale6(42, 0, 42),  Scale6(42, 21, 0),  Scale6(42, 42, 42),
    Scale6(21, 21, 21), Scale6(21, 21, 63), Scale6(21, 63, 21), Scale6(21, 63, 63),
    Scale6(63, 21, 21), Scale6(63, 21, 63), Scale6(63, 63, 21), Scale6(63, 63, 63),
};

constexpr int kDesktopColour = 3;  // default desktop background
constexpr int kWindowColour = 7;   // default window face (message boxes)
constexpr int kWhite = 15;
constexpr int kBlack = 0;

// Returns false in every case, so a bool function can report and leave with "return Fail(...)".
// Functions that return an optional call it for the message and return nullopt themselves.
bool Fail(const std::string& message) {
    std::cerr << "bifmake: " << message << '\n';
    return false;
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, and a plain char may be negative
    // for bytes above 127, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---- text form ----

std::optional<Icon> ParseText(std::istream& in, const std::string& name) {
    // Parsing is strict: the first bad row or character ends it with a message giving the line
    // number. row counts only pixel rows, while line_no also counts comment and blank lines, so
    // the message matches what an editor shows.
    Icon icon{};
    std::string line;
    int row = 0;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        // getline removes only the '\n', so a file with CR LF line ends would otherwise have rows
        // of 33 characters and fail the length test.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comments are accepted only before the first pixel row. Later on, a line starting with
        // '#' is treated as a row and rejected.
        if (row == 0 && !line.empty() && line[0] == '#') continue;
        // Must come before the length test and the store: with 32 rows already read, another one
        // would be written past the end of icon. Blank lines are skipped only here; before or
        // between the rows they fail as rows of 0 characters.
        if (row == kSize) {
            if (line.empty()) continue;  // trailing blank lines are harmless
            Fail(name + ":" + std::to_string(line_no) + ": more than 32 rows");
            return std::nullopt;
        }
        if (line.size() != kSize) {
            Fail(name + ":" + std::to_string(line_no) + ": row is " + std::to_string(line.size()) +
                 " characters, not 32");
            return std::nullopt;
        }
        for (int col = 0; col < kSize; ++col) {
            const char c = line[col];
            int value;
            if (c == '.') {
                value = -1;
            } else if (c >= '0' && c <= '9') {
                value = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                // Only capital letters count as hex digits, so 'C' gives 12 and 'c' is a bad
                // pixel.
                value = c - 'A' + 10;
            } else {
                Fail(name + ":" + std::to_string(line_no) + ": bad pixel '" + std::string(1, c) +
                     "' in column " + std::to_string(col + 1));
                return std::nullopt;
            }
            icon[row * kSize + col] = value;
        }
        ++row;
    }
    // Reached at the end of the input, so this catches files that are too short, including an
    // empty one with 0 rows.
    if (row != kSize) {
        Fail(name + ": " + std::to_string(row) + " rows, not 32");
        return std::nullopt;
    }
    return icon;
}

std::string ToText(const Icon& icon) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int row = 0; row < kSize; ++row) {
        for (int col = 0; col < kSize; ++col) {
            const int v = icon[row * kSize + col];
            // Values above 15 can come from a .BIF, since DecodeBif lets them through. They show
            // as '?', which also keeps the index inside kDigits.
            out += (v < 0) ? '.' : (v < 16 ? kDigits[v] : '?');
        }
        out += '\n';
    }
    return out;
}

// ---- .BIF files ----

std::vector<std::uint8_t> EncodeBif(const Icon& icon) {
    // Width and height are 16-bit values with the low byte first, so 32 is stored as 32, 0. The
    // order here must match the offsets DecodeBif checks.
    std::vector<std::uint8_t> bytes = {'N', 'B', 'I', 'F', kVersion, kSize, 0, kSize, 0};
    bytes.reserve(kFileSize);
    for (int v : icon) {
        // Going through int16_t and then uint16_t gives the two's complement pattern to split into
        // bytes: -1 becomes 0xFFFF and is written as FF FF, colour 10 is written as 0A 00.
        const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const fs::path& path) {
    // Binary mode keeps the runtime from translating line ends on platforms that do so, which
    // would change pixel bytes and the length.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot open " + path.string());
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads the pixels; the header is checked but, like the shell itself, only the pixels matter.
std::optional<Icon> DecodeBif(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    // This test guards all the indexing below, header and pixels alike. Longer files are accepted
    // and the bytes after the first 2057 ignored.
    if (bytes.size() < static_cast<size_t>(kFileSize)) {
        Fail(name + ": " + std::to_string(bytes.size()) + " bytes, need " +
             std::to_string(kFileSize));
        return std::nullopt;
    }
    // A mismatch only prints a warning and decoding goes on. The pixels are still taken as 32x32
    // from offset 9, whatever size the header gives.
    if (!std::equal(bytes.begin(), bytes.begin() + 4, "NBIF") || bytes[4] != kVersion ||
        bytes[5] != kSize || bytes[6] != 0 || bytes[7] != kSize || bytes[8] != 0) {
        std::cerr << "bifmake: warning: " << name << ": unexpected header\n";
    }
    Icon icon{};
    for (int i = 0; i < kPixels; ++i) {
        // The bytes are joined as unsigned first and the sign is applied by the int16_t conversion
        // below: FF FF becomes 0xFFFF and then -1, 0A 00 becomes 10.
        const auto word = static_cast<std::uint16_t>(bytes[kHeaderSize + 2 * i] |
                                                     (bytes[kHeaderSize + 2 * i + 1] << 8));
        const int v = static_cast<std::int16_t>(word);
        // Any negative value becomes -1, so FE FF (-2) is transparent too. Values from 16 up are
        // kept as they are.
        icon[i] = v < 0 ? -1 : v;
    }
    return icon;
}

// The extension alone decides the format, in upper or lower case. Anything that isn't .BIF is read
// as text, whatever its name.
std::optional<Icon> LoadIcon(const fs::path& path) {
    if (Upper(path.extension().string()) == ".BIF") {
        auto bytes = ReadBytes(path);
        if (!bytes) return std::nullopt;
        return DecodeBif(*bytes, path.string());
    }
    std::ifstream in(path);
    if (!in) {
        Fail("cannot open " + path.string());
        return std::nullopt;
    }
    return ParseText(in, path.string());
}

// ---- pictures ----

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // Members are initialised in the order they are declared, so width and height are already set
    // when Fill runs; Set needs them for its bounds test.
    Picture(int w, int h, int colour) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {
        Fill(0, 0, w, h, colour);
    }
    void Set(int x, int y, int colour) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        // The mask keeps the palette index in range for colours above 15 from a .BIF: 17 is drawn
        // as colour 1.
        const Rgb c = kPalette[colour & 15];
        // The size_t cast makes the whole product size_t. In a picture 100 wide, pixel (2, 1)
        // starts at (1 * 100 + 2) * 3 = 306.
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        rgb[at] = c.r;
        rgb[at + 1] = c.g;
        rgb[at + 2] = c.b;
    }
    void Fill(int x, int y, int w, int h, int colour) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, colour);
    }
    // Each icon pixel becomes a scale x scale block with its top left corner at (x + c * scale, y
    // + r * scale). Transparent pixels are skipped, so the background must be filled before the
    // icon is drawn.
    void DrawIcon(const Icon& icon, int x, int y, int scale) {
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize; ++c)
                if (const int v = icon[r * kSize + c]; v >= 0)
                    Fill(x + c * scale, y + r * scale, scale, scale, v);
    }
};

// A 5x7 font for the labels: seven rows per glyph, bit 4 is the leftmost column.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};
constexpr int kGlyphAdvance = 6;  // 5 columns and one blank

void DrawLabel(Picture& pic, const std::string& text, int x, int y, int scale, int colour) {
    for (const char ch : Upper(text)) {
        for (const Glyph& g : kFont) {
            if (g.c != ch) continue;
            // Bit 4 is tested for column 0 and bit 0 for column 4. The middle row of 'A', 0x1F,
            // sets all five columns, while 0x11 sets only the outer two.
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 5; ++c)
                    if (g.rows[r] & (0x10 >> c))
                        pic.Fill(x + c * scale, y + r * scale, scale, scale, colour);
        }
        // Done for every character, also one without a glyph, which leaves a gap. The text width
        // is therefore the length times kGlyphAdvance * scale, as Sheet assumes when it centres a
        // label.
        x += kGlyphAdvance * scale;
    }
}

bool WritePng(const Picture& pic, const fs::path& path) {
    // libpng's simplified interface wants the structure zeroed and the version set before use. On
    // failure it leaves its explanation in image.message.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pic.width);
    image.height = static_cast<png_uint_32>(pic.height);
    image.format = PNG_FORMAT_RGB;
    // The first 0 says the data is 8-bit already; the second is the row stride, where 0 means
    // tightly packed rows, as Picture keeps them.
    if (!png_image_write_to_file(&image, path.string().c_str(), 0, pic.rgb.data(), 0, nullptr)) {
        return Fail("cannot write " + path.string() + ": " + image.message);
    }
    return true;
}

// ---- commands ----

bool Build(const fs::path& src_dir, const fs::path& out_dir) {
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(src_dir))
        if (entry.path().extension() == ".txt") sources.push_back(entry.path());
    // directory_iterator gives entries in no fixed order; sorting makes the order of work and
    // messages repeatable.
    std::sort(sources.begin(), sources.end());
    // Checked before the output directory is created, so a source directory without .txt files
    // leaves nothing behind.
    if (sources.empty()) return Fail("no .txt sources in " + src_dir.string());
    fs::create_directories(out_dir);
    bool ok = true;
    for (const fs::path& src : sources) {
        const auto icon = LoadIcon(src);
        // A bad source doesn't stop the run: the others are still built and every bad one is
        // reported. The result stays false and the closing summary isn't printed.
        if (!icon) {
            ok = false;
            continue;
        }
        const fs::path out = out_dir / (Upper(src.stem().string()) + ".BIF");
        const auto bytes = EncodeBif(*icon);
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file) ok = Fail("cannot write " + out.string());
    }
    if (ok) std::cout << "bifmake: " << sources.size() << " icons -> " << out_dir.string() << '\n';
    return ok;
}

bool Dump(const fs::path& bif) {
    const auto icon = LoadIcon(bif);
    if (!icon) return false;
    std::cout << ToText(*icon);
    return true;
}

// Icons in a grid, once on each background: the desktop, a window face and white.
bool Sheet(const fs::path& out, const fs::path& dir, int scale) {
    std::vector<std::pair<std::string, Icon>> icons;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string ext = Upper(entry.path().extension().string());
        if (ext == ".BIF" || ext == ".TXT") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const auto icon = LoadIcon(f);
        // Unlike Build, the sheet is given up at the first icon that can't be loaded, before
        // anything is written.
        if (!icon) return false;
        icons.emplace_back(Upper(f.stem().string()), *icon);
    }
    if (icons.empty()) return Fail("no icons in " + dir.string());

    // At least 1, because the empty case has already returned; the division below depends on it.
    // The row count rounds up: 23 icons give 10 columns and (23 + 9) / 10 = 3 rows.
    const int columns = std::min<int>(10, static_cast<int>(icons.size()));
    const int rows = (static_cast<int>(icons.size()) + columns - 1) / columns;
    const int label_scale = 2;
    // A cell is as wide as the icon or an 8-character label, whichever is larger, plus a 16-pixel
    // gap. At scale 4 that is max(128, 96) + 16 = 144; at scale 1 the label decides, with 96 + 16
    // = 112.
    const int cell_w = std::max(kSize * scale, 8 * kGlyphAdvance * label_scale) + 16;
    // Icon, 7-row label and 18 pixels of spacing, 6 of which lie between icon and label. At scale
    // 4: 128 + 14 + 18 = 160.
    const int cell_h = kSize * scale + 7 * label_scale + 18;
    const int band_h = rows * cell_h + 8;
    const std::array<int, 3> backgrounds = {kDesktopColour, kWindowColour, kWhite};

    Picture pic(columns * cell_w + 8, static_cast<int>(backgrounds.size()) * band_h, kBlack);
    for (size_t b = 0; b < backgrounds.size(); ++b) {
        const int top = static_cast<int>(b) * band_h;
        // Two rows less than the band, so the black of the empty picture stays visible as a
        // dividing line.
        pic.Fill(0, top, pic.width, band_h - 2, backgrounds[b]);
        for (size_t i = 0; i < icons.size(); ++i) {
            // % and * have equal precedence and work from the left: icon 13 of a ten-column sheet
            // is in column 3, row 1, so with cells 144 wide cx is 8 + 3 * 144 = 440.
            const int cx = 8 + static_cast<int>(i) % columns * cell_w;
            const int cy = top + 8 + static_cast<int>(i) / columns * cell_h;
            // Centres the icon in the cell without its gap. This matters when the label sets the
            // width: at scale 1 the offset is (112 - 16 - 32) / 2 = 32.
            const int ix = cx + (cell_w - 16 - kSize * scale) / 2;
            pic.DrawIcon(icons[i].second, ix, cy, scale);
            const std::string& name = icons[i].first;
            // A name wider than the cell makes the offset below negative, so the label extends
            // past the cell on both sides and is clipped only at the picture's edge.
            const int text_w = static_cast<int>(name.size()) * kGlyphAdvance * label_scale;
            DrawLabel(pic, name, cx + (cell_w - 16 - text_w) / 2, cy + kSize * scale + 6,
                      label_scale, kBlack);
        }
    }
    return WritePng(pic, out);
}

// One icon at a drawing scale on desktop, window face and white, with a 1:1 copy below each.
bool View(const fs::path& file, const fs::path& out, int scale) {
    const auto icon = LoadIcon(file);
    if (!icon) return false;
    const std::array<int, 3> backgrounds = {kDesktopColour, kWindowColour, kWhite};
    const int panel = kSize * scale + 16;
    // Below the large icon there is room for a double-size copy (64 rows) and 16 rows of margin.
    // At scale 8, panel is 272 and the picture 816 x 352.
    Picture pic(panel * 3, panel + kSize * 2 + 16, kBlack);
    for (int b = 0; b < 3; ++b) {
        pic.Fill(b * panel, 0, panel - 2, pic.height, backgrounds[b]);
        pic.DrawIcon(*icon, b * panel + 8, 8, scale);
        // The small copies sit side by side under the large icon: actual size first, then double
        // size, 8 pixels to its right.
        pic.DrawIcon(*icon, b * panel + 8, panel + 4, 1);
        pic.DrawIcon(*icon, b * panel + 8 + kSize + 8, panel + 4, 2);
    }
    return WritePng(pic, out);
}

// The icon by itself, with its transparency, at a whole scale.
bool Png(const fs::path& file, const fs::path& out, int scale) {
    const auto icon = LoadIcon(file);
    if (!icon) return false;
    const int size = kSize * scale;
    // Zero in all four bytes is fully transparent, so the loop only has to write the opaque
    // pixels.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Integer division maps each block of scale x scale output pixels to one icon pixel:
            // at scale 4, x = 7 and y = 9 read column 1 of row 2, index 2 * 32 + 1 = 65.
            const int v = (*icon)[y / scale * kSize + x / scale];
            if (v < 0) continue;
            std::uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = kPalette[v].r;
            p[1] = kPalette[v].g;
            p[2] = kPalette[v].b;
            p[3] = 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, out.string().c_str(), 0, rgba.data(), 0, nullptr)) {
        return Fail("cannot write " + out.string() + ": " + image.message);
    }
    return true;
}

// Finds the palette entry with the smallest squared distance in RGB. Grey 128 goes to colour 7 (3
// * 42 * 42 = 5292) rather than 8 (3 * 43 * 43 = 5547).
int NearestColour(int r, int g, int b) {
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = r - kPalette[i].r, dg = g - kPalette[i].g, db = b - kPalette[i].b;
        const long d = dr * dr + dg * dg + db * db;
        // best_d is negative until the first entry is measured. The strict comparison gives a tie
        // to the lower colour number.
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

bool Trace(const fs::path& in) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, in.string().c_str()))
        return Fail("cannot read " + in.string() + ": " + image.message);
    // Set after the header has been read, because that call fills in the file's own format. From
    // here libpng converts any PNG to 8-bit RGBA, and PNG_IMAGE_SIZE below counts 4 bytes per
    // pixel.
    image.format = PNG_FORMAT_RGBA;
    if (image.width != kSize || image.height != kSize) {
        // Leaving between the begin and finish calls means the reader's memory must be released
        // here; png_image_finish_read does that itself.
        png_image_free(&image);
        return Fail(in.string() + " is not 32x32");
    }
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return Fail("cannot read " + in.string() + ": " + image.message);
    Icon icon{};
    for (int i = 0; i < kPixels; ++i) {
        const std::uint8_t* p = &rgba[static_cast<size_t>(i) * 4];
        // Alpha 127 is transparent and 128 is opaque. Partly transparent pixels that pass are
        // matched by their colour alone, without blending.
        icon[i] = p[3] < 128 ? -1 : NearestColour(p[0], p[1], p[2]);
    }
    // The heading starts with '#', so ParseText skips it and the output can be saved and used as a
    // source file.
    std::cout << "# traced from " << in.filename().string() << '\n' << ToText(icon);
    return true;
}

int Usage() {
    std::cerr << "usage: bifmake SRC_DIR OUT_DIR\n"
                 "       bifmake --dump FILE.BIF\n"
                 "       bifmake --sheet OUT.png DIR [SCALE]\n"
                 "       bifmake --view FILE OUT.png [SCALE]\n"
                 "       bifmake --trace IN.png\n"
                 "       bifmake --png FILE OUT.png [SCALE]\n";
    // Exit code 2 sets a wrong command line apart from a command that failed, which gives 1.
    return 2;
}

int ScaleArg(int argc, char** argv, int index, int fallback) {
    if (argc <= index) return fallback;
    const int s = std::atoi(argv[index]);
    // A value out of range is replaced by the fallback, not clamped: with a fallback of 8, both
    // "40" and "abc" (0 from atoi) give 8. The lower bound also keeps Png from dividing by zero.
    return (s >= 1 && s <= 32) ? s : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    // The std::filesystem calls in the commands throw, for instance when a directory doesn't
    // exist. Those exceptions end here as a message and exit code 1.
    try {
        bool ok;
        if (cmd == "--dump" && argc == 3) {
            ok = Dump(argv[2]);
        } else if (cmd == "--sheet" && (argc == 4 || argc == 5)) {
            ok = Sheet(argv[2], argv[3], ScaleArg(argc, argv, 4, 4));
        } else if (cmd == "--view" && (argc == 4 || argc == 5)) {
            ok = View(argv[2], argv[3], ScaleArg(argc, argv, 4, 8));
        } else if (cmd == "--png" && (argc == 4 || argc == 5)) {
            ok = Png(argv[2], argv[3], ScaleArg(argc, argv, 4, 1));
        } else if (cmd == "--trace" && argc == 3) {
            // Only a first argument without a leading "--" is taken as a source directory, so a
            // mistyped option or a wrong argument count ends in Usage instead of starting a build.
            ok = Trace(argv[2]);
        } else if (cmd.rfind("--", 0) != 0 && argc == 3) {
            ok = Build(argv[1], argv[2]);
        } else {
            return Usage();
        }
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "bifmake: " << e.what() << '\n';
        return 1;
    }
}
