// The saves the crash-safety test's probe makes, step by step: settings,
// links and RUN.BAT that differ at every step, some bigger than a file
// buffer. The probe makes them; the test works out from them what each file
// may hold after a kill.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "desktop.h"
#include "nelvolib.h"

namespace saves {

inline uint64_t Mix(uint64_t a, uint64_t b = 0) {
    uint64_t z = a * 0x9E3779B97F4A7C15ULL + b + 0x632BE59BD9B4E019ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// count letters and digits, from a place among them that depends on seed.
inline std::string Letters(size_t count, uint64_t seed) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text(count, ' ');
    for (size_t k = 0; k < count; ++k) text[k] = kChars[(seed + k * 7) % 62];
    return text;
}

struct Step {
    // Written in this order; an empty value removes the key.
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<LinkType> links;  // as handed to SaveLinks, before its sort
    std::string command, parameters, directory;
    Flag pause = 0;
};

inline Step MakeStep(long i) {
    const uint64_t h = Mix(static_cast<uint64_t>(i));
    const std::string n = std::to_string(i);
    Step step;
    // Every seventh step the settings file outgrows the file buffer (64 KB).
    const size_t filler = i % 7 == 5 ? 70000 + h % 20000 : 100 + h % 3000;
    step.settings = {
        {"Counter", n},
        {"Note", "step " + n + " " + Letters(h % 200, h >> 8)},
        {"Filler", Letters(filler, h >> 16)},
        {"Odd", i % 2 ? "odd " + n : ""},
    };
    // Every seventh step the link file outgrows it too: 360 links, 68 KB.
    const long count = i % 7 == 2 ? 360 : 1 + static_cast<long>(h % 12);
    for (long k = 0; k < count; ++k) {
        const uint64_t g = Mix(static_cast<uint64_t>(i), static_cast<uint64_t>(k) + 1);
        LinkType link;
        link.Caption.Store(n + "/" + std::to_string(k));
        link.Command.Store("PROG" + std::to_string(g % 1000) + ".EXE");
        link.Path.Store("C:\\DIR" + std::to_string(k));
        link.Parameters.Store("/S" + n + " " + Letters(g % 30, g >> 10));
        link.IconName.Store(k % 2 ? "PROGRAM" : "DOSPROG");
        link.PauseAfter = k % 3 ? 0 : -1;
        // Few columns, so that links share an X and the sort looks at Y.
        link.X = static_cast<int16_t>(15 + 45 * ((g >> 20) % 14));
        link.Y = static_cast<int16_t>(30 + (g >> 30) % 420);
        step.links.push_back(link);
    }
    // No dot in the command: no file type is looked up.
    step.command = "PROG" + n;
    step.parameters = "/STEP " + n + " " + Letters(h % 300, h >> 24);
    const char* const directories[] = {"", "C:\\WORK\\", "%NELVO110%\\DOCS"};
    step.directory = directories[i % 3];
    if (i % 3 == 1) step.directory += std::to_string(h % 10);
    step.pause = i % 2 ? kTrue : kFalse;
    return step;
}

}  // namespace saves
