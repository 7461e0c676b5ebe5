// NELVO_TEXTLOG: one line for every text the shell draws.
#include <cstdio>

#include "machine.h"
#include "platform.h"

namespace pc {

// The log is opened on the first call and the handle kept in the process state for later ones.
void TextLog(int x, int y, int colour, int font, const std::string& text) {
    detail::ProcessState& process = detail::TheMachine().process;
    if (!process.textLogOpened) {
        // Set before the open is tried, so an empty name or a failed fopen is not tried again.
        process.textLogOpened = true;
        std::string name = Environ("NELVO_TEXTLOG");
        if (!name.empty()) process.textLog = std::fopen(name.c_str(), "ae");
    }
    std::FILE* log = process.textLog;
    if (!log) return;
    size_t end = text.find_last_not_of(' ');
    std::string trimmed = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    std::fprintf(log, "%d %d %d %d %s\n", x, y, colour, font, trimmed.c_str());
    std::fflush(log);
}

}  // namespace pc
