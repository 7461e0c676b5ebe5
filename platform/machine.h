// The emulated machine's state, shared by the files of this folder only.
#pragma once

#include <cstdint>
#include <string>

namespace pc::detail {

struct VgaState {
    uint8_t planes[4][38400] = {};
    bool graphics = false;
    uint8_t gcIndex = 0;    // last index written to 3CEh
    uint8_t seqIndex = 0;   // last index written to 3C4h
    uint8_t readMap = 0;    // graphics controller register 4
    uint8_t mapMask = 0xF;  // sequencer register 2
    // Graphics cursor and the macro language's persistent state.
    int cursorX = 0;
    int cursorY = 0;
    int drawColour = 15;
    int drawAngle = 0;     // degrees, anticlockwise
    int drawScale = 4;     // one unit is scale/4 pixels
    uint64_t changes = 0;  // counts every change to the planes
};

struct TextState {
    uint8_t chars[25][80] = {};
    uint8_t attrs[25][80] = {};
    int row = 0;
    int col = 0;
    int fg = 7;
    int bg = 0;
    // The blinking cursor of the display adapter, off unless a program that
    // draws cell by cell (a terminal) asks for it.
    bool cursorShown = false;
    int cursorRow = 0;
    int cursorCol = 0;
    uint64_t changes = 0;
};

VgaState& Vga();
TextState& Text();

// Pixel access for the files of this folder (no clipping, no change count).
inline int PixelAt(const VgaState& v, int x, int y) {
    int byte = y * 80 + (x >> 3);
    int bit = 0x80 >> (x & 7);
    return ((v.planes[0][byte] & bit) ? 1 : 0) | ((v.planes[1][byte] & bit) ? 2 : 0) |
           ((v.planes[2][byte] & bit) ? 4 : 0) | ((v.planes[3][byte] & bit) ? 8 : 0);
}

// Display memory in bulk, through the read map select and the map mask as
// PeekVideo and PokeVideo do it a byte at a time.
void CopyToVideo(uint16_t offset, const uint8_t* bytes, long count);
void CopyFromVideo(uint16_t offset, uint8_t* bytes, long count);

// Answers a read of input status port 3DAh (bit 3: vertical retrace).
uint8_t ReadInputStatus();

// Set up by Start().
void InitFiles();
void CloseAllFiles();

}  // namespace pc::detail
