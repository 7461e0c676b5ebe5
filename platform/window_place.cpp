// The window's place in a line of text: "X Y WIDTH HEIGHT FULLSCREEN".
#include "window_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform.h"

namespace pc::detail {

namespace {

// Bounds the sizes and, on both sides of zero, the position: x may be -32768 but not -32769.
constexpr int kLargest = 1 << 15;

// An empty or relative XDG_CONFIG_HOME gives way to HOME/.config; without HOME the result is
// empty, which both callers take as nowhere to read or write.
std::string ConfigFolder() {
    std::string config = Environ("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        const std::string home = Environ("HOME");
        if (home.empty()) return std::string();
        config = home + "/.config";
    }
    return config + "/nelvo";
}

}  // namespace

// Any failure returns the default-made place; the fields are filled together at the end, never
// half from a bad line.
WindowPlace KeptWindowPlace() {
    WindowPlace place;
    const std::string folder = ConfigFolder();
    if (folder.empty()) return place;
    std::string text, why;
    const bool read = ReadHostFile(folder + "/window.cfg", 127, text, why);
    int x = 0, y = 0, width = 0, height = 0, full = 0;
    char end = 0;
    // The sixth conversion takes the character right after the flag, so "10 20 640 480 1" without
    // its newline yields five and is refused as cut short.
    if (!read ||
        std::sscanf(text.c_str(), "%d %d %d %d %d%c", &x, &y, &width, &height, &full, &end) != 6 ||
        end != '\n') {
        return place;
    }
    if (width < 320 || height < 240 || width > kLargest || height > kLargest || x < -kLargest ||
        x > kLargest || y < -kLargest || y > kLargest || (full != 0 && full != 1)) {
        return place;
    }
    place = {true, x, y, width, height, full == 1};
    return place;
}

void KeepWindowPlace(const WindowPlace& place) {
    if (!place.known) return;
    const std::string folder = ConfigFolder();
    if (folder.empty()) return;
    // mkdir makes one level at a time, so the parent comes first. Failures are ignored: a folder
    // may exist already, and a missing one makes the open below fail.
    mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    char text[128];
    const int size = std::snprintf(text, sizeof text, "%d %d %d %d %d\n", place.x, place.y,
                                   place.width, place.height, place.fullScreen ? 1 : 0);
    // Whole or not at all: written beside it, then put in its place.
    const std::string file = folder + "/window.cfg";
    const std::string temporary = file + ".new";
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const bool written = write(fd, text, static_cast<size_t>(size)) == size;
    // The rename waits for a full write and a good close; otherwise the old file stays and the
    // temporary one is removed.
    if (close(fd) == 0 && written && rename(temporary.c_str(), file.c_str()) == 0) return;
    unlink(temporary.c_str());
}

}  // namespace pc::detail
