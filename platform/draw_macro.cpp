// The graphics macro language of BASIC's DRAW statement, which the fonts are
// written in: U D L R E F G H M, the prefixes B and N, A TA S C and P. The
// string is read in place; nothing is allocated per command.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "machine.h"
#include "platform.h"

namespace pc {

// Numbers in a macro string are clamped to this magnitude and the cursor to a
// range far beyond the screen, so no arithmetic on them can overflow.
static constexpr int64_t kMaxNumber = 1000000;
static constexpr int64_t kMaxPosition = int64_t{1} << 30;

namespace {

struct Reader {
    const char* at;
    const char* end;
};

enum class Number { Missing, Read, Malformed };

// The rotation of every direction, anticlockwise on the screen.
struct Turn {
    double cosine = 1.0;
    double sine = 0.0;
};

}  // namespace

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

static void SkipBlanks(Reader& in) {
    while (in.at < in.end && IsBlank(*in.at)) ++in.at;
}

static bool Take(Reader& in, char c) {
    SkipBlanks(in);
    if (in.at < in.end && *in.at == c) {
        ++in.at;
        return true;
    }
    return false;
}

// An optionally signed decimal number. A sign without digits is malformed.
static Number ReadNumber(Reader& in, int64_t& value) {
    SkipBlanks(in);
    bool negative = false;
    bool hasSign = false;
    if (in.at < in.end && (*in.at == '+' || *in.at == '-')) {
        negative = *in.at == '-';
        hasSign = true;
        ++in.at;
        SkipBlanks(in);
    }
    if (in.at == in.end || *in.at < '0' || *in.at > '9') {
        return hasSign ? Number::Malformed : Number::Missing;
    }
    int64_t n = 0;
    while (in.at < in.end && *in.at >= '0' && *in.at <= '9') {
        n = std::min<int64_t>(n * 10 + (*in.at - '0'), kMaxNumber);
        ++in.at;
    }
    value = negative ? -n : n;
    return Number::Read;
}

// A number where one may stand, 1 when none does.
static bool ReadCount(Reader& in, int64_t& value) {
    switch (ReadNumber(in, value)) {
        case Number::Read:
            return true;
        case Number::Missing:
            value = 1;
            return true;
        case Number::Malformed:
            break;
    }
    return false;
}

static Turn TurnFor(int degrees) {
    switch (((degrees % 360) + 360) % 360) {
        case 0:
            return {1.0, 0.0};
        case 90:
            return {0.0, 1.0};
        case 180:
            return {-1.0, 0.0};
        case 270:
            return {0.0, -1.0};
        default:
            break;
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    return {std::cos(radians), std::sin(radians)};
}

// A movement of (ux, uy) units, scaled and turned, in whole pixels.
static void Displacement(const detail::VgaState& v, const Turn& turn, int64_t ux, int64_t uy,
                         int64_t& dx, int64_t& dy) {
    const double fx = static_cast<double>(ux) * v.drawScale / 4.0;
    const double fy = static_cast<double>(uy) * v.drawScale / 4.0;
    // Screen y grows downwards, so anticlockwise takes right (1, 0) to up (0, -1).
    dx = std::llround(fx * turn.cosine + fy * turn.sine);
    dy = std::llround(fy * turn.cosine - fx * turn.sine);
}

static int ClampPosition(int64_t p) {
    return static_cast<int>(std::clamp(p, -kMaxPosition, kMaxPosition));
}

// Moves the cursor to (x, y), drawing a line there unless blank; with back set
// the cursor returns to where it was.
static void Go(detail::VgaState& v, int64_t x, int64_t y, bool blank, bool back) {
    const int fromX = v.cursorX;
    const int fromY = v.cursorY;
    const int toX = ClampPosition(x);
    const int toY = ClampPosition(y);
    if (!blank) Line(fromX, fromY, toX, toY, v.drawColour);
    v.cursorX = back ? fromX : toX;
    v.cursorY = back ? fromY : toY;
}

bool Draw(const std::string& macro) {
    detail::VgaState& v = detail::Vga();
    Reader in{macro.data(), macro.data() + macro.size()};
    Turn turn = TurnFor(v.drawAngle);
    bool blank = false;  // B: the next movement only moves
    bool back = false;   // N: the next movement returns to where it began
    for (;;) {
        while (in.at < in.end && (IsBlank(*in.at) || *in.at == ';')) ++in.at;
        if (in.at == in.end) return true;
        const char command = UpperAscii(*in.at++);
        int64_t ux = 0;
        int64_t uy = 0;
        switch (command) {
            case 'B':
                blank = true;
                continue;
            case 'N':
                back = true;
                continue;
            case 'U':
                uy = -1;
                break;
            case 'D':
                uy = 1;
                break;
            case 'L':
                ux = -1;
                break;
            case 'R':
                ux = 1;
                break;
            case 'E':
                ux = 1;
                uy = -1;
                break;
            case 'F':
                ux = 1;
                uy = 1;
                break;
            case 'G':
                ux = -1;
                uy = 1;
                break;
            case 'H':
                ux = -1;
                uy = -1;
                break;
            case 'M': {
                SkipBlanks(in);
                const bool relative = in.at < in.end && (*in.at == '+' || *in.at == '-');
                int64_t x = 0;
                int64_t y = 0;
                if (ReadNumber(in, x) != Number::Read || !Take(in, ',') ||
                    ReadNumber(in, y) != Number::Read) {
                    return false;
                }
                if (relative) {
                    int64_t dx = 0;
                    int64_t dy = 0;
                    Displacement(v, turn, x, y, dx, dy);
                    x = v.cursorX + dx;
                    y = v.cursorY + dy;
                }
                Go(v, x, y, blank, back);
                blank = back = false;
                continue;
            }
            case 'A': {
                int64_t n = 0;
                if (!ReadCount(in, n)) return false;
                v.drawAngle = static_cast<int>(std::clamp<int64_t>(n, 0, 3)) * 90;
                turn = TurnFor(v.drawAngle);
                continue;
            }
            case 'T': {
                if (in.at == in.end || UpperAscii(*in.at) != 'A') return false;
                ++in.at;
                int64_t n = 0;
                if (!ReadCount(in, n)) return false;
                v.drawAngle = static_cast<int>(std::clamp<int64_t>(n, -360, 360));
                turn = TurnFor(v.drawAngle);
                continue;
            }
            case 'S': {
                int64_t n = 0;
                if (!ReadCount(in, n)) return false;
                v.drawScale = static_cast<int>(std::clamp<int64_t>(n, 1, 255));
                continue;
            }
            case 'C': {
                int64_t n = 0;
                if (!ReadCount(in, n)) return false;
                v.drawColour = static_cast<int>(n & 15);
                continue;
            }
            case 'P': {
                int64_t fill = 0;
                int64_t border = 0;
                if (ReadNumber(in, fill) != Number::Read || !Take(in, ',') ||
                    ReadNumber(in, border) != Number::Read) {
                    return false;
                }
                Paint(v.cursorX, v.cursorY, static_cast<int>(fill & 15),
                      static_cast<int>(border & 15));
                continue;
            }
            case 'X':  // runs a string variable; there are none to run here
            default:
                return false;
        }
        int64_t n = 0;
        if (!ReadCount(in, n)) return false;
        int64_t dx = 0;
        int64_t dy = 0;
        Displacement(v, turn, ux * n, uy * n, dx, dy);
        Go(v, static_cast<int64_t>(v.cursorX) + dx, static_cast<int64_t>(v.cursorY) + dy, blank,
           back);
        blank = back = false;
    }
}

}  // namespace pc
