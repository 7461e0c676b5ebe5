// What the shell library keeps for a run of a program: the fonts it loaded,
// what it found out about the mouse driver, and the settings files it read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "nelvolib.h"
#include "platform.h"

// Defined with the settings reader, which alone looks inside.
struct SettingsCache;

// An icon file's bytes (header and pixels) as they were when its file had
// this stamp.
struct KeptIcon {
    pc::FileStamp stamp;
    std::array<uint8_t, 2057> bytes;
};

struct LibraryState {
    LibraryState();
    ~LibraryState();

    // Fonts 1 to 3, codes 0 to 127: each character a macro string of the
    // graphics language; code 127 and the control codes stay empty. Fonts 1
    // and 2 also have advances in pixels.
    std::string glyphs[4][128];
    int16_t widths[3][128] = {};

    // Settled on the first call to the mouse driver.
    Flag mouseChecked = kFalse;
    Flag mousePresent = kFalse;

    std::unique_ptr<SettingsCache> settings;

    // The icons drawn so far, by host-independent path; a file is read again
    // when its stamp changes.
    std::unordered_map<std::string, KeptIcon> icons;
};

// The library's state for this run.
LibraryState& Library();
