/*
 * Runs a libvterm terminal of fixed size and offers it as character and attribute cells. Program
 * output passes through filter_ into the library, whose callbacks note the cursor, the changed
 * flag and the bytes to send back; cells are read from the library only when At asks. Keys go the
 * other way: most are handed to the library's keyboard calls, whose bytes arrive in Output, so
 * replies_ holds keys and answers together, in order, until TakeReplies.
 */
#include "terminal_screen.h"

#include <vterm.h>

#include <algorithm>

#include "platform.h"

namespace startup {

namespace {

// The most bytes given to the library at once.
constexpr size_t kFeedPiece = 4096;

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// against the PC's (black, blue, green, cyan, red, magenta, brown, grey).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's 16 colours as a terminal's RGB, for colours given that way.
constexpr uint8_t kPcRgb[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// Picks the smallest squared distance in RGB; on a tie the lower number stays. (200, 0, 0) is 900
// from colour 4 and 17,475 from colour 12, so it becomes 4.
int NearestPcColour(int r, int g, int b) {
    int best = 0;
    long bestDistance = -1;
    for (int c = 0; c < 16; ++c) {
        long dr = r - kPcRgb[c][0], dg = g - kPcRgb[c][1], db = b - kPcRgb[c][2];
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

// A cell colour as a PC colour number; -1 for the default.
int PcColour(const VTermScreen* screen, VTermColor colour) {
    // Must come before the other tests: a default has no PC colour of its own, and At chooses one
    // by whether it is text or background.
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    // Only the first 16 palette entries map directly: index 9, bright red, gives kAnsiToPc[1] = 4,
    // plus 8 = 12. Higher indexes and RGB colours go by distance below.
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        int i = colour.indexed.idx;
        return kAnsiToPc[i & 7] + (i >= 8 ? 8 : 0);
    }
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return NearestPcColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

}  // namespace

// Static functions, as a C library needs; the user pointer brings the TerminalScreen back. It is a
// struct of its own so that the class can name it a friend and let it reach the private fields.
struct TerminalCallbacks {
    static int Damage(VTermRect, void* user) {
        static_cast<TerminalScreen*>(user)->changed_ = true;
        return 1;
    }
    static int MoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
        auto* t = static_cast<TerminalScreen*>(user);
        t->cursorRow_ = std::clamp(pos.row, 0, kConsoleRows - 1);
        t->cursorCol_ = std::clamp(pos.col, 0, kConsoleCols - 1);
        t->cursorShown_ = visible;
        t->changed_ = true;
        return 1;
    }
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* t = static_cast<TerminalScreen*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            t->cursorShown_ = value->boolean;
            t->changed_ = true;
        }
        return 1;
    }
    static void Output(const char* bytes, size_t size, void* user) {
        static_cast<TerminalScreen*>(user)->replies_.append(bytes, size);
    }
};

namespace {

// The entries are matched by position, so their order must stay that of VTermScreenCallbacks. The
// library keeps the pointer, so the table has to outlive every screen.
const VTermScreenCallbacks kScreenCallbacks = {
    TerminalCallbacks::Damage,
    nullptr,  // moverect: damage covers it
    TerminalCallbacks::MoveCursor,
    TerminalCallbacks::SetTermProp,
    nullptr,  // bell
    nullptr,  // resize: the size is fixed
    nullptr,  // sb_pushline: no scroll-back, so memory stays as it is
    nullptr,  // sb_popline
};

}  // namespace

TerminalScreen::TerminalScreen() {
    vt_ = vterm_new(kConsoleRows, kConsoleCols);
    vterm_set_utf8(vt_, 1);
    // The library holds this pointer from here on, so the object must not change its address; that
    // is why the header deletes copying.
    vterm_output_set_callback(vt_, TerminalCallbacks::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // Damage is merged and held back by the library, so changed_ is only sure to be set after the
    // flush at the end of Feed.
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
    Reset();
}

TerminalScreen::~TerminalScreen() {
    vterm_free(vt_);
}

// The library goes first, since its reset may call back and alter the fields set below. A new
// filter forgets any half-read sequence, which would otherwise swallow the start of the next
// output.
void TerminalScreen::Reset() {
    vterm_screen_reset(screen_, 1);
    filter_ = TerminalFilter();
    cursorRow_ = 0;
    cursorCol_ = 0;
    cursorShown_ = true;
    replies_.clear();
    changed_ = true;
}

// The filter may hold everything back, and then only the flush runs. 10,000 filtered bytes go in
// as 4,096, 4,096 and 1,808.
void TerminalScreen::Feed(const char* bytes, size_t size) {
    const std::string safe = filter_.Pass(bytes, size);
    // In pieces: the library takes a run of text on its stack, a character
    // at a time.
    for (size_t at = 0; at < safe.size(); at += kFeedPiece) {
        vterm_input_write(vt_, safe.data() + at, std::min(kFeedPiece, safe.size() - at));
    }
    vterm_screen_flush_damage(screen_);
}

void TerminalScreen::Key(const std::string& key) {
    if (key.empty()) return;
    if (key.size() == 2 && key[0] == '\0') {
        struct Extended {
            char scan;
            VTermKey key;
            VTermModifier mod;
        };
        static const Extended kKeys[] = {
            {'H', VTERM_KEY_UP, VTERM_MOD_NONE},      {'P', VTERM_KEY_DOWN, VTERM_MOD_NONE},
            {'K', VTERM_KEY_LEFT, VTERM_MOD_NONE},    {'M', VTERM_KEY_RIGHT, VTERM_MOD_NONE},
            {'I', VTERM_KEY_PAGEUP, VTERM_MOD_NONE},  {'Q', VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
            {'G', VTERM_KEY_HOME, VTERM_MOD_NONE},    {'O', VTERM_KEY_END, VTERM_MOD_NONE},
            {'R', VTERM_KEY_INS, VTERM_MOD_NONE},     {'S', VTERM_KEY_DEL, VTERM_MOD_NONE},
            {'\x0f', VTERM_KEY_TAB, VTERM_MOD_SHIFT},
        };
        for (const Extended& e : kKeys) {
            if (key[1] == e.scan) {
                vterm_keyboard_key(vt_, e.key, e.mod);
                return;
            }
        }
        // The ten scan characters run on without a gap from ';' (59) to 'D' (68): '<' is 60 - 59 +
        // 1 = 2, so F2. Other scan characters send nothing.
        if (key[1] >= ';' && key[1] <= 'D') {  // F1 to F10
            vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(key[1] - ';' + 1)),
                               VTERM_MOD_NONE);
        }
        return;
    }
    // Unsigned, because code page 437 characters from 80h up could be negative as plain char and
    // be taken for control codes below.
    unsigned char c = static_cast<unsigned char>(key[0]);
    // These four codes are below 32 too, so they have to be caught before the test that sends
    // control codes raw.
    switch (c) {
        case '\r':
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
            return;
        case '\t':
            vterm_keyboard_key(vt_, VTERM_KEY_TAB, VTERM_MOD_NONE);
            return;
        case '\b':
            vterm_keyboard_key(vt_, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
            return;
        case 27:
            vterm_keyboard_key(vt_, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
            return;
        default:
            break;
    }
    if (c < 32) {
        replies_ += static_cast<char>(c);  // Ctrl and a letter, as typed
        return;
    }
    uint32_t cp = pc::UnicodeFromCp437(c);
    if (cp) vterm_keyboard_unichar(vt_, cp, VTERM_MOD_NONE);
}

std::string TerminalScreen::TakeReplies() {
    std::string r;
    r.swap(replies_);
    return r;
}

// A position off the screen gives the default cell, a blank in attribute 7. Only the first code
// point of a cell is used, so combining marks are left out.
TerminalScreen::Cell TerminalScreen::At(int row, int col) const {
    Cell cell;
    VTermScreenCell v;
    if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &v)) return cell;
    uint32_t cp = v.chars[0];
    if (cp == 0 || cp == 0xFFFFFFFFu) {
        cell.character = ' ';  // empty, or the right half of a wide character
    } else {
        uint8_t c = pc::Cp437FromUnicode(cp);
        cell.character = c ? c : '?';
    }
    int fg = PcColour(screen_, v.fg);
    int bg = PcColour(screen_, v.bg);
    if (fg < 0) fg = 7;
    if (bg < 0) bg = 0;
    if (v.attrs.bold && fg < 8) fg += 8;  // bold shows bright, as on the PC's console
    // The swap follows the brightening, so bold reversed default text goes from 7 on 0 to 15 on 0
    // to 0 on 15. The background keeps three bits, which makes the attribute 70h.
    if (v.attrs.reverse) std::swap(fg, bg);
    cell.attribute = static_cast<uint8_t>((bg & 7) << 4 | (fg & 15));
    return cell;
}

bool TerminalScreen::TakeChanged() {
    bool changed = changed_;
    changed_ = false;
    return changed;
}

}  // namespace startup
