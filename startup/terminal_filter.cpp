#include "terminal_filter.h"

#include <algorithm>
#include <cstdlib>

namespace startup {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kDel = 0x7F;
constexpr unsigned char kShiftOut = 0x0E;
constexpr unsigned char kShiftIn = 0x0F;
constexpr unsigned char kC1Lead = 0xC2;  // first byte of U+0080 to U+00BF
// SGR is read to the 32nd parameter (xterm reads 30) and given to the
// library sixteen at a time; every other sequence keeps its first sixteen.
constexpr int kMostSeparators = 31;
constexpr size_t kMostParameters = 16;
constexpr size_t kLongestSequence = 256;
// A screen is 2,000 cells: more copies only scroll the same character by.
constexpr long kMostRepeats = 2000;
constexpr size_t kMostIntermediates = 4;
// OSC and DCS strings are read whole; the ones the console answers are
// short, and a longer one is dropped as it comes.
constexpr size_t kLongestString = 4096;
constexpr const char* kPrinterOff = "\x1b[4i";

bool IsControl(unsigned char c) {
    return c < 0x20 || c == kDel;
}

// ESC X (SOS), ESC ^ (PM), ESC _ (APC): strings the library skips itself.
bool OpensPlainString(unsigned char c) {
    return c == 'X' || c == '^' || c == '_';
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

int Number(const std::string& text, int otherwise) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return otherwise;
    return static_cast<int>(std::min(std::strtol(text.c_str(), nullptr, 10), 100000L));
}

}  // namespace

std::vector<TerminalFilter::Piece> TerminalFilter::Pass(const char* bytes, size_t size) {
    out_.clear();
    out_.emplace_back();
    out_.back().bytes.reserve(size + 2);
    for (size_t i = 0; i < size; ++i) Take(static_cast<unsigned char>(bytes[i]));
    std::vector<Piece> pieces;
    pieces.swap(out_);
    return pieces;
}

std::string TerminalFilter::PassBytes(const std::string& bytes) {
    std::string all;
    for (const Piece& piece : Pass(bytes.data(), bytes.size())) all += piece.bytes;
    return all;
}

void TerminalFilter::Ask(Request request, int argument, const std::string& text,
                         const std::string& terminator) {
    Piece& piece = out_.back();
    piece.request = request;
    piece.argument = argument;
    piece.text = text;
    piece.terminator = terminator;
    out_.emplace_back();
}

// A C2h is held until the byte after it tells: with 80h to 9Fh it is a C1
// control and both go, with A0h to BFh a character, and before anything
// else it leads nowhere and goes alone.
void TerminalFilter::Take(unsigned char c) {
    if (lead_) {
        lead_ = false;
        if (c >= 0x80 && c <= 0x9F) return;
        if (c >= 0xA0 && c <= 0xBF) Step(kC1Lead);
    }
    if (c == kC1Lead && state_ != State::Printer) {
        lead_ = true;
        return;
    }
    Step(c);
}

void TerminalFilter::Step(unsigned char c) {
    switch (state_) {
        case State::Ground:
            if (c == kEsc) {
                state_ = State::Escape;  // held until the next byte tells
                pending_ = 0;
                return;
            }
            if (c >= 0x80 && c <= 0xBF && pending_ == 0) {
                if (c <= 0x9F) return;  // a C1 control on its own: dropped
            } else if (c >= 0x80 && c <= 0xBF) {
                last_ += static_cast<char>(c);
                --pending_;
            } else if (c >= 0xC0) {
                last_.assign(1, static_cast<char>(c));
                pending_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            } else if (!IsControl(c)) {
                last_.assign(1, static_cast<char>(c));
                pending_ = 0;
            } else if (c == kShiftOut || c == kShiftIn) {
                charsets_.shift = c == kShiftOut ? 1 : 0;
            }
            Emit(static_cast<char>(c));
            return;
        case State::Escape:
            if (IsControl(c) && c != kEsc) {
                if (c == kShiftOut || c == kShiftIn) charsets_.shift = c == kShiftOut ? 1 : 0;
                Emit(static_cast<char>(c));  // carried out at once, as terminals do
                return;
            }
            if (c >= 0x80) return;  // not part of any sequence: dropped
            if (c >= 0x20 && c <= 0x2F) {
                if (escape_.size() < kMostIntermediates) escape_ += static_cast<char>(c);
                return;
            }
            if (c == '[') {
                // The library begins a control sequence here whatever came
                // between, so that goes.
                state_ = State::Sequence;
                sequence_ = "\x1b[";
                separators_ = 0;
                overflow_ = false;
                invalid_ = false;
                escape_.clear();
                return;
            }
            if (c == 'P' || c == ']') {
                state_ = State::String;
                string_ = c == 'P' ? StringKind::Dcs : StringKind::Osc;
                content_.clear();
                escape_.clear();
                return;
            }
            if (c == kEsc) {
                escape_.clear();
                return;  // the first ends nothing: the second is held now
            }
            if (OpensPlainString(c) && escape_.empty()) {
                Emit(static_cast<char>(kEsc));
                Emit(static_cast<char>(c));
                state_ = State::String;
                string_ = StringKind::Pass;
                return;
            }
            EndEscape(c);
            return;
        case State::Sequence:
            if (c >= 0x40 && c <= 0x7E) {
                EndSequence(c);
            } else if (c == kEsc) {
                state_ = State::Escape;  // an ESC cancels the sequence
            } else if (IsControl(c)) {
                Emit(static_cast<char>(c));
            } else if (c >= 0x20 && c <= 0x3F && sequence_.size() < kLongestSequence) {
                // A parameter after an intermediate byte makes no sequence:
                // it goes whole, as xterm drops it.
                if (c >= 0x30 &&
                    sequence_.find_first_of(" !\"#$%&'()*+,-./", 2) != std::string::npos) {
                    invalid_ = true;
                }
                // Past the last parameter read every parameter byte goes;
                // intermediate bytes still count.
                if (overflow_ && c >= 0x30) return;
                if (c == ';' || c == ':') {
                    if (separators_ == kMostSeparators) {
                        overflow_ = true;
                        return;
                    }
                    ++separators_;
                }
                sequence_ += static_cast<char>(c);
            }
            return;
        case State::String:
            if (c == kEsc) {
                state_ = State::StringEscape;  // held: ESC \ ends the string
            } else if (c == kBel) {
                EndString("\x07");
            } else if (!IsControl(c)) {
                StringByte(c);
            }
            return;
        case State::StringEscape:
            // Whatever follows, the string ends here, properly; an ESC that
            // began something else begins it now.
            EndString("\x1b\\");
            if (c != '\\') {
                Step(kEsc);
                Step(c);
            }
            return;
        case State::Printer:
            Printing(c);
            return;
    }
}

void TerminalFilter::StringByte(unsigned char c) {
    if (string_ == StringKind::Pass) {
        Emit(static_cast<char>(c));
    } else if (content_.size() < kLongestString) {
        content_ += static_cast<char>(c);
    }
}

void TerminalFilter::EndString(const char* end) {
    state_ = State::Ground;
    if (string_ == StringKind::Pass) {
        Emit(end);
    } else if (content_.size() < kLongestString) {
        if (string_ == StringKind::Osc) Osc(content_, end);
        if (string_ == StringKind::Dcs) Dcs(content_);
    }
    content_.clear();
}

// OSC 10 and 11 (the text and background colours) and OSC 4 (the palette)
// with "?" ask what a colour is; nothing else in an OSC string does
// anything here, so it goes.
void TerminalFilter::Osc(const std::string& content, const char* end) {
    std::vector<std::string> parts = Split(content, ';');
    const int command = Number(parts[0], -1);
    if (command == 10 || command == 11) {
        // "10;?;?" asks for 10 and then 11.
        for (size_t i = 1; i < parts.size(); ++i) {
            const int colour = command + static_cast<int>(i) - 1;
            if (parts[i] == "?" && colour <= 11) Ask(Request::ColourQuery, 9 - colour, "", end);
        }
    } else if (command == 4) {
        for (size_t i = 1; i + 1 < parts.size(); i += 2) {
            const int index = Number(parts[i], -1);
            if (index >= 0 && index < 256 && parts[i + 1] == "?") {
                Ask(Request::ColourQuery, index, "", end);
            }
        }
    }
}

// DECRQSS (DCS $ q ... ST) asks for a setting; the other DCS strings go.
void TerminalFilter::Dcs(const std::string& content) {
    if (content.compare(0, 2, "$q") == 0) Ask(Request::StatusString, 0, content.substr(2));
}

// In printer controller mode everything goes to the printer, until CSI 4 i.
void TerminalFilter::Printing(unsigned char c) {
    const std::string off = kPrinterOff;
    printerEnd_ += static_cast<char>(c);
    if (off.compare(0, printerEnd_.size(), printerEnd_) != 0) {
        printerEnd_ = c == kEsc ? "\x1b" : "";
    } else if (printerEnd_.size() == off.size()) {
        printerEnd_.clear();
        state_ = State::Ground;
    }
}

void TerminalFilter::Save() {
    saved_.charsets = charsets_;
    saved_.pen = pen_;
}

// The character sets as they were saved: designated again, and the one in
// use shifted in again.
void TerminalFilter::Restore() {
    charsets_ = saved_.charsets;
    pen_ = saved_.pen;
    static const char kDesignators[] = "()*+";
    for (int g = 0; g < 4; ++g) {
        Emit(static_cast<char>(kEsc));
        Emit(kDesignators[g]);
        Emit(charsets_.designations[g]);
    }
    static const char* const kShifts[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    Emit(kShifts[charsets_.shift]);
}

void TerminalFilter::Reset() {
    modes_ = Modes{};
    pen_ = Pen{};
    charsets_ = Charsets{};
    saved_ = Saved{};
}

void TerminalFilter::EndEscape(unsigned char final) {
    state_ = State::Ground;
    const std::string intermediates = escape_;
    escape_.clear();
    const std::string sequence =
        std::string(1, static_cast<char>(kEsc)) + intermediates + static_cast<char>(final);
    if (!intermediates.empty()) {
        // ESC ( F and its kin designate a character set as G0 to G3.
        static const std::string kDesignators = "()*+-./";
        const size_t g = kDesignators.find(intermediates[0]);
        if (g != std::string::npos) {
            charsets_.designations[g % 4] = intermediates.substr(1) + static_cast<char>(final);
        }
        Emit(sequence);
        return;
    }
    switch (final) {
        case '7':  // DECSC
            Emit(sequence);
            Save();
            return;
        case '8':  // DECRC
            Emit(sequence);
            Restore();
            return;
        case 'c':  // a reset: nothing printed, every mode as at the start
            last_.clear();
            Reset();
            break;
        case '=':
        case '>':
            modes_.keypad = final == '=';
            break;
        case 'l':
            Ask(Request::MemoryLock);
            return;
        case 'm':
            Ask(Request::MemoryUnlock);
            return;
        case 'n':
        case 'o':
            charsets_.shift = final == 'n' ? 2 : 3;
            break;
        default:
            break;
    }
    Emit(sequence);
}

void TerminalFilter::EndSequence(unsigned char final) {
    state_ = State::Ground;
    if (invalid_) return;
    std::string body = sequence_.substr(2);
    std::string marker;
    if (!body.empty() && body[0] >= '<' && body[0] <= '?') {
        marker = body.substr(0, 1);
        body.erase(0, 1);
    }
    const size_t end = body.find_last_not_of(" !\"#$%&'()*+,-./");
    const std::string intermediates = body.substr(end == std::string::npos ? 0 : end + 1);
    const std::string parameters = body.substr(0, body.size() - intermediates.size());
    const bool plain = marker.empty() && intermediates.empty();
    const bool numeric = parameters.find_first_not_of("0123456789;:") == std::string::npos;

    if (final == 'b' && marker.empty()) {
        // REP: the last character printed, as many times as the first
        // parameter says (1 when it is missing or 0). The library never
        // sees a CSI b: it hangs on one when nothing was printed.
        if (!plain || !numeric || last_.empty() || pending_ > 0) return;
        long count = std::strtol(parameters.c_str(), nullptr, 10);
        count = std::clamp(count, 1L, kMostRepeats);
        std::string& out = out_.back().bytes;
        if (last_.size() == 1) {
            out.append(static_cast<size_t>(count), last_[0]);
            return;
        }
        // A character of several bytes: the copies so far are copied
        // again, doubling them until there are enough.
        const size_t start = out.size();
        const size_t total = last_.size() * static_cast<size_t>(count);
        out.reserve(start + total);
        out += last_;
        while (out.size() - start < total) {
            out.append(out, start, std::min(out.size() - start, total - (out.size() - start)));
        }
        return;
    }
    std::string kept = parameters;
    if (separators_ >= static_cast<int>(kMostParameters) && !(plain && final == 'm')) {
        // The library reads sixteen, parameters and their parts alike: the
        // rest goes whole.
        size_t cut = 0;
        for (size_t seen = 0; cut < parameters.size(); ++cut) {
            if ((parameters[cut] == ';' || parameters[cut] == ':') && ++seen == kMostParameters) {
                break;
            }
        }
        kept = parameters.substr(0, cut);
        sequence_ = "\x1b[" + marker + kept + intermediates;
    }
    const std::vector<std::string> params = Split(kept, ';');
    if (plain) {
        switch (final) {
            case 'm':
                Sgr(parameters);
                return;
            case 'n':
                if (parameters == "6") {
                    Ask(Request::CursorReport, 0);
                    return;
                }
                break;
            case 'r': {  // DECSTBM
                const int top = Number(params[0], 1);
                const int bottom = params.size() > 1 ? Number(params[1], kRows) : kRows;
                if (top >= 1 && top < bottom && bottom <= kRows) {
                    modes_.top = top - 1;
                    modes_.bottom = bottom - 1;
                } else if (parameters.empty()) {
                    modes_.top = 0;
                    modes_.bottom = kRows - 1;
                }
                break;
            }
            case 's':
                if (modes_.leftRight) {  // DECSLRM
                    const int left = Number(params[0], 1);
                    const int right = params.size() > 1 ? Number(params[1], kCols) : kCols;
                    if (left >= 1 && left < right && right <= kCols) {
                        modes_.left = left - 1;
                        modes_.right = right - 1;
                    }
                } else {  // the cursor saved, as DECSC saves it
                    Emit(sequence_ + static_cast<char>(final));
                    Save();
                    return;
                }
                break;
            case 'u':
                Emit(sequence_ + static_cast<char>(final));
                Restore();
                return;
            case 'i':  // media copy: CSI 5 i starts the printer controller mode
                if (parameters == "5") {
                    state_ = State::Printer;
                    printerEnd_.clear();
                }
                return;
            default:
                break;
        }
    } else if (marker == "?" && intermediates.empty()) {
        if (final == 'n' && parameters == "6") {
            Ask(Request::CursorReport, 1);
            return;
        }
        if (final == 'i') return;  // the DEC forms of media copy: no printer
        if (final == 'h' || final == 'l') {
            const bool set = final == 'h';
            bool restore = false;
            bool columns = false;
            for (const std::string& p : params) {
                switch (Number(p, 0)) {
                    case 1:
                        modes_.cursorKeys = set;
                        break;
                    case 6:
                        modes_.origin = set;
                        break;
                    case 9:
                        modes_.x10Mouse = set;
                        break;
                    case 1000:
                    case 1002:
                    case 1003:
                        // One way of reporting the mouse at a time.
                        if (set) modes_.x10Mouse = false;
                        break;
                    case 1006:
                        modes_.sgrMouse = set;
                        break;
                    case 66:
                        modes_.keypad = set;
                        break;
                    case 3:
                        // DECCOLM, where a program may switch to 132 columns:
                        // the screen stays 80 wide but is cleared, as it is
                        // at every switch, and loses its margins.
                        columns = modes_.allowColumns;
                        break;
                    case 40:
                        modes_.allowColumns = set;
                        break;
                    case 69:
                        modes_.leftRight = set;
                        modes_.left = 0;
                        modes_.right = kCols - 1;
                        break;
                    case 1048:
                    case 1049:
                        if (set) Save();
                        restore = restore || !set;
                        break;
                    default:
                        break;
                }
            }
            Emit(sequence_ + static_cast<char>(final));
            // The library knows no X10 reporting: its own goes off, as
            // xterm has one way of reporting at a time.
            if (set && modes_.x10Mouse) Emit("\x1b[?1000l");
            if (restore) Restore();
            if (columns) {
                modes_.top = modes_.left = 0;
                modes_.bottom = kRows - 1;
                modes_.right = kCols - 1;
                Emit(modes_.leftRight ? "\x1b[r\x1b[s\x1b[2J\x1b[H" : "\x1b[r\x1b[2J\x1b[H");
            }
            return;
        }
    } else if (marker == "=" && intermediates.empty() && final == 'c') {
        Ask(Request::UnitId);  // tertiary device attributes
        return;
    } else if (marker.empty() && intermediates == "!" && final == 'p') {  // DECSTR
        Reset();
    }
    Emit(sequence_ + static_cast<char>(final));
}

// SGR, as the library reads it: faint and conceal in the font number, the
// extended colours in their semicolon forms, sixteen parameters a sequence.
void TerminalFilter::Sgr(const std::string& parameters) {
    const std::vector<std::string> tokens = Split(parameters, ';');
    // What the library gets: a group a setting, an extended colour with its
    // values, so that a group is never split between two sequences.
    std::vector<std::vector<std::string>> out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::vector<std::string> subs = Split(tokens[i], ':');
        const int code = Number(subs[0], 0);
        if (subs[0].empty() || code == 0) {
            pen_.faint = pen_.conceal = false;
            pen_.font = 0;
            out.push_back({"0"});
        } else if (code == 2) {
            pen_.faint = true;
        } else if (code == 8) {
            pen_.conceal = true;
        } else if (code == 22) {
            pen_.faint = false;
            out.push_back({"22"});
        } else if (code == 28) {
            pen_.conceal = false;
        } else if (code >= 10 && code <= 19) {
            // Fonts: there is one; the number keeps faint and conceal.
        } else if (code == 38 || code == 48 || code == 58) {
            std::vector<std::string> colour;
            if (subs.size() > 1) {
                // 38:5:n, 38:2:r:g:b, 38:2:space:r:g:b
                if (subs[1] == "5" && subs.size() >= 3) colour = {"5", subs[2]};
                if (subs[1] == "2" && subs.size() >= 5) {
                    colour = {"2", subs[subs.size() - 3], subs[subs.size() - 2], subs.back()};
                }
            } else if (i + 2 < tokens.size() && tokens[i + 1] == "5") {
                colour = {"5", tokens[i + 2]};
                i += 2;
            } else if (i + 4 < tokens.size() && tokens[i + 1] == "2") {
                colour = {"2", tokens[i + 2], tokens[i + 3], tokens[i + 4]};
                i += 4;
            } else {
                break;  // an extended colour cut short: the rest is not read
            }
            // The underline's colour (58) has nowhere to go.
            if (code == 58 || colour.empty()) continue;
            for (std::string& part : colour) part = std::to_string(Number(part, 0));
            colour.insert(colour.begin(), std::to_string(code));
            out.push_back(colour);
        } else {
            // A setting as its number; the underline's style (4:3) keeps its
            // part, no other setting has parts the library reads.
            std::string setting = std::to_string(code);
            if (code == 4 && subs.size() > 1) setting += ":" + std::to_string(Number(subs[1], 0));
            out.push_back({setting});
        }
    }
    const int font = (pen_.faint ? 1 : 0) | (pen_.conceal ? 2 : 0);
    if (font != pen_.font) {
        out.push_back({std::to_string(10 + font)});
        pen_.font = font;
    }
    std::string sequence;
    size_t count = 0;
    for (const std::vector<std::string>& group : out) {
        // What the library counts: each part, and each part of a part.
        size_t size = 0;
        for (const std::string& part : group) {
            size += 1 + static_cast<size_t>(std::count(part.begin(), part.end(), ':'));
        }
        if (count + size > kMostParameters) {
            Emit(sequence + "m");
            sequence.clear();
            count = 0;
        }
        for (const std::string& part : group) {
            sequence += sequence.empty() ? "\x1b[" : ";";
            sequence += part;
        }
        count += size;
    }
    if (!sequence.empty()) Emit(sequence + "m");
}

}  // namespace startup
