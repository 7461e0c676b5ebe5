#include "terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>

namespace startup {

namespace {

// The most bytes given to the library at once.
constexpr size_t kFeedPiece = 4096;
// How long the screen shows reversed for the bell.
constexpr double kFlashSeconds = 0.1;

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

int PcOfAnsi(int index) {
    return kAnsiToPc[index & 7] + (index >= 8 ? 8 : 0);
}

// Colours 16 to 255 as xterm has them (the library's own steps differ): a
// 6 x 6 x 6 cube, then 24 greys.
int PcOfXterm256(int index) {
    if (index < 16) return PcOfAnsi(index);
    if (index >= 232) {
        const int grey = 8 + 10 * (index - 232);
        return NearestPcColour(grey, grey, grey);
    }
    static const int kSteps[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return NearestPcColour(kSteps[i / 36], kSteps[i / 6 % 6], kSteps[i % 6]);
}

// A colour as the PC colour that shows it; -1 for the default.
int PcColour(VTermColor colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return PcOfXterm256(colour.indexed.idx);
    return NearestPcColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// Faint: the dark twin of a bright colour, dark grey for grey.
int Faint(int colour) {
    if (colour > 8) return colour - 8;
    return colour == 7 ? 8 : colour;
}

VTermModifier Modifiers(bool shift, bool alt, bool ctrl) {
    int mod = VTERM_MOD_NONE;
    if (shift) mod |= VTERM_MOD_SHIFT;
    if (alt) mod |= VTERM_MOD_ALT;
    if (ctrl) mod |= VTERM_MOD_CTRL;
    return static_cast<VTermModifier>(mod);
}

// The byte X gives for Ctrl and a character (XLookupString's rule, which
// xterm follows): the control code of @ to ~ and of the blank; 2 is NUL,
// 3 to 7 ESC to US, 8 DEL, / US. -1 for the others, which stay as they are.
int ControlByte(unsigned char c) {
    if ((c >= '@' && c <= '~') || c == ' ') return c & 0x1F;
    if (c == '2') return 0;
    if (c >= '3' && c <= '7') return c - '3' + 0x1B;
    if (c == '8') return 0x7F;
    if (c == '/') return 0x1F;
    return -1;
}

// The library's key for a key of the PC's keyboard that types no text.
VTermKey KeyOfScan(int scan, bool grey, bool& keypad) {
    keypad = false;
    switch (scan) {
        case 0x3B:
        case 0x3C:
        case 0x3D:
        case 0x3E:
        case 0x3F:
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
        case 0x44:
            return static_cast<VTermKey>(VTERM_KEY_FUNCTION(scan - 0x3B + 1));
        case 0x57:
            return static_cast<VTermKey>(VTERM_KEY_FUNCTION(11));
        case 0x58:
            return static_cast<VTermKey>(VTERM_KEY_FUNCTION(12));
        default:
            break;
    }
    keypad = !grey;
    switch (scan) {
        case 0x47:
            return VTERM_KEY_HOME;
        case 0x48:
            return VTERM_KEY_UP;
        case 0x49:
            return VTERM_KEY_PAGEUP;
        case 0x4B:
            return VTERM_KEY_LEFT;
        case 0x4D:
            return VTERM_KEY_RIGHT;
        case 0x4F:
            return VTERM_KEY_END;
        case 0x50:
            return VTERM_KEY_DOWN;
        case 0x51:
            return VTERM_KEY_PAGEDOWN;
        case 0x52:
            return VTERM_KEY_INS;
        case 0x53:
            return VTERM_KEY_DEL;
        default:
            keypad = false;
            return VTERM_KEY_NONE;
    }
}

// The library's key for the keypad's keys that type (with Num Lock on).
VTermKey KeypadKey(const std::string& text) {
    if (text.size() != 1) return VTERM_KEY_NONE;
    const char c = text[0];
    if (c >= '0' && c <= '9') return static_cast<VTermKey>(VTERM_KEY_KP_0 + (c - '0'));
    switch (c) {
        case '*':
            return VTERM_KEY_KP_MULT;
        case '+':
            return VTERM_KEY_KP_PLUS;
        case '-':
            return VTERM_KEY_KP_MINUS;
        case '.':
            return VTERM_KEY_KP_PERIOD;
        case '/':
            return VTERM_KEY_KP_DIVIDE;
        default:
            return VTERM_KEY_NONE;
    }
}

// A key the BIOS buffer tells alone (a character, or 0 and the scan
// character, which for the keys that type nothing is their scan code),
// made whole.
pc::KeyStroke Whole(const pc::KeyStroke& key) {
    pc::KeyStroke k = key;
    if (k.scan || !k.text.empty() || k.key.empty()) return k;
    const unsigned char c = static_cast<unsigned char>(k.key[0]);
    if (c == 0 && k.key.size() == 2) {
        k.scan = static_cast<unsigned char>(k.key[1]);
        k.grey = k.scan >= 0x47 && k.scan <= 0x53;
        k.shift = k.shift || k.scan == 0x0F;  // Shift+Tab
    } else if (c == '\r') {
        k.scan = 0x1C;
    } else if (c == 0x1B) {
        k.scan = 0x01;
    } else if (c == '\t') {
        k.scan = 0x0F;
    } else if (c == '\b') {
        k.scan = 0x0E;
    } else if (c >= 0x20) {
        k.text = pc::Utf8FromCp437(k.key);
    }
    return k;
}

bool IsKeypadScan(int scan) {
    return (scan >= 0x47 && scan <= 0x53) || scan == 0x37;
}

// A colour in the form of the colour queries' answers.
std::string RgbText(int pc) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb:%02x%02x/%02x%02x/%02x%02x", kPcRgb[pc][0], kPcRgb[pc][0],
                  kPcRgb[pc][1], kPcRgb[pc][1], kPcRgb[pc][2], kPcRgb[pc][2]);
    return text;
}

// A pen colour as SGR parameters; "" for the default.
std::string SgrColour(VTermColor colour, bool foreground) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "";
    const int base = foreground ? 30 : 40;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        const int i = colour.indexed.idx;
        if (i < 8) return ";" + std::to_string(base + i);
        if (i < 16) return ";" + std::to_string(base + 60 + i - 8);
        return ";" + std::to_string(base + 8) + ";5;" + std::to_string(i);
    }
    return ";" + std::to_string(base + 8) + ";2;" + std::to_string(colour.rgb.red) + ";" +
           std::to_string(colour.rgb.green) + ";" + std::to_string(colour.rgb.blue);
}

}  // namespace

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
        } else if (prop == VTERM_PROP_MOUSE) {
            t->mouseMode_ = value->number;
        }
        return 1;
    }
    static int Bell(void* user) {
        static_cast<TerminalScreen*>(user)->bell_ = true;
        return 1;
    }
    static void Output(const char* bytes, size_t size, void* user) {
        static_cast<TerminalScreen*>(user)->replies_.append(bytes, size);
    }
};

namespace {

const VTermScreenCallbacks kScreenCallbacks = {
    TerminalCallbacks::Damage,
    nullptr,  // moverect: damage covers it
    TerminalCallbacks::MoveCursor,
    TerminalCallbacks::SetTermProp,
    TerminalCallbacks::Bell,
    nullptr,  // resize: the size is fixed
    nullptr,  // sb_pushline: no scroll-back, so memory stays as it is
    nullptr,  // sb_popline
};

}  // namespace

TerminalScreen::TerminalScreen() {
    vt_ = vterm_new(kConsoleRows, kConsoleCols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, TerminalCallbacks::Output, this);
    state_ = vterm_obtain_state(vt_);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
    // The alternate screen, as xterm's terminfo entry promises it.
    vterm_screen_enable_altscreen(screen_, 1);
    Reset();
}

TerminalScreen::~TerminalScreen() {
    vterm_free(vt_);
}

void TerminalScreen::Reset() {
    vterm_screen_reset(screen_, 1);
    filter_ = TerminalFilter();
    cursorRow_ = 0;
    cursorCol_ = 0;
    cursorShown_ = true;
    mouseMode_ = 0;
    mouseRow_ = mouseCol_ = -1;
    mouseButtons_ = 0;
    bell_ = false;
    flashUntil_ = -1;
    replies_.clear();
    changed_ = true;
}

void TerminalScreen::Feed(const char* bytes, size_t size) {
    for (const TerminalFilter::Piece& piece : filter_.Pass(bytes, size)) {
        // In pieces: the library takes a run of text on its stack, a
        // character at a time.
        const std::string& safe = piece.bytes;
        for (size_t at = 0; at < safe.size(); at += kFeedPiece) {
            vterm_input_write(vt_, safe.data() + at, std::min(kFeedPiece, safe.size() - at));
        }
        if (piece.request != TerminalFilter::Request::None) Answer(piece);
    }
    vterm_screen_flush_damage(screen_);
}

// The settings DECRQSS asks for, as xterm answers: "" for one it does not
// know.
std::string TerminalScreen::StatusOf(const std::string& setting) const {
    if (setting == "m") {
        VTermValue v;
        std::string sgr = "0";
        auto on = [&](VTermAttr attr) {
            return vterm_state_get_penattr(state_, attr, &v) && v.boolean;
        };
        if (on(VTERM_ATTR_BOLD)) sgr += ";1";
        if (filter_.Faint()) sgr += ";2";
        if (on(VTERM_ATTR_ITALIC)) sgr += ";3";
        if (vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &v) && v.number) sgr += ";4";
        if (on(VTERM_ATTR_BLINK)) sgr += ";5";
        if (on(VTERM_ATTR_REVERSE)) sgr += ";7";
        if (filter_.Concealed()) sgr += ";8";
        if (on(VTERM_ATTR_STRIKE)) sgr += ";9";
        if (vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &v))
            sgr += SgrColour(v.color, true);
        if (vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &v))
            sgr += SgrColour(v.color, false);
        return sgr + "m";
    }
    if (setting == "r") {
        return std::to_string(filter_.Top() + 1) + ";" + std::to_string(filter_.Bottom() + 1) + "r";
    }
    if (setting == "s") {
        return std::to_string(filter_.Left() + 1) + ";" + std::to_string(filter_.Right() + 1) + "s";
    }
    return "";
}

void TerminalScreen::Answer(const TerminalFilter::Piece& piece) {
    using Request = TerminalFilter::Request;
    switch (piece.request) {
        case Request::CursorReport: {
            VTermPos pos;
            vterm_state_get_cursorpos(state_, &pos);
            int row = pos.row + 1, col = pos.col + 1;
            // In origin mode the margins are the frame the position is in.
            if (filter_.OriginMode()) {
                row -= filter_.Top();
                col -= filter_.Left();
            }
            // The DEC form tells the page too; there is one.
            Send("\x1b[" + std::string(piece.argument ? "?" : "") + std::to_string(row) + ";" +
                 std::to_string(col) + (piece.argument ? ";1R" : "R"));
            break;
        }
        case Request::StatusString: {
            const std::string status = StatusOf(piece.text);
            Send(status.empty() ? "\x1bP0$r\x1b\\" : "\x1bP1$r" + status + "\x1b\\");
            break;
        }
        case Request::ColourQuery: {
            int pc = 0;
            if (piece.argument == -1) {
                pc = 7;  // the text's grey
            } else if (piece.argument == -2) {
                pc = 0;  // on black
            } else {
                pc = PcOfXterm256(piece.argument);
            }
            const std::string which = piece.argument == -1 ? "10"
                                      : piece.argument == -2
                                          ? "11"
                                          : "4;" + std::to_string(piece.argument);
            Send("\x1b]" + which + ";" + RgbText(pc) + piece.terminator);
            break;
        }
        case Request::MemoryLock: {
            VTermPos pos;
            vterm_state_get_cursorpos(state_, &pos);
            if (pos.row < filter_.Bottom()) MoveTop(pos.row);
            break;
        }
        case Request::MemoryUnlock:
            MoveTop(0);
            break;
        case Request::UnitId:
            Send("\x1bP!|00000000\x1b\\");  // as xterm answers: no unit number
            break;
        case Request::None:
            break;
    }
}

// The scrolling region's top moved, as the memory lock moves it: the rows
// above it stay put, and the cursor where it was.
void TerminalScreen::MoveTop(int top) {
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    const int bottom = filter_.Bottom();
    filter_.SetTop(top);
    int row = pos.row + 1, col = pos.col + 1;
    if (filter_.OriginMode()) {
        row -= top;
        col -= filter_.Left();
    }
    const std::string bytes = "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) +
                              "r\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void TerminalScreen::Key(const pc::KeyStroke& stroke) {
    const pc::KeyStroke key = Whole(stroke);
    const VTermModifier mod = Modifiers(key.shift, key.alt, key.ctrl);
    const std::string escape = key.alt ? "\x1b" : "";
    switch (key.scan) {
        case 0x01:  // Esc
            Send(escape + "\x1b");
            return;
        case 0x0E:  // Backspace: DEL, and with Ctrl BS, as xterm's terminfo entry says
            Send(escape + (key.ctrl ? "\b" : "\x7f"));
            return;
        case 0x0F:  // Tab
            Send(key.shift ? escape + "\x1b[Z" : escape + "\t");
            return;
        case 0x1C:  // Enter, and the keypad's
            if (key.grey && filter_.KeypadApplication() && !key.numLock) {
                vterm_keyboard_key(vt_, VTERM_KEY_KP_ENTER,
                                   key.alt ? VTERM_MOD_ALT : VTERM_MOD_NONE);
                return;
            }
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, key.alt ? VTERM_MOD_ALT : VTERM_MOD_NONE);
            return;
        default:
            break;
    }
    bool keypad = false;
    if (key.scan == 0x4C && !key.grey && key.text.empty()) {
        // The keypad's 5 without Num Lock: xterm's Begin key.
        if (mod == VTERM_MOD_NONE) {
            Send(filter_.CursorKeysApplication() ? "\x1bOE" : "\x1b[E");
        } else {
            Send("\x1b[1;" + std::to_string(mod + 1) + "E");
        }
        return;
    }
    if (key.text.empty()) {
        const VTermKey named = KeyOfScan(key.scan, key.grey, keypad);
        if (named != VTERM_KEY_NONE) {
            vterm_keyboard_key(vt_, named, mod);
            return;
        }
    }
    if (key.text.empty()) {
        if (!key.key.empty() && key.key[0] != '\0') Send(key.key);  // a BIOS character, as it is
        return;
    }
    // The keypad's keys that type: their own sequences in the keypad's
    // application mode, as long as Num Lock is off (on, it types, as
    // xterm's keypad does).
    const bool keypadOperator =
        (key.scan == 0x35 && key.grey) || key.scan == 0x37 || key.scan == 0x4A || key.scan == 0x4E;
    if ((keypadOperator || (IsKeypadScan(key.scan) && !key.grey)) && filter_.KeypadApplication() &&
        !key.numLock && !key.ctrl && !key.shift) {
        const VTermKey kp = KeypadKey(key.text);
        if (kp != VTERM_KEY_NONE) {
            vterm_keyboard_key(vt_, kp, key.alt ? VTERM_MOD_ALT : VTERM_MOD_NONE);
            return;
        }
    }
    if (key.ctrl && key.text.size() == 1) {
        const int byte = ControlByte(static_cast<unsigned char>(key.text[0]));
        Send(escape + (byte >= 0 ? std::string(1, static_cast<char>(byte)) : key.text));
        return;
    }
    Send(escape + key.text);
}

bool TerminalScreen::WantsMouse() const {
    return mouseMode_ != VTERM_PROP_MOUSE_NONE || filter_.X10Mouse();
}

void TerminalScreen::Mouse(int row, int col, int buttons, int wheel, uint8_t shiftFlags) {
    row = std::clamp(row, 0, kConsoleRows - 1);
    col = std::clamp(col, 0, kConsoleCols - 1);
    const int was = mouseButtons_;
    mouseButtons_ = buttons;
    const bool moved = row != mouseRow_ || col != mouseCol_;
    mouseRow_ = row;
    mouseCol_ = col;
    if (filter_.X10Mouse()) {
        // X10: presses only, no keys held, no wheel.
        static const int kOrder[3][2] = {{1, 0}, {4, 1}, {2, 2}};  // bit, button
        for (const auto& b : kOrder) {
            if (!(buttons & b[0]) || (was & b[0])) continue;
            if (filter_.SgrMouse()) {
                Send("\x1b[<" + std::to_string(b[1]) + ";" + std::to_string(col + 1) + ";" +
                     std::to_string(row + 1) + "M");
            } else {
                Send(std::string("\x1b[M") + static_cast<char>(32 + b[1]) +
                     static_cast<char>(33 + col) + static_cast<char>(33 + row));
            }
        }
        return;
    }
    if (mouseMode_ == VTERM_PROP_MOUSE_NONE) return;
    const VTermModifier mod = Modifiers(shiftFlags & 0x03, shiftFlags & 0x08, shiftFlags & 0x04);
    if (moved) vterm_mouse_move(vt_, row, col, mod);
    // Left, middle, right are the library's 1, 2, 3.
    static const int kButtons[3][2] = {{1, 1}, {4, 2}, {2, 3}};
    for (const auto& b : kButtons) {
        if ((buttons & b[0]) != (was & b[0])) vterm_mouse_button(vt_, b[1], buttons & b[0], mod);
    }
    for (int step = 0; step < std::abs(wheel) && step < 8; ++step) {
        vterm_mouse_button(vt_, wheel < 0 ? 4 : 5, true, mod);
    }
}

std::string TerminalScreen::TakeReplies() {
    std::string r;
    r.swap(replies_);
    return r;
}

TerminalScreen::Cell TerminalScreen::At(int row, int col) const {
    Cell cell;
    VTermScreenCell v;
    if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &v)) return cell;
    size_t count = 0;
    while (count < VTERM_MAX_CHARS_PER_CELL && v.chars[count] && v.chars[count] != 0xFFFFFFFFu) {
        ++count;
    }
    // An empty cell, or the right half of a wide character, is blank.
    cell.character = count ? pc::Cp437NearestCell(v.chars, count) : ' ';
    int fg = PcColour(v.fg);
    int bg = PcColour(v.bg);
    if (fg < 0) fg = 7;
    if (bg < 0) bg = 0;
    // Bold and blinking text show bright, as on the PC's console.
    if ((v.attrs.bold || v.attrs.blink) && fg < 8) fg += 8;
    if (v.attrs.font & 1) fg = Faint(fg);
    // The library reverses the cells itself for DECSCNM; the bell's flash
    // reverses them again.
    if (v.attrs.reverse != (flashUntil_ >= 0)) std::swap(fg, bg);
    if (v.attrs.font & 2) fg = bg;  // concealed
    cell.attribute = static_cast<uint8_t>((bg & 15) << 4 | (fg & 15));
    if (v.attrs.underline) cell.style |= pc::kTextUnderline;
    if (v.attrs.italic) cell.style |= pc::kTextItalic;
    return cell;
}

bool TerminalScreen::TakeChanged(double now) {
    if (bell_) {
        bell_ = false;
        flashUntil_ = now + kFlashSeconds;
        changed_ = true;
    } else if (flashUntil_ >= 0 && now >= flashUntil_) {
        flashUntil_ = -1;
        changed_ = true;
    }
    bool changed = changed_;
    changed_ = false;
    return changed;
}

}  // namespace startup
