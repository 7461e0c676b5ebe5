// The PC as the shell sees it: a VGA card in text mode or in 640x480x16, the
// mouse driver of interrupt 33h, the BIOS keyboard buffer, DOS files and
// directories, the process and the clock. The host behind it (an SDL window
// or nothing at all) stays out of sight; see backend.h inside this folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ascii.h"

namespace pc {

// ---------------------------------------------------------------------------
// Process

// Where a program's window comes from when it is started with a display to
// open one on but none of nelvo's to draw in (NELVO_DISPLAY). Each program
// names its own; only the one it names is linked into it.
struct WindowSource;
// An SDL window of its own (the icon editor).
extern const WindowSource kSdlWindow;
// nelvo's: the program starts again under `nelvo show` (one built without
// SDL: the shell).
extern const WindowSource kNelvosWindow;

// Starts the machine: reads the NELVO_* environment, picks the back end and
// loads the input script. A program calls it once, first thing in main();
// every call begins from the power-on state (files closed, screens blank,
// mouse driver and keyboard buffer reset), so a test can start it afresh.
// Without a window source the program runs headless unless it is a guest.
void Start(int argc, char** argv, const WindowSource* window = nullptr);

// Ends the process with an exit code, after writing NELVO_SHOT and closing the
// window. Never returns.
[[noreturn]] void End(int code);

// The command tail: arguments joined by blanks, leading blanks removed, the
// letters a-z turned into capitals, trailing blanks kept.
std::string CommandLine();

// An environment variable; empty when unset.
std::string Environ(const std::string& name);

// What closing the window does: the routine runs at the program's next poll.
// It ends the process, or returns to let the program go on (it will ask the
// user first, say); a second close while it runs ends the process at once.
// Without a routine, closing ends the process with exit code 1.
void OnWindowClose(void (*routine)());

// Ends the process's idle wait at once, so that what a signal handler set
// is seen now: an idle program may sleep with no time limit. Safe to call
// from a signal handler.
void WakeFromSignal();

// ---------------------------------------------------------------------------
// Display, text mode: 80 x 25 cells

void TextMode();                       // switch to text mode; clears the screen
void TextColor(int fg, int bg);        // colours for what is printed next
void ClearText();                      // fill the screen with blanks in the current colours
void Print(const std::string& s);      // at the cursor, wrapping and scrolling
void PrintLine(const std::string& s);  // Print, then a line break
std::string TextRow(int row);          // row 0..24 as text, trailing blanks removed

// The text screen's character set is the PC's, code page 437: 1-31 and 127
// are the symbols the display adapter shows for them, 128-255 the accented
// letters, box drawing and the rest. Code 0 is blank.
uint32_t UnicodeFromCp437(uint8_t code);       // 0 for code 0
uint8_t Cp437FromUnicode(uint32_t codePoint);  // 0 when code page 437 has none
// The code page 437 character nearest to a Unicode one, for text from
// elsewhere (a terminal's screen): the character itself when code page 437
// has it, else one that looks or reads the same (the plain letter for an
// accented one it lacks, a light line for a heavy one, an arrow pointing the
// same way), else '?'. Code point 0 is a blank; the result is never 0.
uint8_t Cp437Nearest(uint32_t codePoint);
// The same for a terminal's cell, a base character and the combining marks
// that follow it: the letter they make where Unicode has it precomposed
// (e and U+0301 are e with acute, 82h), the marks that make none dropped.
// No characters, or a base of 0, are a blank.
uint8_t Cp437NearestCell(const uint32_t* chars, size_t count);
// Text of code page 437 characters as UTF-8; code 0 becomes a blank.
std::string Utf8FromCp437(const std::string& text);

// ---------------------------------------------------------------------------
// Display, graphics mode: 640 x 480 in 16 colours, four bit planes

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kPlaneBytes = 38400;  // 80 bytes a row, 480 rows

void GraphicsMode();  // switch to 640x480x16; clears to colour 0
bool IsGraphicsMode();
// The display shows what its memory holds at the program's next poll; this
// shows it now (a whole picture put back at once, before more is drawn).
void ShowScreen();

// Colour numbers use their low four bits, as the hardware does. Coordinates
// outside the screen are clipped.
void PSet(int x, int y, int colour);
int Point(int x, int y);  // colour number, or -1 outside the screen

// A line with a 16-bit dot pattern; its most significant bit governs the
// first pixel, and the pattern repeats along the line.
void Line(int x1, int y1, int x2, int y2, int colour, uint16_t pattern = 0xFFFF);
void Box(int x1, int y1, int x2, int y2, int colour);      // rectangle outline
void FillBox(int x1, int y1, int x2, int y2, int colour);  // filled rectangle
void Circle(int cx, int cy, int radius, int colour);       // outline
// Flood fill from (x, y) with colour fill, bounded by pixels of colour border.
void Paint(int x, int y, int fill, int border);

// The graphics cursor used by Draw; Line, PSet and Circle leave it at their
// last point, as the BASIC statements did.
void MoveTo(int x, int y);
int CursorX();
int CursorY();

// The graphics macro language: U D L R E F G H M B N A TA S C P. Rotation,
// scale and colour persist between calls. Returns false when the string held
// something the interpreter refused (such as X); what came before it is drawn.
bool Draw(const std::string& macro);

// A rectangular block of pixels, one colour number a byte, row by row.
struct Block {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
// Copies (x1, y1)-(x2, y2), both corners included, into block.
void GetBlock(int x1, int y1, int x2, int y2, Block& block);
// Puts block back with its top-left corner at (x, y).
void PutBlock(int x, int y, const Block& block);

// VGA registers. Emulated: the graphics controller's read map select
// (3CEh index 4, then 3CFh), the sequencer's map mask (3C4h index 2, then
// 3C5h). Reading 3DAh gives bit 3 set during the vertical retrace: waiting for
// it paces the program to the display frames.
void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// Display memory at segment A000h, offsets 0..38399: reads come from the plane
// of the read map select, writes go to every plane the map mask enables.
uint8_t PeekVideo(uint16_t offset);
void PokeVideo(uint16_t offset, uint8_t value);

// The real-mode memory below the first 64 KB as far as the machine models it:
// the interrupt vector table (0:0 to 0:3FFh) and the code the vectors point
// to. Everything else reads 0.
uint8_t PeekMemory(uint16_t segment, uint16_t offset);

// ---------------------------------------------------------------------------
// Mouse driver, interrupt 33h: functions 0 (reset), 1 (show), 2 (hide),
// 3 (position and buttons), 4 (set the position to CX, DX), 7 (horizontal
// range, CX..DX), 8 (vertical range, CX..DX) and 2Ah (AX the counter that
// show and hide move: 0 while the pointer is shown, below 0 while hidden;
// BX, CX the hot spot; DX the mouse type). Function 3 gives the middle
// button as bit 2 of BX.

struct MouseRegs {
    int16_t ax = 0;
    int16_t bx = 0;
    int16_t cx = 0;
    int16_t dx = 0;
};
// Raises interrupt 33h. Without a driver (NELVO_MOUSE=0) the vector is empty
// and nothing happens; callers are expected to test the vector first.
void MouseInterrupt(MouseRegs& regs);

// Each change of the mouse as it came, for a program that follows it event
// by event (a terminal) rather than asking the driver where it is now: the
// pointer (in screen pixels), the buttons held (bit 0 left, 1 right, 2
// middle), the wheel turned (negative up) and the BIOS's shift flags at the
// time. Kept while WantMouseEvents is on, the last 64, moves merged.
struct MouseEvent {
    int x = 0, y = 0;
    int buttons = 0;
    int wheel = 0;
    uint8_t shiftFlags = 0;
};
void WantMouseEvents(bool on);
bool ReadMouseEvent(MouseEvent& event);

// ---------------------------------------------------------------------------
// Keyboard, as the BIOS buffer gives it

// One key without waiting: "" when none, one character, or byte 0 followed by
// the scan-code character of an extended key (Up "H", Down "P", Left "K",
// Right "M", Page Up "I", Page Down "Q", Home "G", End "O", Shift+Tab 15).
std::string Inkey();
// Puts a key (as Inkey gives it) at the end of the buffer, as interrupt 16h
// function 05h does; false when the buffer is full and the key is dropped.
bool StuffKey(const std::string& key);

// A key as the keyboard gave it, for a program that needs more than the BIOS
// buffer tells (a terminal on the text screen). Keys the BIOS has no code
// for in the buffer Inkey reads (F11, F12, a letter code page 437 lacks) are
// there all the same, with an empty key; Inkey passes over them.
struct KeyStroke {
    std::string key;  // as Inkey gives it
    // The key's scan code on the PC's keyboard (Esc 01h, Enter 1Ch, F1 3Bh,
    // the keypad's 7 47h, F12 58h, ...), 0 when not known; grey is set for
    // the keys the keyboard sends after E0h (the arrows, Home, End, Insert,
    // Delete, Page Up and Down beside the keypad, the keypad's Enter and /).
    int scan = 0;
    bool grey = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;  // Num Lock was on
    // The text the key types, in UTF-8, or for a key held with Ctrl or Alt
    // the text it would type without them; "" for a key that types none.
    std::string text;
};
// The next key without waiting, from the same buffer Inkey reads; false when
// there is none.
bool ReadKey(KeyStroke& press);

// The BIOS's shift flags, as interrupt 16h function 02h gives them: bit 0
// right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 4 Scroll Lock, 5 Num Lock,
// 6 Caps Lock, 7 Insert.
uint8_t ShiftFlags();

// ---------------------------------------------------------------------------
// Clock and random numbers

float Timer();  // seconds since midnight, in steps of the 18.2 Hz tick
int Day();      // day of the month, 1..31
int Month();    // 1..12
void Randomize(double seed);
float Rnd();  // uniform in [0, 1)

// ---------------------------------------------------------------------------
// Files and directories, as a DOS namespace
//
// Drive letters map to host directories (NELVO_DRIVE_C .. NELVO_DRIVE_Z).
// Paths use backslashes, are matched against host names without regard to
// case and cannot leave their drive: ".." stops at the root. A path without a
// drive is taken on the current drive, one without a leading backslash from
// that drive's current directory. Forward slashes work as backslashes. Every
// drive keeps its own current directory; at start-up the drive holding the
// host's working directory is current (with that directory), else C:, else
// the first mapped drive. Of several host names that differ in case only, the
// exact one wins, else the first in byte order.

enum class FileMode { Input, Output, Append, Binary };

// Opens a file. Binary creates a missing file and allows reading and writing
// at a position. Returns a handle above 0, or 0 when the file cannot be opened
// (unmapped drive, missing file or directory, a name with wildcards). Only
// regular files open. A write-protected file opens in Binary mode for reading
// only. Reads work in Input and Binary mode, writes in the other three.
int FileOpen(const std::string& path, FileMode mode);
void FileClose(int handle);
bool FileEof(int handle);     // nothing left to read; always true when writing
long FileLength(int handle);  // -1 for a bad handle

// Text input. A line ends at CR LF, at a lone CR or at a lone LF; the line end
// is not stored. Returns false at the end of the file (line left empty).
// A line longer than 16 MB comes in pieces of that length.
bool FileLineInput(int handle, std::string& line);
// One item: items end at a comma or a line end; leading blanks are skipped;
// an item that begins with a double quote runs to the next quote (or the line
// end), the quotes are not part of it, and what follows the closing quote up
// to the next comma or line end is skipped. Unquoted items lose trailing
// blanks. Blank lines before an item are passed over, but a line end (or the
// end of the file) right after a comma gives an empty item. Returns false
// when the end of the file came before any item.
bool FileInputItem(int handle, std::string& item);
// Text output: the text followed by CR LF.
bool FilePrintLine(int handle, const std::string& text);

// Raw bytes at sequential positions (Binary mode); position is 0-based.
bool FileSeek(int handle, long position);
long FileRead(int handle, void* data, long count);  // bytes read, 0 at end, -1 on error
bool FileWrite(int handle, const void* data, long count);
// Forces written data to the disk.
bool FileFlush(int handle);
// Hands what was written so far to the host, without waiting for the disk:
// false when some of it could not be written (a full disk, say). A file
// that then takes another's place through ReplaceFile reaches the disk there.
bool FileWritten(int handle);
// Makes bytes the whole of the file at path (made if missing): written over
// the old contents in place, then cut to length, with nothing waiting for
// the disk. For files that live for one launch (DATA\TEMP's), read only once
// their writer is done: emptying a file first, or renaming a new one over
// it, makes ext4 put it on the disk at once, which costs some 100 us a file
// against some 13 us in place. False when it could not be written whole.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// Deletes every file matching the pattern (* and ? in the last part only).
// Returns the number deleted. Matching ignores case, * takes any run of
// characters and ? one, and a name without a dot has an empty extension:
// README matches "README.*", "*.*" and "*.". Only regular files match.
int Kill(const std::string& pattern);
// Directory search: the first file matching pattern, then each further match
// on calls with an empty pattern; "" when there are no more. Names come in
// upper case, sorted by name, without the directory. Dir("") is DirNext().
std::string Dir(const std::string& pattern);
std::string DirNext();

bool MkDir(const std::string& path);  // false when it exists already
// Changes the current directory of the path's drive; the current drive stays.
bool ChDir(const std::string& path);
bool ChDrive(char letter);  // 'A'..'Z'
char CurrentDrive();
std::string CurDir();  // such as C:\NELVO, in capitals; the root is "C:\"
// Replaces target by source in one atomic step, the source's data on the
// disk first; a missing target is fine. On failure both stay as they were
// (so also when the two lie on different host file systems).
bool ReplaceFile(const std::string& source, const std::string& target);
bool DeleteFile(const std::string& path);
// A plain existence test, no side effects: true for a file or a directory.
bool FileExistsOnDisk(const std::string& path);
// The length of the regular file at path (a link counts as what it leads to);
// -1 when there is none. Nothing is opened or made.
long FileSize(const std::string& path);
// Deletes the file at path only when it is a regular file itself (not a link)
// and empty.
bool DeleteEmptyFile(const std::string& path);

// Which file is at a path, as it stands now: two stamps are equal only when
// it is the same file with the same length and modification time (to the
// nanosecond), so a reader that kept what it read can tell whether it is
// still true. A path of a drive letter and backslash that was looked up
// before costs one system call, found or missing.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;  // -1: no regular file there
    int64_t modified = 0;
    // The change time: a file rewritten in place with its old length and
    // modification time put back (cp -p, tar, rsync -t) has a new one.
    int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);
FileStamp StampOf(int handle);  // of an open file

// Lines longer than this come in pieces, and items are cut off here: a text
// of this length may have been longer in the file.
constexpr size_t kTextLimit = size_t{16} << 20;

// The host file name of a DOS path, or "" when its drive is not mapped.
// Existing parts are matched without regard to case; missing ones are kept
// as written.
std::string HostPath(const std::string& path);
// The DOS path of a host path, or "" when no drive holds it. The names keep
// their host case.
std::string DosPath(const std::string& hostPath);

// A regular file of the host read whole, at most limit bytes; opened without
// waiting (a FIFO cannot hold it up) and never open in a child. False, with
// text empty and why "a folder", "not a regular file", "too long" or the
// system's reason, otherwise.
bool ReadHostFile(const std::string& hostPath, size_t limit, std::string& text, std::string& why);

// Block save and load in the 7-byte-header format: FDh, segment, offset and
// length (little-endian words), then the bytes. Segment A000h reads and writes
// display memory through the read map select and the map mask; it is the only
// segment modelled, and the others give false.
bool BSave(const std::string& path, uint16_t segment, uint16_t offset, uint16_t length);
// Loads a block saved by BSave into the segment named in its header (or into
// segment when it is not 0). Returns false when the file is missing, does not
// begin with FDh, or is shorter than its header says (what it has is loaded).
bool BLoad(const std::string& path, uint16_t segment = 0);

// ---------------------------------------------------------------------------
// Sessions: one display for a chain of programs
//
// A program that runs others in turn (the boot cycle) opens the display once
// and lends it to each of them: a child whose environment holds the entry
// GuestConnect gives draws into memory shared with this process and takes its
// input from here, so the window stays open from the first program to the
// last. While a guest is attached the input script is the guest's. README.md
// in this folder describes the connection.

// Starts the machine for such a program: the files, the clock, the input
// script and the display, which must open (NELVO_VIDEO=headless asks for
// none). False, with the reason in error, when it cannot.
bool StartSession(std::string& error);

// A fresh connection for the next child: the environment entry it needs
// ("NELVO_DISPLAY=S,M"), or "" with the reason in error. The two descriptors
// it names stay open here until GuestStarted, so that the child inherits
// them; nothing else does.
std::string GuestConnect(std::string& error);
// A connection for a child started ahead of its turn: the same entry, but
// the child waits at its start, doing nothing, until GuestResume makes it
// the guest (ending the one before) and lets it begin. The child answers
// the go at once; GuestResume waits up to a second of real time for that
// answer, and without it (the child is stopped, stuck or gone) drops the
// connection and returns false: the caller ends that child and starts a
// fresh one. GuestDropWaiting lets it go instead, and it ends without having
// run. One child waits at a time.
std::string GuestConnectWaiting(std::string& error);
bool GuestResume();
void GuestDropWaiting();
void GuestStarted();  // the child has been started (or could not be)
enum class GuestState { Running, Closed, Broken };
// Shows what the guest presents and gives it the display's input, until a
// watched descriptor is readable, the guest sent something, or seconds have
// passed (seconds < 0: until one of the others). Closed: the guest's end is
// closed. Broken: it sent something that is not a message; error says what.
GuestState ServeGuest(double seconds, std::string& error);
// The guest is asked whether it is there whenever input is sent to it (the
// user waits for it then), and by GuestAsk; it answers at its next poll.
// Nothing asks an idle guest, so that neither side wakes while nothing
// happens. GuestQuietSeconds: the seconds, in real time, that the question
// has gone unanswered (0 when none is open or no guest is attached).
void GuestAsk();
double GuestQuietSeconds();
// The guest's last frame on the display again, after this program drew
// over it (to tell that the guest does not answer, say).
void GuestShowAgain();
// Ends the connection. The guest's last picture stays on the screen until
// this program draws.
void GuestEnd();

// Another program's window inside the display's: from TakeWindowOf(pid) to
// LetWindowGo(), the first top-level window that process pid makes (an X11
// window, known by its _NET_WM_PID) is taken into the display's window before
// it is shown, centred on black, and has the keyboard whenever the display's
// window has it; F11 and Alt+Enter stay the window's full-screen keys.
// CanTakeWindows is false, with why, where the display cannot do it
// (headless, a guest, a window that is not X11's).
bool CanTakeWindows(std::string& why);
bool TakeWindowOf(int pid, std::string& why);
void LetWindowGo();
bool WindowTaken();  // the program's window is inside ours and shown
// The largest whole scale at which a picture of width x height fits the
// display's window as it is now; 1 where there is no window.
int WindowFitScale(int width, int height);

// Descriptors that end an idle wait as soon as they are readable, so that a
// program polling for keys hears at once from a terminal or a child.
void WatchDescriptor(int fd);
void UnwatchDescriptor(int fd);
// A program waiting at its input sleeps until something happens, with no
// time limit, unless it reads the clock through Timer. A loop that keeps a
// clock of its own says here, at each turn, when its next deadline is: the
// next idle wait ends within that many seconds.
void WakeWithin(double seconds);

// One cell of the text screen, and the cursor, for a terminal drawn on it.
// The attribute has the foreground colour in bits 0-3, the background in 4-6
// and, while TextBlink is off, its intensity in bit 7 (sixteen backgrounds).
// A cell can be drawn underlined (a line in its bottom row) or italic (its
// glyph slanted).
constexpr uint8_t kTextUnderline = 1;
constexpr uint8_t kTextItalic = 2;
void SetTextCell(int row, int col, uint8_t character, uint8_t attribute, uint8_t style = 0);
void SetTextCursor(int row, int col, bool shown);
// What bit 7 of an attribute does, as interrupt 10h function 1003h sets it:
// on (as at every mode set) the cell blinks, off its background is bright.
void TextBlink(bool on);

// ---------------------------------------------------------------------------
// Automation

// Appends "x y colour font text" to NELVO_TEXTLOG, when it is set.
void TextLog(int x, int y, int colour, int font, const std::string& text);

}  // namespace pc
