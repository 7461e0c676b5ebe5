// The text loader on any file, checked against a plain reading of the same
// bytes. The first byte of the input says how many times the rest is
// repeated (bits 0-3: 0-11 once, 12-15 2, 4, 8 or 16 times), so that inputs
// of a few kilobytes reach the 32,765 lines the list can hold while most
// cost one reading, and whether a text is on display already (bit 4). A file that is empty or does
// not fit brings up a message box; an Enter put into the keyboard buffer beforehand answers it, and
// what is left of it is read away afterwards.
//
// The plain reading walks the bytes once and is left out of the fuzzer's
// coverage: its branches only repeat the loader's, at a cost that grows with
// every byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_install.h"
#include "textview.h"

namespace {

// The viewer whose text every input replaces or keeps, across inputs.
TextViewerState g_viewer;

constexpr size_t kMaxDisplayLines = 32765;

// The display lines of the bytes (a line longer than 80 characters cut into
// pieces of 78), as begin and end offsets, and whether they all fit in the
// list: the walk stops at the first line past its room.
struct DisplayLines {
    std::vector<std::pair<size_t, size_t>> lines;
    bool fits = true;
};

__attribute__((no_sanitize("coverage"))) DisplayLines PlainLines(const std::string& content) {
    DisplayLines plain;
    // A line takes a byte at least: one reservation instead of a growing list.
    plain.lines.reserve(std::min(content.size() + 1, kMaxDisplayLines + 1));
    auto add = [&](size_t begin, size_t end) __attribute__((no_sanitize("coverage"))) {
        while (end - begin > 80) {
            if (plain.lines.size() == kMaxDisplayLines) return false;
            plain.lines.emplace_back(begin, begin + 78);
            begin += 78;
        }
        if (plain.lines.size() == kMaxDisplayLines) return false;
        plain.lines.emplace_back(begin, end);
        return true;
    };
    size_t begin = 0;
    bool open = false;  // a line has begun that no line end has closed
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c != '\r' && c != '\n') {
            open = true;
            continue;
        }
        if (!add(begin, i)) {
            plain.fits = false;
            return plain;
        }
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        begin = i + 1;
        open = false;
    }
    if (open && !add(begin, content.size())) plain.fits = false;
    return plain;
}

// Whether each entry after the first holds its line's bytes, and none is
// longer than 80 characters.
__attribute__((no_sanitize("coverage"))) bool SameLines(const std::vector<std::string>& entries,
                                                        const std::string& content,
                                                        const DisplayLines& plain) {
    for (size_t i = 0; i < plain.lines.size(); ++i) {
        const auto [begin, end] = plain.lines[i];
        if (entries[i + 1].compare(0, std::string::npos, content, begin, end - begin) != 0) {
            return false;
        }
    }
    for (const std::string& entry : entries) {
        if (entry.size() > 80) return false;
    }
    return true;
}

// What the list shows before the load: a text of its own, or nothing.
const std::vector<std::string>& Shown() {
    static const std::vector<std::string> shown = {"", "shown before", "", "* end of file *"};
    return shown;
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
        const int pick = data[0] & 15;
        const int repeats = pick < 12 ? 1 : 2 << (pick - 12);
        for (int i = 0; i < repeats; ++i) content += body;
    }
    fuzz::Put("FUZZ.TXT", content.data(), content.size());

    // Bit 4 of the first byte: a text is on display already.
    const bool wasShown = size > 0 && (data[0] & 16);
    if (wasShown) {
        g_viewer.TextLines = Shown();
    } else {
        g_viewer.TextLines.clear();
    }
    const size_t before = g_viewer.TextLines.size();
    pc::StuffKey("\r");
    const Flag loaded = LoadTextFile(g_viewer, "C:\\NELVO\\FUZZ.TXT");
    while (!pc::Inkey().empty()) {
    }

    const DisplayLines plain = PlainLines(content);
    const size_t count = plain.lines.size();
    if (content.empty()) {
        // Not found: the list is not touched.
        if (loaded != kFalse || g_viewer.TextLines.size() != before) __builtin_trap();
    } else if (plain.fits) {
        // An empty entry, the lines, an empty entry and the end marker.
        if (loaded != kTrue || g_viewer.TextLines.size() != count + 3) __builtin_trap();
        if (!g_viewer.TextLines[0].empty() || !g_viewer.TextLines[count + 1].empty() ||
            g_viewer.TextLines[count + 2] != "* end of file *") {
            __builtin_trap();
        }
    } else {
        // Too long: a text that was there stays, else the list is emptied.
        if (loaded != kFalse) __builtin_trap();
        if (wasShown ? g_viewer.TextLines != Shown()
                     : g_viewer.TextLines != std::vector<std::string>(2)) {
            __builtin_trap();
        }
    }
    // Both sides lvalues, so that the lines are not copied for the call.
    static const DisplayLines kNoLines;
    if (!SameLines(g_viewer.TextLines, content, loaded == kTrue ? plain : kNoLines)) {
        __builtin_trap();
    }
    // Nothing of the list outlives the input, so that every input frees what
    // it took.
    std::vector<std::string>().swap(g_viewer.TextLines);
    return 0;
}
