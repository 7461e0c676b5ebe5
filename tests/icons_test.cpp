// The committed icon files (data/DATA/IMAGES/*.BIF) agree with their text pictures
// (tools/icons/src/*.txt), byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads each picture into 1024 colour numbers and each icon file into raw bytes, then compares the
// two pixel by pixel. ExpectMatches does that for one name, and two tests drive it from opposite
// ends: one from the list of names, one from the files found in the image folder. The other two
// tests check that both files exist for each listed name and that a picture mixes transparent and
// coloured pixels. Nothing is written and no state is shared, so the tests can run in any order.
const fs::path kSourceDir = fs::path(NELVO_SOURCE_DIR) / "tools" / "icons" / "src";
const fs::path kImageDir = fs::path(NELVO_SOURCE_DIR) / "data" / "DATA" / "IMAGES";

const char* const kNames[] = {
    "PROGRAM", "TICTAC", "DOCUMENT", "CALC",    "PAINT",   "DOSPROG",  "NEWSPAPE",
    "HELP",    "CONFIG", "LOGO",     "MSGINFO", "MSGWARN", "MSGQUEST", "MSGERROR",
    "TIPBULB", "THEMES", "UNKNOWN",  "MISCOPT", "35DISK",  "RUNPROG",
};

// 1024 values, row by row: the colour number, or -1 for '.'. Empty on a malformed picture.
std::vector<int> ReadPicture(const fs::path& path) {
    std::ifstream in(path);
    std::vector<int> pixels;
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A '#' line is skipped just while no row has been read; later on it makes the picture
        // malformed. A missing file yields no lines and so ends as an empty result too.
        if (rows == 0 && !line.empty() && line[0] == '#') continue;
        if (rows == 32) {
            if (!line.empty()) return {};
            continue;
        }
        if (line.size() != 32) return {};
        for (char c : line) {
            if (c == '.') {
                pixels.push_back(-1);
            } else if (c >= '0' && c <= '9') {
                pixels.push_back(c - '0');
            } else if (c >= 'A' && c <= 'F') {
                pixels.push_back(c - 'A' + 10);
            } else {
                return {};
            }
        }
        ++rows;
    }
    if (rows != 32) return {};
    return pixels;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void ExpectMatches(const std::string& name) {
    SCOPED_TRACE(name);
    const std::vector<int> pixels = ReadPicture(kSourceDir / (name + ".txt"));
    ASSERT_EQ(pixels.size(), 1024u) << "malformed picture";
    const std::vector<std::uint8_t> bytes = ReadBytes(kImageDir / (name + ".BIF"));
    // The size is 9 header bytes plus 1024 pixels of 2 bytes: 9 + 2048 = 2057. A failed ASSERT
    // leaves just this helper, so the fixed offsets below stay inside the vector and the caller
    // goes on to the next name.
    ASSERT_EQ(bytes.size(), 2057u);

    // Header: "NBIF", format version 1, width 32 and height 32 as 16-bit words.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "NBIF");
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5] | (bytes[6] << 8), 32);
    EXPECT_EQ(bytes[7] | (bytes[8] << 8), 32);

    int mismatches = 0;
    for (int i = 0; i < 1024; ++i) {
        // Low byte first, then taken as signed: FF FF gives -1, which is what '.' becomes in the
        // picture, and 0C 00 gives 12, the same as 'C'.
        const auto value =
            static_cast<std::int16_t>(bytes[9 + 2 * i] | (bytes[9 + 2 * i + 1] << 8));
        if (value != pixels[i]) {
            if (++mismatches <= 5)
                ADD_FAILURE() << "row " << i / 32 << " column " << i % 32 << ": file has " << value
                              << ", picture has " << pixels[i];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Icons, AllTwentyExist) {
    for (const char* name : kNames) {
        EXPECT_TRUE(fs::is_regular_file(kSourceDir / (std::string(name) + ".txt"))) << name;
        EXPECT_TRUE(fs::is_regular_file(kImageDir / (std::string(name) + ".BIF"))) << name;
    }
}

TEST(Icons, NamedIconsMatchTheirPictures) {
    for (const char* name : kNames) ExpectMatches(name);
}

TEST(Icons, EveryCommittedFileHasAPicture) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kImageDir)) {
        if (entry.path().extension() != ".BIF") continue;
        ++files;
        ExpectMatches(entry.path().stem().string());
    }
    // An empty folder would let the loop pass without one comparison; the count rules that out.
    EXPECT_GE(files, 20);
}

TEST(Icons, PicturesHaveTransparentSurroundings) {
    // Icons stand on the desktop, on window faces and on white: none is a solid square.
    for (const char* name : kNames) {
        const std::vector<int> pixels = ReadPicture(kSourceDir / (std::string(name) + ".txt"));
        ASSERT_EQ(pixels.size(), 1024u) << name;
        int transparent = 0;
        for (int v : pixels) transparent += v < 0;
        EXPECT_GT(transparent, 0) << name;
        EXPECT_LT(transparent, 1024) << name;
    }
}

}  // namespace
