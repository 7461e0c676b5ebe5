// Block images: a 7-byte header (FDh, then segment, offset and length as
// little-endian words) and the bytes of one block of memory. Only display
// memory at A000h is modelled, so that is the one segment they can hold.
#include <cstdint>
#include <string>

#include "dos_namespace.h"
#include "machine.h"
#include "platform.h"

namespace pc {

using detail::NoThrow;

static constexpr uint8_t kBlockMarker = 0xFD;
static constexpr uint16_t kVideoSegment = 0xA000;
static constexpr long kHeaderSize = 7;

static uint16_t Word(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

static void PutWord(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

bool BSave(const std::string& path, uint16_t segment, uint16_t offset, uint16_t length) {
    if (segment != kVideoSegment) return false;
    return NoThrow(false, [&] {
        std::string bytes(kHeaderSize + length, '\0');
        bytes[0] = static_cast<char>(kBlockMarker);
        PutWord(bytes, 1, segment);
        PutWord(bytes, 3, offset);
        PutWord(bytes, 5, length);
        detail::CopyFromVideo(offset, reinterpret_cast<uint8_t*>(bytes.data()) + kHeaderSize,
                              length);
        return WriteWholeFile(path, bytes);
    });
}

bool BLoad(const std::string& path, uint16_t segment) {
    return NoThrow(false, [&] {
        int handle = FileOpen(path, FileMode::Input);
        if (!handle) return false;
        uint8_t header[kHeaderSize];
        long got = FileRead(handle, header, kHeaderSize);
        if (got != kHeaderSize || header[0] != kBlockMarker ||
            (segment ? segment : Word(header + 1)) != kVideoSegment) {
            FileClose(handle);
            return false;
        }
        uint16_t offset = Word(header + 3);
        uint16_t length = Word(header + 5);
        std::string bytes(length, '\0');
        got = FileRead(handle, bytes.data(), length);
        FileClose(handle);
        if (got < 0) got = 0;
        // A short file still loads what it has.
        detail::CopyToVideo(offset, reinterpret_cast<const uint8_t*>(bytes.data()), got);
        return got == length;
    });
}

}  // namespace pc
