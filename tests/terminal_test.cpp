// The console's terminal on its own: what the filter in front of libvterm
// makes of a program's output, and what the screen shows, answers and sends
// for keys and the mouse. xterm (Debian's, with Alt sending ESC first) is
// the reference: the expected bytes are what it sends and answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_screen.h"

namespace {

using startup::TerminalFilter;
using startup::TerminalScreen;

// Bytes with their controls readable, for failure messages.
std::string Shown(const std::string& bytes) {
    std::string out;
    // The loop variable is unsigned on purpose: where char is signed, a UTF-8 byte such as 0xE2
    // would be negative, pass the test for controls below and come out as hex instead of as
    // itself.
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "\\e";
        } else if (c < 0x20 || c == 0x7F) {
            // Four characters and the final NUL are the most that is written here, as c is at most
            // 0x7F in this branch: 0x07 becomes \x07.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Runs each input through a filter of its own and compares the whole output, so a dropped sequence
// must leave no stray byte behind: in the OSC case only the x after the string may remain.
TEST(TerminalFilter, GivesTheLibraryWhatItReadsAndDropsTheRestWhole) {
    struct Case {
        const char* name;
        // Some literals below are broken in two after an escape, because \x takes in all the hex
        // digits that follow: "\x1b7" in one piece would be read as the single number 0x1b7, not
        // as ESC and 7. Keep the breaks when editing a case.
        std::string in;
        std::string out;
    };
    // Sixteen parameters is the most that goes out in one sequence. An SGR of eighteen therefore
    // leaves as sixteen and two, while a cursor move just loses its last two. In the extended
    // colour case, fourteen ones and 38;5;9 make seventeen; a cut after sixteen would part 38;5
    // from its 9, so the cut comes after the fourteenth. Faint travels as a font: 2 becomes 11,
    // 2;8 becomes 13, and 22 adds 10 to go back to the normal font. A program's own 12 has to be
    // dropped, or it would be mistaken for one of these.
    const Case cases[] = {
        {"seventeen parameters: the rest goes, not glued to the sixteenth",
         "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18H",
         "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16H"},
        {"parts of parameters count as parameters", "\x1b[;;;:;;:;;;;;:;;;1a",
         "\x1b[;;;:;;:;;;;;:;;a"},
        {"an SGR setting's parts beyond what it has go",
         "\x1b[1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1;4:3:1m", "\x1b[1;4:3m"},
        {"an SGR of eighteen is split, as xterm reads all of it",
         "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;3;1m",
         "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0m\x1b[3;1m"},
        {"24-bit colour, colon form with the colour space", "\x1b[38:2::255:128:0m",
         "\x1b[38;2;255;128;0m"},
        {"24-bit colour, colon form without it", "\x1b[48:2:1:2:3m", "\x1b[48;2;1;2;3m"},
        {"256 colours, colon form", "\x1b[38:5:200m", "\x1b[38;5;200m"},
        {"an extended colour is never split from its values",
         "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;38;5;9m",
         "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1m\x1b[38;5;9m"},
        {"a parameter after an intermediate byte makes no sequence", "\x1b[1%2mx", "x"},
        {"a CSI b that is no REP never reaches the library", "\x1b[1 bx\x1b[2%b", "x"},
        {"faint, kept in the font number", "\x1b[2m", "\x1b[11m"},
        {"faint and concealed", "\x1b[2;8m", "\x1b[13m"},
        {"normal intensity ends faint", "\x1b[2m\x1b[22m", "\x1b[11m\x1b[22;10m"},
        {"a program's own font: there is one", "\x1b[12m", ""},
        {"printed, not shown", "a\x1b[5ihidden\x1b[4ib", "ab"},
        {"print screen: there is no printer", "\x1b[i\x1b[?5i", ""},
        {"DECRC designates the saved character sets again",
         "\x1b(0\x1b"
         "7\x1b(B\x1b"
         "8",
         "\x1b(0\x1b"
         "7\x1b(B\x1b"
         "8\x1b(0\x1b)B\x1b*B\x1b+B\x0f"},
        {"OSC strings never reach the library", "\x1b]0;title\x07x", "x"},
        {"DCS strings neither", "\x1bPq#0;2;0;0;0\x1b\\x", "x"},
        {"X10 mouse turns the library's reporting off", "\x1b[?1000h\x1b[?9h",
         "\x1b[?1000h\x1b[?9h\x1b[?1000l"},
    };
    for (const Case& c : cases) {
        // Faint, saved character sets, printing and mouse modes outlive a sequence, so a filter
        // shared between cases would let one case change the next.
        TerminalFilter filter;
        // Both sides go through Shown so that a failure prints readable text; raw escapes could
        // act on the terminal the tests run in.
        EXPECT_EQ(Shown(filter.PassBytes(c.in)), Shown(c.out)) << c.name;
    }
}

// Pass cuts the output where something has to be answered or done. A piece holds the bytes that
// come first and then the request, so the caller can feed the bytes and answer from the state they
// leave, such as the cursor's place after "a".
TEST(TerminalFilter, TellsWhatItAnswersInItsPlace) {
    TerminalFilter filter;
    // The two entries asked for in one OSC 4, 1 and 17, must become two requests. The literal is
    // broken before c because c is a hex digit and would otherwise join \x07.
    const std::string in =
        "a\x1b[6nb\x1b]4;1;?;17;?\x07"
        "c\x1bP$qm\x1b\\d\x1bl"
        "e";
    const std::vector<TerminalFilter::Piece> pieces = filter.Pass(in.data(), in.size());
    using R = TerminalFilter::Request;
    // An ASSERT, since the lines below index up to pieces[5] and would read past the end of a
    // shorter vector.
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[0].bytes, "a");
    EXPECT_EQ(pieces[0].request, R::CursorReport);
    EXPECT_EQ(pieces[1].bytes, "b");
    EXPECT_EQ(pieces[1].request, R::ColourQuery);
    EXPECT_EQ(pieces[1].argument, 1);
    // The terminator is kept with the request because the answer has to end the way the question
    // did, here with BEL and not ESC \.
    EXPECT_EQ(pieces[1].terminator, "\x07");
    EXPECT_EQ(pieces[2].request, R::ColourQuery);
    EXPECT_EQ(pieces[2].argument, 17);
    EXPECT_EQ(pieces[3].bytes, "c");
    EXPECT_EQ(pieces[3].request, R::StatusString);
    EXPECT_EQ(pieces[3].text, "m");
    EXPECT_EQ(pieces[4].bytes, "d");
    EXPECT_EQ(pieces[4].request, R::MemoryLock);
    EXPECT_EQ(pieces[5].bytes, "e");
}

// The cells a screen shows after some output.
struct Expected {
    // Counted from 0, unlike the positions in escape sequences, which start at 1.
    int row, col;
    // The byte in the PC's character set, so DEC line drawing appears translated: q is expected as
    // 0xC4, the horizontal line.
    uint8_t character;
    // Numbers 0 to 15 in the PC's order, where blue is 1 and red 4; the SGR codes have them the
    // other way round. So 31 with bold is 4 + 8 = 12, and 104, bright blue, is 9.
    int fg, bg;
    uint8_t style;
};

TEST(TerminalScreen, ShowsWhatXtermShowsInThePcsColours) {
    struct Case {
        const char* name;
        std::string in;
        std::vector<Expected> cells;
    };
    constexpr uint8_t U = pc::kTextUnderline, I = pc::kTextItalic;
    // A cell with no settings is 7 on 0. Colour 22 of the 256 shows xterm's uneven steps: 22 - 16
    // = 6 is one step of green, level 95, which is nearer to the PC's green at 170 than to black,
    // hence 2. Reverse video of a cell on a reversed screen cancels out, giving 7 on 0 again. In
    // the last case the first ?3h has no effect, as ?40h has not yet allowed it; the later ?3l
    // clears the screen and homes the cursor, so d lands at 0,0 and the old b is gone.
    const Case cases[] = {
        {"plain", "X", {{0, 0, 'X', 7, 0, 0}}},
        {"bright backgrounds", "\x1b[104mX\x1b[41mY", {{0, 0, 'X', 7, 9, 0}, {0, 1, 'Y', 7, 4, 0}}},
        {"256-colour (xterm's) and 24-bit backgrounds, nearest of sixteen",
         "\x1b[48;5;231mX\x1b[48;2;85;255;85mY\x1b[48;5;22mZ",
         {{0, 0, 'X', 7, 15, 0}, {0, 1, 'Y', 7, 10, 0}, {0, 2, 'Z', 7, 2, 0}}},
        {"24-bit in the colon form", "\x1b[38:2::255:255:85mX", {{0, 0, 'X', 14, 0, 0}}},
        {"bold and blink are bright",
         "\x1b[1;31mX\x1b[0;5;34mY",
         {{0, 0, 'X', 12, 0, 0}, {0, 1, 'Y', 9, 0, 0}}},
        {"faint is dark",
         "\x1b[2mX\x1b[97mY\x1b[22mZ",
         {{0, 0, 'X', 8, 0, 0}, {0, 1, 'Y', 7, 0, 0}, {0, 2, 'Z', 15, 0, 0}}},
        {"concealed shows its background",
         "\x1b[8;44mX\x1b[28mY",
         {{0, 0, 'X', 1, 1, 0}, {0, 1, 'Y', 7, 1, 0}}},
        {"underline and italic",
         "\x1b[4mX\x1b[24;3mY\x1b[4mZ",
         {{0, 0, 'X', 7, 0, U}, {0, 1, 'Y', 7, 0, I}, {0, 2, 'Z', 7, 0, U | I}}},
        {"reverse video of a cell", "\x1b[7mX", {{0, 0, 'X', 0, 7, 0}}},
        {"reverse video of the screen, and of a cell on it",
         "\x1b[?5hX\x1b[7mY",
         {{0, 0, 'X', 0, 7, 0}, {0, 1, 'Y', 7, 0, 0}}},
        {"the DEC special graphics",
         "\x1b(0lqk`a\x1b(B",
         {{0, 0, 0xDA, 7, 0, 0},
          {0, 1, 0xC4, 7, 0, 0},
          {0, 2, 0xBF, 7, 0, 0},
          {0, 3, 0x04, 7, 0, 0},
          {0, 4, 0xB1, 7, 0, 0}}},
        {"DECRC restores the character set it saved",
         "\x1b(0\x1b"
         "7\x1b(B\x1b"
         "8q\x1b(B\x1b"
         "7\x1b(0\x1b"
         "8q",
         {{0, 0, 0xC4, 7, 0, 0}, {0, 1, 'q', 7, 0, 0}}},
        {"the alternate screen and back",
         "first\x1b[?1049hsecond\x1b[?1049lX",
         {{0, 0, 'f', 7, 0, 0}, {0, 5, 'X', 7, 0, 0}}},
        {"printed text is not shown",
         "a\x1b[5iz\x1b[4ib",
         {{0, 0, 'a', 7, 0, 0}, {0, 1, 'b', 7, 0, 0}}},
        {"switching columns clears the screen where a program may switch",
         "ab\x1b[?3hc\x1b[?40h\x1b[?3ld",
         {{0, 0, 'd', 7, 0, 0}, {0, 1, ' ', 7, 0, 0}}},
    };
    for (const Case& c : cases) {
        TerminalScreen screen;
        screen.Feed(c.in);
        for (const Expected& e : c.cells) {
            const TerminalScreen::Cell cell = screen.At(e.row, e.col);
            EXPECT_EQ(cell.character, e.character) << c.name << " at " << e.row << "," << e.col;
            // The low four bits are the text colour and the high four the background. The top bit
            // thus means a bright background, not blinking: bright blue behind 7 is 0x97.
            EXPECT_EQ(cell.attribute & 15, e.fg) << c.name << " at " << e.row << "," << e.col;
            EXPECT_EQ(cell.attribute >> 4, e.bg) << c.name << " at " << e.row << "," << e.col;
            EXPECT_EQ(cell.style, e.style) << c.name << " at " << e.row << "," << e.col;
        }
    }
}

TEST(TerminalScreen, AnswersAsXtermAnswers) {
    struct Case {
        const char* name;
        std::string in;
        std::string replies;
    };
    // In origin mode, rows count from the top margin: with margins 5 to 20, row 3 is row 7 of the
    // screen, yet the answer must say 3. Colours are answered with 16 bits a channel, the 8-bit
    // value written twice, so 0xAA becomes aaaa. A question for two palette entries gets two
    // complete answers, each with its own terminator.
    const Case cases[] = {
        {"cursor position", "\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
        {"the DEC form tells the page", "\x1b[?6n", "\x1b[?1;1;1R"},
        {"in origin mode, from the margin", "\x1b[5;20r\x1b[?6h\x1b[3;4H\x1b[6n", "\x1b[3;4R"},
        {"DECRQSS of SGR", "\x1b[1;31m\x1bP$qm\x1b\\", "\x1bP1$r0;1;31m\x1b\\"},
        {"DECRQSS of faint and conceal", "\x1b[2;8m\x1bP$qm\x1b\\", "\x1bP1$r0;2;8m\x1b\\"},
        {"DECRQSS of the scrolling region", "\x1b[5;20r\x1bP$qr\x1b\\", "\x1bP1$r5;20r\x1b\\"},
        {"DECRQSS of what it does not know", "\x1bP$qzz\x1b\\", "\x1bP0$r\x1b\\"},
        {"the text colour, ended as asked", "\x1b]10;?\x07", "\x1b]10;rgb:aaaa/aaaa/aaaa\x07"},
        {"the background", "\x1b]11;?\x1b\\", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
        {"palette entries", "\x1b]4;1;?;9;?\x07",
         "\x1b]4;1;rgb:aaaa/0000/0000\x07\x1b]4;9;rgb:ffff/5555/5555\x07"},
        {"device attributes", "\x1b[c", "\x1b[?1;2c"},
        {"tertiary device attributes", "\x1b[=c", "\x1bP!|00000000\x1b\\"},
        {"status", "\x1b[5n", "\x1b[0n"},
    };
    for (const Case& c : cases) {
        TerminalScreen screen;
        screen.Feed(c.in);
        EXPECT_EQ(Shown(screen.TakeReplies()), Shown(c.replies)) << c.name;
    }
}

// Leaves numLock and key as KeyStroke sets them; Keypad and Bios below are for the strokes that
// need those fields.
pc::KeyStroke Stroke(int scan, bool grey, const std::string& text, bool shift = false,
                     bool ctrl = false, bool alt = false) {
    pc::KeyStroke k;
    k.scan = scan;
    k.grey = grey;
    k.text = text;
    k.shift = shift;
    k.ctrl = ctrl;
    k.alt = alt;
    return k;
}

// Num Lock matters with the application keypad: when it is on, the key types its text even after
// ESC =, and when it is off, the key sends its ESC O form.
pc::KeyStroke Keypad(int scan, bool grey, const std::string& text, bool numLock) {
    pc::KeyStroke k = Stroke(scan, grey, text);
    k.numLock = numLock;
    return k;
}

// Fills in the key string alone, with no scan code or text, so the screen has to work out the key
// from those bytes.
pc::KeyStroke Bios(const std::string& key) {
    pc::KeyStroke k;
    k.key = key;
    return k;
}

TEST(TerminalScreen, SendsKeysAsXtermSendsThem) {
    // A scan code alone does not name a key: 0x47 is Home in the cursor block when grey is set,
    // and otherwise the keypad's 7 or Home, depending on whether there is text. 0x1C is likewise
    // Enter or, with grey, the keypad's Enter.
    constexpr int kUp = 0x48, kHome = 0x47, kDel = 0x53, kF1 = 0x3B, kF5 = 0x3F, kF12 = 0x58;
    struct Case {
        const char* name;
        std::string modes;  // what the program set first
        pc::KeyStroke key;
        std::string sent;
    };
    // The modifier number in a sequence is 1, plus 1 for Shift, 2 for Alt and 4 for Ctrl:
    // Ctrl+Shift+Home gives 1 + 1 + 4 = 6. Ctrl with a letter keeps the low five bits, so a, 0x61,
    // becomes 0x01. Strings with a NUL in them are built with an explicit length, because a plain
    // literal would end at the NUL; in the BIOS case the H after it is 0x48, the scan code of Up.
    const Case cases[] = {
        {"a letter", "", Stroke(0x1E, false, "a"), "a"},
        {"text that is not ASCII", "", Stroke(0, false, "\xe2\x82\xac"), "\xe2\x82\xac"},
        {"Alt and a letter: ESC first", "", Stroke(0x1E, false, "a", false, false, true),
         "\x1b"
         "a"},
        {"Ctrl and a letter", "", Stroke(0x1E, false, "a", false, true), "\x01"},
        {"Ctrl+Alt and a letter", "", Stroke(0x1E, false, "a", false, true, true), "\x1b\x01"},
        {"Ctrl+Space is NUL", "", Stroke(0x39, false, " ", false, true), std::string(1, '\0')},
        {"Ctrl+\\", "", Stroke(0x2B, false, "\\", false, true), "\x1c"},
        {"Ctrl+]", "", Stroke(0x1B, false, "]", false, true), "\x1d"},
        {"Ctrl+^", "", Stroke(0x07, false, "^", true, true), "\x1e"},
        {"Ctrl+_", "", Stroke(0x0C, false, "_", true, true), "\x1f"},
        {"Ctrl and a digit that X leaves alone", "", Stroke(0x02, false, "1", false, true), "1"},
        {"Enter", "", Stroke(0x1C, false, ""), "\r"},
        {"Backspace is DEL", "", Stroke(0x0E, false, ""), "\x7f"},
        {"Ctrl+Backspace is BS", "", Stroke(0x0E, false, "", false, true), "\b"},
        {"Alt+Backspace", "", Stroke(0x0E, false, "", false, false, true), "\x1b\x7f"},
        {"Shift+Tab", "", Stroke(0x0F, false, "", true), "\x1b[Z"},
        {"Esc", "", Stroke(0x01, false, ""), "\x1b"},
        {"Up", "", Stroke(kUp, true, ""), "\x1b[A"},
        {"Up in application mode", "\x1b[?1h", Stroke(kUp, true, ""), "\x1bOA"},
        {"Ctrl+Up", "", Stroke(kUp, true, "", false, true), "\x1b[1;5A"},
        {"Shift+Up, in application mode too", "\x1b[?1h", Stroke(kUp, true, "", true), "\x1b[1;2A"},
        {"Ctrl+Shift+Home", "", Stroke(kHome, true, "", true, true), "\x1b[1;6H"},
        {"Alt+Delete", "", Stroke(kDel, true, "", false, false, true), "\x1b[3;3~"},
        {"F1", "", Stroke(kF1, false, ""), "\x1bOP"},
        {"Shift+F1", "", Stroke(kF1, false, "", true), "\x1b[1;2P"},
        {"Ctrl+F5", "", Stroke(kF5, false, "", false, true), "\x1b[15;5~"},
        {"F12", "", Stroke(kF12, false, ""), "\x1b[24~"},
        {"the keypad's digit", "", Stroke(0x47, false, "7"), "7"},
        {"the keypad's digit in application mode, Num Lock on: it types",
         "\x1b=", Keypad(0x47, false, "7", true), "7"},
        {"the keypad's / in application mode", "\x1b=", Keypad(0x35, true, "/", false), "\x1bOo"},
        {"the keypad's / in application mode, Num Lock on", "\x1b=", Keypad(0x35, true, "/", true),
         "/"},
        {"the keypad's Enter in application mode", "\x1b=", Stroke(0x1C, true, ""), "\x1bOM"},
        {"the keypad's Enter in application mode, Num Lock on",
         "\x1b=", Keypad(0x1C, true, "", true), "\r"},
        {"the keypad's Home without Num Lock", "", Stroke(0x47, false, ""), "\x1b[H"},
        {"a key the BIOS tells alone", "", Bios(std::string("\0H", 2)), "\x1b[A"},
    };
    for (const Case& c : cases) {
        TerminalScreen screen;
        screen.Feed(c.modes);
        // Throws away whatever setting the modes may have answered, so that only the key's bytes
        // are compared.
        screen.TakeReplies();
        screen.Key(c.key);
        EXPECT_EQ(Shown(screen.TakeReplies()), Shown(c.sent)) << c.name;
    }
}

TEST(TerminalScreen, ReportsTheMouseAsXtermDoes) {
    struct Event {
        // The buttons are those held now, as bits: 1 left, 2 right, 4 middle. A press or release
        // is thus found by comparing with the event before. Row and column count from 0, and wheel
        // is -1 for up and 1 for down.
        int row, col, buttons, wheel;
        uint8_t shift;
    };
    struct Case {
        const char* name;
        std::string modes;
        std::vector<Event> events;
        std::string sent;
    };
    // After ESC [ M come button, column and row, each plus 32, with positions from 1: row 2,
    // column 3 is sent as $ (32 + 4) and then # (32 + 3). Ctrl adds 16 to the button, motion 32
    // and the wheel 64; 3 stands for a release or no button, so a bare move is 32 + 32 + 3, C. X11
    // numbers differ from the bits above: bit 2 is sent as button 2 and bit 4 as 1. In the drag,
    // the last event both moves and lets go, so it yields two reports, the motion first.
    const Case cases[] = {
        {"nothing unless asked", "", {{2, 3, 1, 0, 0}, {2, 3, 0, 0, 0}}, ""},
        {"X10: presses only",
         "\x1b[?9h",
         {{2, 3, 1, 0, 0}, {2, 3, 0, 0, 0}, {2, 4, 2, 0, 0}},
         "\x1b[M $#\x1b[M\"%#"},
        {"normal: presses and releases, with the keys held",
         "\x1b[?1000h",
         {{2, 3, 1, 0, 0x04}, {2, 3, 0, 0, 0}},
         "\x1b[M0$#\x1b[M#$#"},
        {"normal: the wheel",
         "\x1b[?1000h",
         {{0, 0, 0, -1, 0}, {0, 0, 0, 1, 0}},
         "\x1b[M`!!\x1b[Ma!!"},
        {"button events: a drag, and a release where it went on to",
         "\x1b[?1002h",
         {{1, 1, 1, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 0, 0, 0}},
         "\x1b[M \"\"\x1b[M@#\"\x1b[M@$\"\x1b[M#$\""},
        {"any event: moves without a button", "\x1b[?1003h", {{4, 5, 0, 0, 0}}, "\x1b[MC&%"},
        {"SGR",
         "\x1b[?1000h\x1b[?1006h",
         {{9, 19, 4, 0, 0}, {9, 19, 0, 0, 0}},
         "\x1b[<1;20;10M\x1b[<1;20;10m"},
    };
    for (const Case& c : cases) {
        TerminalScreen screen;
        screen.Feed(c.modes);
        screen.TakeReplies();
        // The events go to one screen in order, since releases and drags depend on the buttons
        // remembered from the event before.
        for (const Event& e : c.events) screen.Mouse(e.row, e.col, e.buttons, e.wheel, e.shift);
        EXPECT_EQ(Shown(screen.TakeReplies()), Shown(c.sent)) << c.name;
    }
}

TEST(TerminalScreen, TheBellFlashesTheScreen) {
    TerminalScreen screen;
    screen.Feed("X");
    // Uses up the change made by the X, so that the next true can come only from the bell.
    screen.TakeChanged(10.0);
    screen.Feed("\x07");
    EXPECT_TRUE(screen.TakeChanged(10.0));
    EXPECT_EQ(screen.At(0, 0).attribute, 0x70) << "reversed while it flashes";
    // The flash is still on after 0.05 seconds and nothing looks different, so no change is
    // reported; by 0.2 seconds it has ended, which is a change although no output came in. The
    // time is passed in, so the test never waits.
    EXPECT_FALSE(screen.TakeChanged(10.05));
    EXPECT_TRUE(screen.TakeChanged(10.2));
    EXPECT_EQ(screen.At(0, 0).attribute, 0x07);
}

TEST(TerminalScreen, TheMemoryLockKeepsTheRowsAboveTheCursor) {
    TerminalScreen screen;
    // Prints A to Y, one a row. The line end after Y, on the last of the 25 rows, is what scrolls
    // the screen once and leaves that row empty.
    for (int i = 0; i < 25; ++i) screen.Feed(std::string(1, static_cast<char>('A' + i)) + "\r\n");
    // The screen scrolled once: row 0 is B. Lock rows 0 to 2 at row 3.
    screen.Feed("\x1b[4;1H\x1bl\x1b[25;1H\n");
    EXPECT_EQ(screen.At(0, 0).character, 'B');
    EXPECT_EQ(screen.At(2, 0).character, 'D');
    // Row 3 held E before the line feed on the bottom row; only rows 3 and below moved up, so F
    // took its place while B to D stayed.
    EXPECT_EQ(screen.At(3, 0).character, 'F') << "the region below scrolled";
    // ESC m lifts the lock, and the same line feed at the bottom now moves row 0 as well, from B
    // to C.
    screen.Feed("\x1bm\x1b[25;1H\n");
    EXPECT_EQ(screen.At(0, 0).character, 'C') << "unlocked, the whole screen scrolls";
}

}  // namespace
