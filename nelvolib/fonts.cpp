// The three fonts: each character a macro string of the graphics language,
// and for the first two its advance in pixels.
#include <vector>

#include "library_state.h"
#include "nelvolib.h"
#include "platform.h"

namespace {

constexpr int kFirst = 32;
constexpr int kLast = 126;

// Indexed by font number, 1 to 3; entry 0 only fills the place.
constexpr const char* kFontFiles[] = {"", "HEADING.FNT", "NORMAL.FNT", "SYSTEM.FNT"};

// Reads one font file; false when it is shorter than a font needs.
bool ReadFont(int font, std::string glyphs[128], int16_t widths[128]) {
    int handle = pc::FileOpen(BasePath() + "DATA\\FONTS\\" + kFontFiles[font], pc::FileMode::Input);
    if (!handle) return false;
    bool complete = true;
    for (int c = kFirst; c <= kLast && complete; ++c) {
        // A character takes one line for its macro and then, when widths is given, one item for
        // its advance.
        complete = pc::FileLineInput(handle, glyphs[c]);
        if (complete && widths) {
            std::string item;
            complete = pc::FileInputItem(handle, item);
            double width = SettingNumber(item);
            // A number outside the 16-bit range becomes 0, because converting it would be
            // undefined.
            widths[c] = static_cast<int16_t>(width < -32768 || width > 32767 ? 0 : width);
        }
    }
    pc::FileClose(handle);
    return complete;
}

}  // namespace

Flag LoadFonts() {
    // Read into locals first, so that a failure in any font leaves the library's fonts as they
    // were.
    std::string glyphs[4][128];
    int16_t widths[3][128] = {};
    for (int font = 1; font <= 3; ++font) {
        if (!ReadFont(font, glyphs[font], font <= 2 ? widths[font] : nullptr)) return kFalse;
    }
    for (int font = 1; font <= 3; ++font) {
        for (int c = 0; c < 128; ++c) Library().glyphs[font][c] = std::move(glyphs[font][c]);
    }
    for (int font = 1; font <= 2; ++font) {
        for (int c = 0; c < 128; ++c) Library().widths[font][c] = widths[font][c];
    }
    return kTrue;
}

int16_t TextWidth(const std::string& text, int16_t font) {
    if (text.empty() || (font != 1 && font != 2)) return 0;
    const int16_t* widths = Library().widths[font];
    int sum = 0;
    for (unsigned char c : text) {
        if (c >= kFirst && c <= kLast) sum += widths[c];
    }
    // The last character's advance includes a 2-pixel gap that is not counted: advances of 8 and 7
    // give 13.
    return static_cast<int16_t>(sum - 2);
}

void DrawText(std::string text, int16_t x, int16_t y, int16_t colour, int16_t font) {
    // Pen and colour are set even when the text turns out blank. The pen starts 11 pixels below y,
    // and each glyph's macro goes on from where the one before left it.
    pc::MoveTo(x, y + 11);
    pc::Draw("C" + std::to_string(colour));
    size_t end = text.find_last_not_of(' ');
    // Text of spaces alone has no last character to keep, so it is erased from 0.
    text.erase(end == std::string::npos ? 0 : end + 1);
    if (text.empty() || font < 1 || font > 3) return;
    pc::TextLog(x, y, colour, font, text);
    MouseHidden hidden;
    const std::string* glyphs = Library().glyphs[font];
    for (unsigned char c : text) pc::Draw(glyphs[c >= kFirst && c <= kLast ? c : ' ']);
}
