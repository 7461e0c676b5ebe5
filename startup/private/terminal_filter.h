// What programs write, read before the terminal library reads it. Two jobs:
//
// Safety. libvterm 0.1.4 (Debian 12's) misreads some output and then writes
// or reads past its buffers, or never returns:
// - a C1 control sent in UTF-8 (C2h 80h to C2h 9Fh), even with controls
//   between the two bytes;
// - a control after an ESC inside an OSC, DCS, SOS, PM or APC string;
// - a control sequence with more than 16 parameters;
// - REP (CSI b) when nothing was printed before it;
// - a DCS string, such as a status request (DCS $ q), which it answers
//   from pointers that are not ones.
// Terminals in UTF-8 ignore C1 controls, and an ESC that does not end a
// string ends it all the same; so here C1 controls are dropped, strings are
// ended properly and lose the controls they cannot carry, parameters past
// the sixteenth are dropped whole (SGR is split instead), REP is done here, as the copies of the
// last character printed that it asks for, and DCS and OSC strings never
// reach the library.
//
// What the library does not do as xterm does, done here instead or told to
// the console as a request, in its place among the bytes:
// - the reports it gets wrong or does not give: the cursor position (with
//   origin mode), DECRQSS (from the DCS strings), the colour queries of
//   OSC 10, 11 and 4;
// - SGR: faint and conceal, which it does not keep, are kept in the cell's
//   font number instead (1 faint, 2 concealed, 3 both; a program's own
//   fonts show as the one font there is); the colon forms of the extended
//   colours (38:2::r:g:b, 38:5:n) are turned into the forms it reads; an
//   SGR of more than 16 parameters is split, not cut;
// - DECSC and DECRC (and the cursor saves of CSI s and u, and of modes 1048
//   and 1049) save and restore the character sets too;
// - memory lock and unlock (ESC l, ESC m), as requests;
// - the printer controller mode (CSI 5 i ... CSI 4 i): what is printed is
//   not shown, and there is no printer; print-screen requests do nothing.
// It keeps the modes the console needs to know and the library does not
// tell: origin mode, the margins, X10 mouse reporting, the keypad's.
// The state crosses writes, so a sequence split between two reads is seen
// whole.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace startup {

class TerminalFilter {
   public:
    enum class Request {
        None,
        CursorReport,  // CSI 6 n; argument 1 for the DEC form (CSI ? 6 n)
        StatusString,  // DECRQSS; text: what is asked (m, r, s, " q, ...)
        ColourQuery,   // OSC 10/11/4 with ?: argument the colour (-1 text, -2 background)
        MemoryLock,    // ESC l
        MemoryUnlock,  // ESC m
        UnitId,        // CSI = c: the tertiary device attributes
    };
    struct Piece {
        std::string bytes;  // for the library, before the request
        Request request = Request::None;
        int argument = 0;
        std::string text;        // see Request
        std::string terminator;  // ColourQuery: how the query ended (BEL or ESC \)
    };

    // The pieces for these bytes; what can only be judged by bytes still to
    // come is held back until they come.
    std::vector<Piece> Pass(const char* bytes, size_t size);
    // The same, for tests and for callers that ask for nothing: the bytes
    // for the library only.
    std::string PassBytes(const std::string& bytes);

    // The modes the program set that the console needs.
    bool OriginMode() const { return modes_.origin; }
    int Top() const { return modes_.top; }  // the scrolling region, rows from 0
    int Bottom() const { return modes_.bottom; }
    int Left() const { return modes_.leftRight ? modes_.left : 0; }
    int Right() const { return modes_.leftRight ? modes_.right : kCols - 1; }
    bool X10Mouse() const { return modes_.x10Mouse; }
    bool SgrMouse() const { return modes_.sgrMouse; }
    bool KeypadApplication() const { return modes_.keypad; }
    bool CursorKeysApplication() const { return modes_.cursorKeys; }
    bool Faint() const { return pen_.faint; }
    bool Concealed() const { return pen_.conceal; }
    // The memory lock moves the scrolling region's top: the console tells
    // it here when it has done so.
    void SetTop(int top) { modes_.top = top; }

    static constexpr int kRows = 25;
    static constexpr int kCols = 80;

   private:
    enum class State { Ground, Escape, Sequence, String, StringEscape, Printer };
    enum class StringKind { Pass, Osc, Dcs };
    struct Modes {
        bool origin = false;
        bool leftRight = false;  // DECLRMM: CSI s sets the margins
        int top = 0, bottom = kRows - 1, left = 0, right = kCols - 1;
        bool cursorKeys = false;    // DECCKM: the cursor keys' application mode
        bool allowColumns = false;  // DECCOLM may switch (mode 40)
        bool x10Mouse = false;
        bool sgrMouse = false;
        bool keypad = false;
    };
    struct Pen {
        bool faint = false;
        bool conceal = false;
        int font = 0;  // what the library holds
    };
    // What DECSC saves beside what the library saves itself.
    struct Charsets {
        std::array<std::string, 4> designations{"B", "B", "B", "B"};  // G0 to G3
        int shift = 0;                                                // which of them GL is
    };
    struct Saved {
        Charsets charsets;
        Pen pen;
        bool origin = false;
    };

    void Take(unsigned char c);
    void Step(unsigned char c);
    void StringByte(unsigned char c);
    void EndString(const char* end);
    void EndEscape(unsigned char final);
    void EndSequence(unsigned char final);
    void Sgr(const std::string& parameters);
    void Osc(const std::string& content, const char* end);
    void Dcs(const std::string& content);
    void Printing(unsigned char c);
    void Save();
    void Restore();
    void Reset();
    void Emit(const std::string& bytes) { out_.back().bytes += bytes; }
    void Emit(char c) { out_.back().bytes += c; }
    void Ask(Request request, int argument = 0, const std::string& text = "",
             const std::string& terminator = "");

    std::vector<Piece> out_;
    State state_ = State::Ground;
    StringKind string_ = StringKind::Pass;
    bool lead_ = false;       // a C2h held back
    std::string escape_;      // an escape sequence's intermediate bytes so far
    std::string sequence_;    // a control sequence so far, from its ESC [
    int separators_ = 0;      // its ; and :
    bool overflow_ = false;   // past the last parameter read: the rest goes
    bool invalid_ = false;    // a parameter after an intermediate byte: it all goes
    std::string content_;     // an OSC or DCS string so far
    std::string last_;        // the last character printed, for REP
    int pending_ = 0;         // continuation bytes the last character still has
    std::string printerEnd_;  // how much of CSI 4 i the printed bytes have matched
    Modes modes_;
    Pen pen_;
    Charsets charsets_;
    Saved saved_;
};

}  // namespace startup
