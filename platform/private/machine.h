// The emulated PC: every part of its state in one Machine, which the files of
// this folder reach through TheMachine(). Start() puts it in its power-on
// state (ResetMachine), so a process that starts the machine again (a test)
// begins afresh: files closed, screens blank, the mouse driver and the
// keyboard buffer as at boot, the clock read again from NELVO_CLOCK.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend.h"
#include "platform.h"

namespace pc::detail {

// --- Display adapter -------------------------------------------------------

// The display memory: four planes of kPlaneBytes, planes[p][offset]. One
// block for the whole process, kept when the machine is reset; its pages
// are taken from the system in one go the first time it is cleared, rather
// than a fault at a time as a program draws.
class PlaneMemory {
   public:
    static constexpr size_t kBytes = 4 * static_cast<size_t>(kPlaneBytes);
    static PlaneMemory& Get();
    uint8_t* operator[](int plane) { return bytes_ + plane * kPlaneBytes; }
    const uint8_t* operator[](int plane) const { return bytes_ + plane * kPlaneBytes; }
    uint8_t* Bytes() { return bytes_; }
    const uint8_t* Bytes() const { return bytes_; }
    // All four planes to 0.
    void Clear();
    // The pages taken from the system now, zeroed, before anything is
    // written (a program that starts ahead of its turn does it then).
    void Populate();

   private:
    PlaneMemory();
    uint8_t* bytes_ = nullptr;
    bool untouched_ = true;  // not yet cleared once
};

struct VgaState {
    PlaneMemory& planes = PlaneMemory::Get();
    bool graphics = false;
    uint8_t gcIndex = 0;    // last index written to 3CEh
    uint8_t seqIndex = 0;   // last index written to 3C4h
    uint8_t readMap = 0;    // graphics controller register 4
    uint8_t mapMask = 0xF;  // sequencer register 2
    // Graphics cursor and the macro language's persistent state.
    int cursorX = 0;
    int cursorY = 0;
    int drawColour = 15;
    int drawAngle = 0;       // degrees, anticlockwise
    int drawScale = 4;       // one unit is scale/4 pixels
    uint64_t changes = 0;    // counts every change to the planes
    bool inRetrace = false;  // what the last read of 3DAh reported
};

constexpr int kTextRows = 25;
constexpr int kTextColumns = 80;

struct TextState {
    uint8_t chars[kTextRows][kTextColumns] = {};
    uint8_t attrs[kTextRows][kTextColumns] = {};
    uint8_t styles[kTextRows][kTextColumns] = {};  // kTextUnderline, kTextItalic
    bool blink = true;  // bit 7 of an attribute blinks; off, it brightens the background
    int row = 0;
    int col = 0;
    int fg = 7;
    int bg = 0;
    bool justWrapped = false;  // a full row already moved the cursor to the next line
    // The blinking cursor of the display adapter, off unless a program that
    // draws cell by cell (a terminal) asks for it.
    bool cursorShown = false;
    int cursorRow = 0;
    int cursorCol = 0;
    uint64_t changes = 0;
};

// --- Mouse driver and keyboard ---------------------------------------------

enum class DriverKind { Present, Absent, DummyHandler };

struct MouseState {
    bool initialised = false;  // NELVO_MOUSE read
    DriverKind kind = DriverKind::Present;
    int visibility = -1;  // 0 is visible; hides count down, shows back up to 0
    int x = kScreenWidth / 2;
    int y = kScreenHeight / 2;
    int buttons = 0;
    int reportedButtons = 0;    // as function 3 last told the program
    int hostButtons = 0;        // as the host has them now
    bool eventsWanted = false;  // WantMouseEvents
    std::deque<MouseEvent> events;
    int minX = 0, maxX = kScreenWidth - 1, minY = 0, maxY = kScreenHeight - 1;
    // Button changes from the back end not yet shown to the program.
    std::deque<int> queued;
    bool shownOne = false;
    uint64_t shownAt = 0;  // poll count when the last queued change was shown
};

struct KeyboardState {
    std::deque<KeyStroke> buffer;  // each key as Inkey gives it, and what the keyboard told
    uint8_t shiftFlags = 0;        // interrupt 16h function 02h
};

// --- Pacing, the clock and the input script --------------------------------

struct PacingState {
    std::unique_ptr<Backend> backend;
    bool windowAllowed = false;
    const WindowSource* windowSource = nullptr;  // where the program's window comes from
    std::vector<int> watched;                    // descriptors that end an idle wait
    uint64_t polls = 0;
    bool hostInput = false;  // something came from the host since the last input poll
    double lastPump = -1;
    double lastPresent = -1;
    uint64_t presented = ~0ULL;    // picture version last shown
    uint64_t seenVersion = ~0ULL;  // picture version at the last input poll
    int idlePolls = 0;
    double idleSince = 0;
    // The program read the clock (Timer, the retrace) since it last slept:
    // what it waits for may come with the time, so its sleeps stay short.
    bool clockRead = false;
    bool buttonsQueued = false;  // clicks still to be released to the program
    double wakeWithin = -1;      // WakeWithin's limit for the next sleep (-1: none)
    double lastRealPoll = 0;
    // NELVO_TRACE: the first graphics picture shown, and the first time the
    // program has waited for input with nothing changing, are told once.
    bool tracedPicture = false;
    bool tracedIdle = false;
};

struct ClockState {
    double startLocal = 0;  // local time at the start, seconds since 1970 (0: not yet known)
    timespec startReal{};   // the host's time at the start
    uint64_t random = 0x2545F4914F6CDD1DULL;
    uint64_t lastTimerPoll = 0;  // poll count at the last Timer()
    long lastTick = -1;
};

enum class ScriptKind { Key, Move, Buttons, Wait, Shot, Text, Close };

struct ScriptAction {
    ScriptKind kind = ScriptKind::Key;
    KeyStroke key;  // Key: the key as the keyboard gives it
    int x = 0, y = 0;
    int buttons = 0;
    double seconds = 0;
    std::string file;  // Shot, Text: host path
    int line = 0;
};

struct ScriptState {
    bool active = false;
    std::vector<ScriptAction> actions;
    size_t next = 0;       // first action not yet applied
    bool pending = false;  // actions[next - 1] applied and not yet taken
    bool keyRead = false;
    int polls = 0;
    double waitUntil = 0;
    bool progressed = false;
    // The host mouse as the script left it.
    int mouseX = kScreenWidth / 2, mouseY = kScreenHeight / 2, mouseButtons = 0;
    bool loaded = false;  // the steps came from NELVO_SCRIPT: the place means something
    std::string posFile;  // NELVO_SCRIPT_POS, for a run without a host's display
};

// --- DOS: drives, open files, the directory search -------------------------

struct Drive {
    bool mapped = false;
    std::string root;                  // absolute host directory, without a trailing slash
    std::string realRoot;              // the same with symbolic links followed
    std::vector<std::string> current;  // the current directory: host names below root
};

// What a directory held when it was last read: for each name in upper case
// the host name that stands for it. A directory's change time moves whenever
// an entry is added, removed or renamed, so a listing with the same time and
// inode is still true.
struct Listing {
    ino_t inode = 0;
    timespec changed{};        // the folder's modification time
    timespec statusChanged{};  // and its change time, which no tool sets back
    std::unordered_map<std::string, std::string> names;
};

// What a DOS path was found to be (StampOf): the host file it named, or,
// when it named none, the folder that did not hold it and that folder's own
// stamp.
struct KnownPath {
    std::string host;
    bool missing = false;
    std::string folder;
    ino_t folderInode = 0;
    timespec folderChanged{};
    timespec folderStatusChanged{};
};

struct OpenFile {
    int fd = -1;
    FileMode mode = FileMode::Input;
    bool readable = false;
    bool writable = false;
    off_t pos = 0;  // where the next read or write happens
    // Bytes read ahead: the file's bytes from readStart on.
    std::unique_ptr<char[]> readBuffer;
    off_t readStart = 0;
    size_t readLength = 0;
    // Bytes written but not yet handed to the host; they belong at writeStart.
    std::string pending;
    off_t writeStart = 0;
    bool writeFailed = false;  // sticky: some buffered bytes never reached the file
    bool afterComma = false;   // the last item ended at a comma
    struct stat opened = {};   // what fstat gave at the open
};

struct FilesState {
    std::array<Drive, 26> drives;
    char currentLetter = 'C';
    std::unordered_map<std::string, Listing> listings;  // by host folder
    // Host folders already looked at, and whether they stay in their drive.
    std::unordered_map<std::string, bool> checkedFolders;
    // Paths found in another case than written: the host names they matched.
    std::unordered_map<std::string, std::vector<std::string>> matched;
    std::unordered_map<std::string, KnownPath> knownPaths;  // by DOS path
    std::map<int, std::unique_ptr<OpenFile>> open;          // by handle
    int nextHandle = 1;
    // The handle asked for last: a reader asks for the same one item after item.
    int lastHandle = 0;
    OpenFile* lastFile = nullptr;
    // The answers of the directory search still to come.
    std::vector<std::string> found;
    size_t nextFound = 0;
};

// --- The process and its display ------------------------------------------

struct ProcessState {
    std::string commandLine;
    std::vector<std::string> arguments;  // argv as the program got it
    bool ending = false;
    void (*closeRoutine)() = nullptr;
    // Set by the signal handler, acted on at the next poll.
    volatile std::sig_atomic_t endSignal = 0;
    // A pipe a signal handler writes a byte to, so that an idle wait with
    // no time limit ends at once (WakeFromSignal).
    volatile std::sig_atomic_t wakeWrite = -1;
    int wakeRead = -1;
    bool textLogOpened = false;
    std::FILE* textLog = nullptr;
};

// The host's side of a guest's connection (guest_host.cpp).
struct HostedGuest {
    bool attached = false;
    bool closeSent = false;  // the window was closed once already
    int socket = -1;         // our end
    int childSocket = -1;    // the guest's end, until it has started
    int childMemory = -1;    // the guest's descriptor of the screen
    uint8_t* screen = nullptr;
    // Whether it answers, on the monotonic clock: when it last sent
    // anything (or was let go), and the last ping.
    double pingedAt = 0;
    bool pingAnswered = true;
};

struct Machine {
    VgaState vga;
    TextState text;
    MouseState mouse;
    KeyboardState keyboard;
    PacingState pacing;
    ClockState clock;
    ScriptState script;
    FilesState files;
    ProcessState process;
    HostedGuest guest;
    HostedGuest waiting;  // a guest started ahead of its turn
};

Machine& TheMachine();
// Back to the power-on state: open files written out and closed, the text
// log closed, a guest's connection and the back end let go.
void ResetMachine();

inline VgaState& Vga() {
    return TheMachine().vga;
}
inline TextState& Text() {
    return TheMachine().text;
}

// Pixel access for the files of this folder (no clipping, no change count).
inline int PixelAt(const VgaState& v, int x, int y) {
    int byte = y * 80 + (x >> 3);
    int bit = 0x80 >> (x & 7);
    return ((v.planes[0][byte] & bit) ? 1 : 0) | ((v.planes[1][byte] & bit) ? 2 : 0) |
           ((v.planes[2][byte] & bit) ? 4 : 0) | ((v.planes[3][byte] & bit) ? 8 : 0);
}

// Display memory in bulk, through the read map select and the map mask as
// PeekVideo and PokeVideo do it a byte at a time.
void CopyToVideo(uint16_t offset, const uint8_t* bytes, long count);
void CopyFromVideo(uint16_t offset, uint8_t* bytes, long count);

// Answers a read of input status port 3DAh (bit 3: vertical retrace).
uint8_t ReadInputStatus();

// Set up by Start().
void InitFiles();
void CloseAllFiles();
// Lets go of a guest's connection and of a waiting one's (ResetMachine).
void DropGuest();

}  // namespace pc::detail
