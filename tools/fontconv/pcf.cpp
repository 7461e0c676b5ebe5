// PCF layout, as the X server's own reader (libXfont, pcfread.c) has it:
//
//   "\1fcp", int32 LE table count, then per table int32 LE type, format,
//   size, offset. Every table starts with its format word again, and its
//   numbers follow in the byte order the format names.
//
//   format bits 0-1  glyph row padding: rows are padded to 1 << n bytes
//          bit  2    byte order: set = most significant byte first
//          bit  3    bit order: set = most significant bit is the leftmost pixel
//          bits 4-5  scan unit: 1 << n bytes, the unit the byte order applies to
//          0x100     METRICS: compressed; ACCELERATORS: with ink bounds
#include "pcf.h"

#include <zlib.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pcf {
namespace {

// Each table type is a single bit of its own; these constants are the keys under which Load looks
// up the table of contents.
constexpr uint32_t kProperties = 1u << 0;
constexpr uint32_t kAccelerators = 1u << 1;
constexpr uint32_t kMetrics = 1u << 2;
constexpr uint32_t kBitmaps = 1u << 3;
constexpr uint32_t kBdfEncodings = 1u << 5;
constexpr uint32_t kBdfAccelerators = 1u << 8;

constexpr uint32_t kCompressedMetrics = 0x100;
// Drops the low byte, which holds the padding, byte order, bit order and scan unit, before a
// comparison with kCompressedMetrics: 0x10E becomes 0x100.
constexpr uint32_t kFormatMask = 0xFFFFFF00;

struct Table {
    uint32_t type = 0;
    uint32_t format = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// A cursor over the file's bytes; reads past the end yield zeros and set bad.
class Reader {
   public:
    // Keeps a reference, not a copy, so the vector must outlive the reader.
    explicit Reader(const std::vector<uint8_t>& data) : data_(data) {}

    // Any position is accepted; one past the end shows up in Bad only when something is read
    // there.
    void Seek(size_t pos) { pos_ = pos; }
    size_t Pos() const { return pos_; }
    // Once set, the flag stays set, even after a Seek. Load can therefore read a whole table and
    // check once at its end.
    bool Bad() const { return bad_; }
    void SetBigEndian(bool big) { big_ = big; }

    // The wider reads are all built on this one, so its bounds check covers them too.
    uint8_t U8() {
        if (pos_ >= data_.size()) {
            bad_ = true;
            return 0;
        }
        return data_[pos_++];
    }
    // Ignores big_, because the table of contents and the format words are little-endian in every
    // file. One statement per byte fixes the reading order.
    uint32_t U32Le() {
        uint32_t v = U8();
        v |= uint32_t{U8()} << 8;
        v |= uint32_t{U8()} << 16;
        v |= uint32_t{U8()} << 24;
        return v;
    }
    uint32_t U32() {
        if (!big_) return U32Le();
        uint32_t v = uint32_t{U8()} << 24;
        v |= uint32_t{U8()} << 16;
        v |= uint32_t{U8()} << 8;
        return v | U8();
    }
    uint16_t U16() {
        // The two bytes are fetched in separate statements because the operands of | have no fixed
        // order of evaluation. Bytes 01 02 give 258 big-endian and 513 little-endian.
        uint16_t a = U8();
        uint16_t b = U8();
        return big_ ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    int16_t S16() { return static_cast<int16_t>(U16()); }

    // Reads a table's leading format word (always little-endian) and takes
    // the byte order it names for what follows.
    uint32_t Format() {
        uint32_t format = U32Le();
        big_ = (format & 4) != 0;
        return format;
    }

   private:
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
    bool big_ = false;
    bool bad_ = false;
};

struct Metrics {
    int left = 0, right = 0, width = 0, ascent = 0, descent = 0;
};

// Compressed entries are five unsigned bytes biased by 0x80, so 0x87 means 7 and 0x7F means -1.
// Uncompressed ones are six 16-bit numbers. The statements must stay in file order, as each read
// moves the cursor.
Metrics ReadMetrics(Reader& r, bool compressed) {
    Metrics m;
    if (compressed) {
        m.left = r.U8() - 0x80;
        m.right = r.U8() - 0x80;
        m.width = r.U8() - 0x80;
        m.ascent = r.U8() - 0x80;
        m.descent = r.U8() - 0x80;
    } else {
        m.left = r.S16();
        m.right = r.S16();
        m.width = r.S16();
        m.ascent = r.S16();
        m.descent = r.S16();
        r.U16();  // attributes
    }
    return m;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    // gzread returns 0 at the end of the data and a negative number on an error, so the last n
    // tells the two apart.
    bool ok = n == 0;
    gzclose(f);
    if (!ok) error = "cannot read " + path;
    return ok;
}

// Swaps the nibbles, then the bit pairs within each, then neighbouring bits: 0x01 becomes 0x10,
// 0x40 and finally 0x80.
uint8_t ReverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

bool Glyph::Ink(int x, int y) const {
    int col = x - left;
    int row = y + ascent;
    // This also keeps empty glyphs from being indexed: with a width or height of 0 or less, every
    // coordinate fails the test. With left 1 and ascent 9, the pixel (1,-9) is column 0 of row 0.
    if (col < 0 || col >= Width() || row < 0 || row >= Height()) return false;
    return pixels[static_cast<size_t>(row * Width() + col)] != 0;
}

// The pointer goes into glyphs, so it lasts only as long as that vector stays unchanged. Load
// stores only indices below the glyph count.
const Glyph* Font::Find(uint32_t code) const {
    auto it = encoding.find(code);
    return it == encoding.end() ? nullptr : &glyphs[static_cast<size_t>(it->second)];
}

std::string Font::Property(const std::string& name) const {
    auto it = properties.find(name);
    return it == properties.end() ? std::string() : it->second;
}

// The order of the steps matters: properties come first because ascent and descent may fall back
// on them, and METRICS comes before BITMAPS because it supplies the glyph count and sizes. The
// order of the tables in the file does not matter.
std::optional<Font> Load(const std::string& path, std::string* error) {
    std::string why;
    auto fail = [&](std::string reason) -> std::optional<Font> {
        if (error) *error = path + ": " + std::move(reason);
        return std::nullopt;
    };

    std::vector<uint8_t> data;
    if (!ReadFile(path, data, why)) {
        // The reason from ReadFile already names the path, so it does not go through fail, which
        // would add it again.
        if (error) *error = why;
        return std::nullopt;
    }
    if (data.size() < 8 || std::memcmp(data.data(), "\1fcp", 4) != 0) {
        return fail("not a PCF font");
    }

    Reader r(data);
    r.Seek(4);
    uint32_t count = r.U32Le();
    if (count > 64) return fail("implausible table count");
    std::map<uint32_t, Table> tables;
    for (uint32_t i = 0; i < count; ++i) {
        Table t;
        t.type = r.U32Le();
        t.format = r.U32Le();
        t.size = r.U32Le();
        t.offset = r.U32Le();
        // If a type is listed twice, the later entry replaces the earlier one.
        tables[t.type] = t;
    }
    if (r.Bad()) return fail("truncated table of contents");
    // Leaves the cursor on the table's own format word, so a Format() call must come first after a
    // successful seek. When the table is absent the cursor does not move.
    auto seek = [&](uint32_t type) -> const Table* {
        auto it = tables.find(type);
        if (it == tables.end()) return nullptr;
        r.Seek(it->second.offset);
        return &it->second;
    };

    Font font;

    // Properties: names and values; strings live in a pool after the list.
    if (seek(kProperties)) {
        r.Format();
        uint32_t n = r.U32();
        // Checked before the vector is allocated, so a damaged count cannot ask for a huge block.
        // The glyph count is limited in the same way.
        if (n > 10000) return fail("implausible property count");
        struct Prop {
            uint32_t name;
            bool isString;
            uint32_t value;
        };
        std::vector<Prop> props(n);
        for (auto& p : props) {
            p.name = r.U32();
            p.isString = r.U8() != 0;
            p.value = r.U32();
        }
        // A record takes 9 bytes, so n records leave the same remainder modulo 4 as n itself. Five
        // records take 45 bytes, 5 & 3 is 1, and 3 bytes of padding lead to 48.
        if (n & 3) r.Seek(r.Pos() + (4 - (n & 3)));
        uint32_t poolSize = r.U32();
        size_t pool = r.Pos();
        if (pool + poolSize > data.size()) return fail("truncated properties");
        auto str = [&](uint32_t off) {
            std::string s;
            // Stops at a zero byte or at the end of the pool; an offset beyond the pool gives an
            // empty string. The check on poolSize above keeps data[i] in range.
            for (size_t i = pool + off; i < pool + poolSize && data[i]; ++i) {
                s += static_cast<char>(data[i]);
            }
            return s;
        };
        for (const auto& p : props) {
            font.properties[str(p.name)] =
                p.isString ? str(p.value) : std::to_string(static_cast<int32_t>(p.value));
        }
    }

    // Font-wide ascent and descent.
    if (seek(kBdfAccelerators) || seek(kAccelerators)) {
        // The cursor is now in BDF_ACCELERATORS if the font has it, since || tries ACCELERATORS
        // only when the first seek fails.
        r.Format();
        for (int i = 0; i < 8; ++i) r.U8();  // flags and padding
        font.ascent = r.S32();
        font.descent = r.S32();
    } else {
        font.ascent = std::atoi(font.Property("FONT_ASCENT").c_str());
        font.descent = std::atoi(font.Property("FONT_DESCENT").c_str());
    }

    // Metrics.
    if (!seek(kMetrics)) return fail("no METRICS table");
    uint32_t format = r.Format();
    bool compressed = (format & kFormatMask) == kCompressedMetrics;
    // The width of the count depends on the compression as well: 16 bits when compressed, 32
    // otherwise.
    uint32_t nglyphs = compressed ? r.U16() : r.U32();
    if (nglyphs > 1u << 20) return fail("implausible glyph count");
    std::vector<Metrics> metrics(nglyphs);
    for (auto& m : metrics) m = ReadMetrics(r, compressed);
    if (r.Bad()) return fail("truncated METRICS");

    // Bitmaps.
    if (!seek(kBitmaps)) return fail("no BITMAPS table");
    format = r.Format();
    // Glyph g is entry g in both tables, so the counts have to match.
    if (r.U32() != nglyphs) return fail("BITMAPS and METRICS disagree on the glyph count");
    std::vector<uint32_t> offsets(nglyphs);
    for (auto& o : offsets) o = r.U32();
    // There is one total size for each of the four possible row paddings; format & 3 picks the one
    // that applies to this file. The bitmap data starts right after them.
    uint32_t sizes[4];
    for (auto& s : sizes) s = r.U32();
    size_t bits = r.Pos();
    int pad = 1 << (format & 3);
    int unit = 1 << ((format >> 4) & 3);
    bool msbByte = (format & 4) != 0;
    bool msbBit = (format & 8) != 0;
    if (bits + sizes[format & 3] > data.size()) return fail("truncated BITMAPS");

    font.glyphs.resize(nglyphs);
    for (uint32_t g = 0; g < nglyphs; ++g) {
        const Metrics& m = metrics[g];
        Glyph& glyph = font.glyphs[g];
        glyph.left = m.left;
        glyph.right = m.right;
        glyph.ascent = m.ascent;
        glyph.descent = m.descent;
        glyph.advance = m.width;
        int w = glyph.Width();
        int h = glyph.Height();
        // A glyph without a pixel area, as a blank may be, keeps its metrics and advance and has
        // empty pixels.
        if (w <= 0 || h <= 0) continue;
        int rowBytes = (w + 7) / 8;
        // Rounds the row up to a multiple of pad: a width of 9 needs 2 bytes, which become 4 when
        // pad is 4.
        int stride = (rowBytes + pad - 1) / pad * pad;
        glyph.pixels.assign(static_cast<size_t>(w * h), 0);
        for (int y = 0; y < h; ++y) {
            size_t row = bits + offsets[g] + static_cast<size_t>(y * stride);
            // The offsets come from the file and are not covered by the total size check, so every
            // row is checked before it is copied.
            if (row + static_cast<size_t>(stride) > data.size()) return fail("glyph past the end");
            // Bring the row into most significant byte and bit first.
            std::vector<uint8_t> bytes(data.begin() + static_cast<std::ptrdiff_t>(row),
                                       data.begin() + static_cast<std::ptrdiff_t>(row) + stride);
            // When byte and bit order agree, the bytes already run from left to right. Otherwise
            // they are reversed within each scan unit: with a unit of 4, bytes 0 1 2 3 become 3 2
            // 1 0.
            if (msbByte != msbBit && unit > 1) {
                for (int i = 0; i + unit <= stride; i += unit) {
                    for (int a = i, b = i + unit - 1; a < b; ++a, --b)
                        std::swap(bytes[a], bytes[b]);
                }
            }
            if (!msbBit) {
                for (auto& b : bytes) b = ReverseBits(b);
            }
            for (int x = 0; x < w; ++x) {
                // Column 10 is in byte 1, at bit 5 counted from the least significant.
                glyph.pixels[static_cast<size_t>(y * w + x)] = (bytes[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
    }

    // Encodings: two-byte codes byte1 * 256 + byte2; 0xFFFF marks a hole.
    if (!seek(kBdfEncodings)) return fail("no BDF_ENCODINGS table");
    r.Format();
    int min2 = r.S16();
    int max2 = r.S16();
    int min1 = r.S16();
    int max1 = r.S16();
    r.S16();  // default char
    if (min2 > max2 || min1 > max1 || max2 > 255 || max1 > 255 || min1 < 0 || min2 < 0) {
        return fail("bad BDF_ENCODINGS ranges");
    }
    for (int b1 = min1; b1 <= max1; ++b1) {
        for (int b2 = min2; b2 <= max2; ++b2) {
            // An index is stored for every code in the rectangle, holes included, so one must be
            // read on each pass to stay in step. With b1 = 0 the code is simply b2, so 'A' is 65.
            uint16_t index = r.U16();
            if (index != 0xFFFF && index < nglyphs) {
                font.encoding[static_cast<uint32_t>(b1 * 256 + b2)] = index;
            }
        }
    }
    if (r.Bad()) return fail("truncated BDF_ENCODINGS");
    return font;
}

}  // namespace pcf
