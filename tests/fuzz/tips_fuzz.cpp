// ReadDailyTip on any bytes as DATA\DAILYTIP.DAT. Checked: the tip is one
// of the file's lines (CR LF, a lone CR or a lone LF ends one) with every
// "|" turned into a line break; a file without lines gives an empty tip.
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop.h"
#include "fuzz_install.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Whether tip is one of the text's lines (CR LF, a lone CR or a lone LF ends
// one) with "|" read as CR; false, with lines 0, when the text has none.
bool OneOfTheLines(const std::string& text, const std::string& tip, size_t& lines) {
    lines = 0;
    bool found = false;
    size_t begin = 0;
    auto line = [&](size_t end) {
        ++lines;
        if (found || end - begin != tip.size()) return;
        bool same = true;
        for (size_t i = 0; i < tip.size() && same; ++i) {
            const char c = text[begin + i];
            same = (c == '|' ? '\r' : c) == tip[i];
        }
        found = same;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        line(i);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < text.size()) line(text.size());
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzz::InstallRoot(), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::Put("DATA/DAILYTIP.DAT", data, size);

    const std::string tip = ReadDailyTip();
    Check(tip.find_first_of("|\n") == std::string::npos);
    size_t lines = 0;
    const bool found = OneOfTheLines(text, tip, lines);
    Check(lines == 0 ? tip.empty() : found);
    return 0;
}
