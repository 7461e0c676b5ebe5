// A throw-away install for the fuzz targets: drive C: is a fresh folder with
// C:\NELVO\DATA and its sub-folders, and NELVO110 names it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform.h"

namespace fuzz {

inline const std::string& InstallRoot() {
    static std::string root = [] {
        char tmpl[] = "/tmp/nelvo-fuzz-XXXXXX";
        std::string dir = mkdtemp(tmpl);
        std::string nelvo = dir + "/NELVO";
        for (const char* sub : {"", "/DATA", "/DATA/TEMP", "/DATA/CONFIG", "/DATA/FONTS",
                                "/DATA/IMAGES", "/DATA/THEMES"}) {
            mkdir((nelvo + sub).c_str(), 0755);
        }
        setenv("NELVO_DRIVE_C", dir.c_str(), 1);
        setenv("NELVO110", "C:\\NELVO", 1);
        setenv("NELVO_VIDEO", "headless", 1);
        char name[] = "fuzz";
        char* argv[] = {name, nullptr};
        pc::Start(1, argv);
        return dir;
    }();
    return root;
}

// Writes bytes to a file under C:\NELVO (a host path relative to it).
inline void Put(const std::string& relative, const uint8_t* data, size_t size) {
    std::string path = InstallRoot() + "/NELVO/" + relative;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace fuzz
