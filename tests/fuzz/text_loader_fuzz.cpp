// The text loader on any file, checked against a plain reading of the same
// bytes. The first byte of the input says how many times the rest is
// repeated (1 to 16), so that inputs of a few kilobytes reach the 32,765
// lines the list can hold. A file that is empty or does not fit brings up a
// message box; an Enter put into the keyboard buffer beforehand answers it,
// and what is left of it is read away afterwards.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_install.h"
#include "textview.h"

namespace {

// The viewer whose text every input replaces or keeps, across inputs.
TextViewerState g_viewer;

constexpr size_t kMaxDisplayLines = 32765;

// The display lines of the bytes, or false when there are more than fit.
bool Expected(const std::string& content, std::vector<std::string>& entries) {
    entries.assign(1, std::string());
    auto add = [&](const std::string& line) {
        size_t at = 0;
        while (line.size() - at > 80) {
            entries.push_back(line.substr(at, 78));
            at += 78;
        }
        entries.push_back(line.substr(at));
        return entries.size() - 1 <= kMaxDisplayLines;
    };
    std::string line;
    bool open = false;  // a line has begun that no line end has closed
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c != '\r' && c != '\n') {
            line += c;
            open = true;
            continue;
        }
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        if (!add(line)) return false;
        line.clear();
        open = false;
    }
    if (open && !add(line)) return false;
    entries.emplace_back();
    entries.emplace_back("* end of file *");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallRoot();
    static bool first = true;
    if (first) {
        first = false;
        // Headless and without a script: a wait for input that nothing answers
        // ends the process (exit code 3) instead of hanging.
        unsetenv("NELVO_SCRIPT");
        unsetenv("NELVO_TEXTLOG");
        char name[] = "text_loader_fuzz";
        char* argv[] = {name, nullptr};
        pc::Start(1, argv);
        pc::GraphicsMode();
    }
    std::string content;
    if (size > 0) {
        const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
        for (int i = 0; i <= (data[0] & 15); ++i) content += body;
    }
    fuzz::Put("FUZZ.TXT", reinterpret_cast<const uint8_t*>(content.data()), content.size());

    const size_t before = g_viewer.TextLines.size();
    const bool wasShown = before >= 3;
    pc::StuffKey("\r");
    const Flag loaded = LoadTextFile(g_viewer, "C:\\NELVO\\FUZZ.TXT");
    while (!pc::Inkey().empty()) {
    }

    std::vector<std::string> expected;
    if (content.empty()) {
        // Not found: the list is not touched.
        if (loaded != kFalse || g_viewer.TextLines.size() != before) __builtin_trap();
    } else if (Expected(content, expected)) {
        if (loaded != kTrue || g_viewer.TextLines != expected) __builtin_trap();
    } else {
        // Too long: a text that was there stays, else the list is emptied.
        if (loaded != kFalse) __builtin_trap();
        if (wasShown ? g_viewer.TextLines.size() != before : g_viewer.TextLines != std::vector<std::string>(2)) {
            __builtin_trap();
        }
    }
    for (const std::string& entry : g_viewer.TextLines) {
        if (entry.size() > 80) __builtin_trap();
    }
    return 0;
}
