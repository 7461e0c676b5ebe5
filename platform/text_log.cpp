// NELVO_TEXTLOG: one line for every text the shell draws.
#include <cstdio>

#include "platform.h"

namespace pc {

void TextLog(int x, int y, int colour, int font, const std::string& text) {
    static bool opened = false;
    static std::FILE* log = nullptr;
    if (!opened) {
        opened = true;
        std::string name = Environ("NELVO_TEXTLOG");
        if (!name.empty()) log = std::fopen(name.c_str(), "a");
    }
    if (!log) return;
    size_t end = text.find_last_not_of(' ');
    std::string trimmed = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    std::fprintf(log, "%d %d %d %d %s\n", x, y, colour, font, trimmed.c_str());
    std::fflush(log);
}

}  // namespace pc
