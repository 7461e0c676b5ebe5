// Icon files: DATA\IMAGES\NAME.BIF read as the shell reads it and written whole or not at all.
#include <string>
#include <vector>

#include "iconedit.h"
#include "nelvolib.h"
#include "platform.h"

// Where a file is written before it takes the place of its target. Not a .BIF, so that a
// left-over one never shows in the list of icons.
static constexpr const char* kTempName = "ICONEDIT.TMP";

// Cells are 16-bit values after the header, low byte first: 0C 00 is colour 12, FF FF is -1 and so
// transparent, and 12 00 is 18, whose low four bits give colour 2. Data beyond kBifBytes is
// ignored; with too little, cells stays untouched.
bool ParseBif(const uint8_t* data, size_t size, IconCells& cells) {
    if (size < kBifBytes) return false;
    const uint8_t* values = data + kBifHeaderBytes;
    for (int i = 0; i < kIconCells; ++i) {
        const int value = static_cast<int16_t>(values[2 * i] | values[2 * i + 1] << 8);
        cells[i] = value < 0 ? kTransparent : static_cast<int16_t>(value & 15);
    }
    return true;
}

std::vector<uint8_t> BifBytes(const IconCells& cells) {
    std::vector<uint8_t> bytes = {'N', 'B', 'I', 'F', 1, kIconSide, 0, kIconSide, 0};
    bytes.reserve(kBifBytes);
    for (int16_t cell : cells) {
        // Made unsigned before it is split, so that a negative value's two bytes are plain bits
        // that ParseBif can join again.
        const auto value = static_cast<uint16_t>(cell < 0 ? kTransparent : cell);
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

// Backslashes, colons and dots are refused, so a name that passes brings no folder, drive or
// extension of its own into ImagePath, which checks nothing itself.
bool ValidIconName(const std::string& name) {
    if (name.empty() || name.size() > 8) return false;
    for (char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-') return false;
    }
    return true;
}

std::string ImagePath(const std::string& name, const std::string& extension) {
    return BasePath() + "DATA\\IMAGES\\" + name + extension;
}

// Up to limit bytes of a file that exists; false when it cannot be opened. Opening for input
// makes nothing, so a missing file stays missing.
static bool ReadBytes(const std::string& path, long limit, std::vector<uint8_t>& bytes) {
    const int handle = pc::FileOpen(path, pc::FileMode::Input);
    if (!handle) return false;
    bytes.resize(static_cast<size_t>(limit));
    long got = 0;
    bool ok = true;
    // A read may bring fewer bytes than asked for; 0 ends the loop quietly, a negative count makes
    // the result false.
    while (got < limit) {
        const long n = pc::FileRead(handle, bytes.data() + got, limit - got);
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += n;
    }
    pc::FileClose(handle);
    // Cut to what was really read, which is how LoadIconFile notices a short file.
    bytes.resize(static_cast<size_t>(got));
    return ok;
}

bool LoadIconFile(const std::string& name, IconCells& cells, std::string& why) {
    const std::string path = ImagePath(name, ".BIF");
    // Asked first, so that a missing file gets a different message from one that cannot be read.
    const long size = pc::FileSize(path);
    if (size < 0) {
        why = "There is no icon called " + name + ":\r" + path + " was not found.";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, static_cast<long>(kBifBytes), bytes)) {
        why = path + "\rcould not be read.";
        return false;
    }
    // Parsed into a local grid, so the caller's cells change only on success.
    IconCells read;
    if (!ParseBif(bytes.data(), bytes.size(), read)) {
        why = path + " is too short to be an icon:\rit has " + std::to_string(bytes.size()) +
              " bytes, an icon " + std::to_string(kBifBytes) + ".";
        return false;
    }
    cells = read;
    return true;
}

// The bytes into a temporary file beside target, which then takes target's place.
static bool WriteWhole(const std::string& target, const std::vector<uint8_t>& bytes) {
    const std::string temp = ImagePath(kTempName, "");
    const int handle = pc::FileOpen(temp, pc::FileMode::Output);
    if (!handle) return false;
    bool written = pc::FileWrite(handle, bytes.data(), static_cast<long>(bytes.size()));
    // FileWritten stands first so that it is called even after a failed write; the other way
    // round, && would skip it.
    written = pc::FileWritten(handle) && written;
    pc::FileClose(handle);
    // The target is not touched before this point; when the write or the replacement fails, the
    // temporary file is deleted.
    if (written && pc::ReplaceFile(temp, target)) return true;
    pc::DeleteFile(temp);
    return false;
}

bool SaveIconFile(const std::string& name, const IconCells& cells) {
    return WriteWhole(ImagePath(name, ".BIF"), BifBytes(cells));
}

bool ImportPngFile(const std::string& name, IconCells& cells, std::string& why) {
    const std::string path = ImagePath(name, ".PNG");
    const long size = pc::FileSize(path);
    if (size < 0) {
        why = "There is no picture called " + name + ":\r" + path + " was not found.";
        return false;
    }
    // ReadBytes allocates its whole limit at once, so an oversized file is turned away before it
    // is read.
    if (size > kPngFileLimit) {
        why = path + " is too large to be a 32 x 32\rpicture (" + std::to_string(size) + " bytes).";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, size, bytes)) {
        why = path + "\rcould not be read.";
        return false;
    }
    IconCells read;
    std::string reason;
    if (!DecodePng(bytes.data(), bytes.size(), read, reason)) {
        // DecodePng's reasons begin with "is" and so finish the sentence that the path starts.
        why = path + "\r" + reason;
        return false;
    }
    cells = read;
    return true;
}

bool ExportPngFile(const std::string& name, const IconCells& cells) {
    std::vector<uint8_t> png;
    // When encoding fails, && keeps WriteWhole from running, and no file is touched.
    return EncodePng(cells, png) && WriteWhole(ImagePath(name, ".PNG"), png);
}
