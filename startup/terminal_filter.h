// What programs write, made safe for the terminal library before it reads
// it. libvterm 0.1.4 (Debian 12's) misreads some output and then writes or
// reads past its buffers, or never returns:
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
// the sixteenth are dropped, REP is done here, as the copies of the last
// character printed that it asks for, and DCS strings are dropped (the
// library does nothing with them but answer status requests). The state
// crosses writes, so a sequence split between two reads is seen whole.
#pragma once

#include <string>

namespace startup {

class TerminalFilter {
   public:
    // The bytes to give the library for these; what can only be judged by
    // bytes still to come is held back until they come.
    std::string Pass(const char* bytes, size_t size);

   private:
    enum class State { Ground, Escape, Sequence, String, StringEscape };
    void Take(unsigned char c, std::string& out);
    void Step(unsigned char c, std::string& out);
    void StringByte(unsigned char c, std::string& out);
    void EndString(const char* end, std::string& out);
    void EndSequence(unsigned char final, std::string& out);

    State state_ = State::Ground;
    bool lead_ = false;      // a C2h held back
    std::string escape_;     // an escape sequence's intermediate bytes so far
    std::string sequence_;   // a control sequence so far, from its ESC [
    int separators_ = 0;     // its ; and :
    bool dropping_ = false;  // in a DCS string, which goes whole
    std::string last_;       // the last character printed, for REP
    int pending_ = 0;        // continuation bytes the last character still has
};

}  // namespace startup
