// The input script's reader on any text: it must never crash, a bad line
// must be named by a number of a line the text has, with a reason, and a
// good script must read the same with CR LF line ends as with LF.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hub.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The lines a reader that splits at LF finds: a last line without its LF
// counts too.
size_t LineCount(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const int line = pc::detail::ParseScript(text, "/fuzz/", error);
    Check(line >= 0 && static_cast<size_t>(line) <= LineCount(text));
    Check((line == 0) == error.empty());
    const size_t steps = pc::detail::ScriptSteps();

    // The reader drops one CR before each LF; where the text has none of
    // its own, CR LF line ends give the same steps and the same bad line.
    if (text.find('\r') == std::string::npos) {
        std::string crlf;
        crlf.reserve(text.size() * 2);
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        std::string again;
        Check(pc::detail::ParseScript(crlf, "/fuzz/", again) == line);
        Check(again == error);
        Check(line != 0 || pc::detail::ScriptSteps() == steps);
    }
    return 0;
}
