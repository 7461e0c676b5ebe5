#include "terminal_filter.h"

#include <algorithm>
#include <cstdlib>

namespace startup {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kDel = 0x7F;
constexpr unsigned char kC1Lead = 0xC2;  // first byte of U+0080 to U+00BF
constexpr int kMostSeparators = 15;      // sixteen parameters
constexpr size_t kLongestSequence = 256;
// A screen is 2,000 cells: more copies only scroll the same character by.
constexpr long kMostRepeats = 2000;
constexpr size_t kMostIntermediates = 4;

bool IsControl(unsigned char c) {
    return c < 0x20 || c == kDel;
}

// ESC ] (OSC), ESC P (DCS), ESC X (SOS), ESC ^ (PM), ESC _ (APC).
bool OpensString(unsigned char c) {
    return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

}  // namespace

std::string TerminalFilter::Pass(const char* bytes, size_t size) {
    std::string out;
    out.reserve(size + 2);
    for (size_t i = 0; i < size; ++i) Take(static_cast<unsigned char>(bytes[i]), out);
    return out;
}

// A C2h is held until the byte after it tells: with 80h to 9Fh it is a C1
// control and both go, with A0h to BFh a character, and before anything
// else it leads nowhere and goes alone.
void TerminalFilter::Take(unsigned char c, std::string& out) {
    if (lead_) {
        lead_ = false;
        if (c >= 0x80 && c <= 0x9F) return;
        if (c >= 0xA0 && c <= 0xBF) Step(kC1Lead, out);
    }
    if (c == kC1Lead) {
        lead_ = true;
        return;
    }
    Step(c, out);
}

void TerminalFilter::Step(unsigned char c, std::string& out) {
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
            }
            out += static_cast<char>(c);
            return;
        case State::Escape:
            if (IsControl(c) && c != kEsc) {
                out += static_cast<char>(c);  // carried out at once, as terminals do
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
                escape_.clear();
                return;
            }
            if (c == 'P') {
                // A DCS string: the library answers none of them soundly,
                // so it goes whole.
                state_ = State::String;
                dropping_ = true;
                escape_.clear();
                return;
            }
            if (c == kEsc) {
                escape_.clear();
                return;  // the first ends nothing: the second is held now
            }
            out += static_cast<char>(kEsc);
            if (OpensString(c)) {
                out += static_cast<char>(c);
                state_ = State::String;
            } else {
                out += escape_;
                out += static_cast<char>(c);
                if (c == 'c' && escape_.empty()) last_.clear();  // a reset: nothing printed
                state_ = State::Ground;
            }
            escape_.clear();
            return;
        case State::Sequence:
            if (c >= 0x40 && c <= 0x7E) {
                EndSequence(c, out);
            } else if (c == kEsc) {
                state_ = State::Escape;  // an ESC cancels the sequence
            } else if (IsControl(c)) {
                out += static_cast<char>(c);
            } else if (c >= 0x20 && c <= 0x3F && sequence_.size() < kLongestSequence) {
                if (c == ';' || c == ':') {
                    if (separators_ == kMostSeparators) return;
                    ++separators_;
                }
                sequence_ += static_cast<char>(c);
            }
            return;
        case State::String:
            if (c == kEsc) {
                state_ = State::StringEscape;  // held: ESC \ ends the string
            } else if (c == kBel) {
                EndString("\x07", out);
            } else if (!IsControl(c)) {
                StringByte(c, out);
            }
            return;
        case State::StringEscape:
            // Whatever follows, the string ends here, properly; an ESC that
            // began something else begins it now.
            EndString("\x1b\\", out);
            if (c != '\\') {
                Step(kEsc, out);
                Step(c, out);
            }
            return;
    }
}

void TerminalFilter::StringByte(unsigned char c, std::string& out) {
    if (!dropping_) out += static_cast<char>(c);
}

void TerminalFilter::EndString(const char* end, std::string& out) {
    state_ = State::Ground;
    if (!dropping_) out += end;
    dropping_ = false;
}

void TerminalFilter::EndSequence(unsigned char final, std::string& out) {
    state_ = State::Ground;
    const bool plain = sequence_.find_first_not_of("0123456789;:", 2) == std::string::npos;
    if (final != 'b' || !plain) {
        out += sequence_;
        out += static_cast<char>(final);
        return;
    }
    // REP: the last character printed, as many times as the first
    // parameter says (1 when it is missing or 0).
    if (last_.empty() || pending_ > 0) return;
    long count = std::strtol(sequence_.c_str() + 2, nullptr, 10);
    count = std::clamp(count, 1L, kMostRepeats);
    if (last_.size() == 1) {
        out.append(static_cast<size_t>(count), last_[0]);
        return;
    }
    // A character of several bytes: the copies so far are copied again,
    // doubling them until there are enough.
    const size_t start = out.size();
    const size_t total = last_.size() * static_cast<size_t>(count);
    out.reserve(start + total);
    out += last_;
    while (out.size() - start < total) {
        out.append(out, start, std::min(out.size() - start, total - (out.size() - start)));
    }
}

}  // namespace startup
