// The hub every poll of the machine's routines passes through: it paces the
// program, runs the input script and decides when the back end presents.
// Host input enters the machine here, before the mouse driver and the BIOS
// see it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend.h"
#include "platform.h"

namespace pc::detail {

// One piece of input as the host reports it, before the mouse driver and
// the BIOS see it. Every back end (the window, a guest's connection, the
// input script) hands each piece to HostInput, the one way in: a new kind
// of input is a kind here, its place in HostInput, and, if a guest is to
// have it, its message in display_link.cpp.
struct HostEvent {
    enum class Kind {
        Key,           // key: as the keyboard told it
        ShiftFlags,    // shiftFlags: the shift keys held, as the BIOS keeps them
        MouseMove,     // x, y: absolute screen coordinates
        MouseButtons,  // buttons: bit 0 left, bit 1 right, bit 2 middle
        MouseWheel,    // steps: turned, negative up
        Close,         // the window was closed
    };
    Kind kind = Kind::Key;
    KeyStroke key{};
    uint8_t shiftFlags = 0;
    int x = 0, y = 0;
    int buttons = 0;
    // Button changes from a window: those that come in one batch reach the
    // program one after the other, each for a few polls, so that a fast
    // click is never lost. The script's take effect at once.
    bool batched = false;
    int steps = 0;
};
// To the guest when one is attached (what the connection carries), else to
// the machine: the BIOS keyboard buffer, the mouse driver, the close routine.
void HostInput(const HostEvent& event);
void NoteHostInput();  // something new came from the host

// The machine's side of HostInput.
void KeyboardInput(const KeyStroke& press);
void MouseInput(const HostEvent& event);
void CloseRequest();

Backend& CurrentBackend();
// Start() allows a guest's display and the program's window, from source
// when it names one; without it (unit tests) the machine stays headless.
void AllowWindow(const WindowSource* source);
// Opens the display of a session; false when it cannot (error says why).
bool OpenSessionBackend(std::string& error);
// The back end from now on (the machine owns it).
void Opened(Backend* backend);
// A display a window could be opened on is named in the environment.
bool HasDisplay();
// The back end's part of the end of the process (Backend::Finish).
void FinishBackend();
// A line "SECONDS EVENT" on the monotonic clock, appended to NELVO_TRACE's
// file when it names one (for the benchmarks).
void Trace(const char* event);
// When a signal asked the process to end: the ending's work, then the end.
void EndIfSignalled();
// The pipe WakeFromSignal writes to, made once for the process; its reading
// end is in every idle wait (WaitReadable), which empties it.
void OpenWakePipe();

// Descriptors that end an idle wait (WatchDescriptor).
const std::vector<int>& WatchedDescriptors();
// Waits up to seconds (kNoLimit: for as long as it takes) for one of fds to
// become readable (or to hang up).
void WaitReadable(const std::vector<int>& fds, double seconds);

// The kinds of poll the machine's routines report.
enum class Poll { Key, Mouse, Timer, Retrace };

// Called by Inkey, the mouse driver, Timer and the retrace port. Runs the
// script, pumps host input, presents and keeps an idle program from burning
// a core.
void OnPoll(Poll kind);
uint64_t PollCount();  // polls so far
// Presents when the picture changed (and a frame has passed, unless now).
void PresentIfChanged(bool now);

// Mouse driver state the back ends draw from.
struct PointerState {
    int x = 320;
    int y = 240;
    int buttons = 0;
    bool visible = false;
};
PointerState Pointer();
// Puts the pointer where a guest's frame has it (the host's own driver
// stands idle while a guest runs).
void ShowPointer(int x, int y, bool visible);
// Releases queued button changes as the polls go by (QueueHostButtons);
// true while some are still queued.
bool ReleaseQueuedButtons();

// While a guest is attached, input from the back end goes to it: this
// sends what its connection carries and returns true; false when no guest
// is attached, or for a second close (which is this program's: the guest
// did not end at the first).
bool GuestAttached();
bool GuestInput(const HostEvent& event);

// The input script's place in the screen that a guest shares with its
// host's display (guest_backend.cpp): false when this program is no guest.
bool GuestLinkPlace(std::string& place);
bool PutGuestLinkPlace(const std::string& place);

// Keyboard and script bookkeeping.
bool KeyBufferEmpty();
void KeyConsumedByProgram(bool gotKey);  // Inkey reports what it found

// The script player (script_player.cpp).
// Reads NELVO_SCRIPT; exits with code 2 when it is not a regular file of at
// most 1 MB, has a bad step, or NELVO_SCRIPT_POS names a file that cannot be
// written.
bool ScriptLoad();
// Reads a script's text as the player's steps (relative files from dir);
// the number of the first bad line with the reason in error, or 0.
int ParseScript(const std::string& text, const std::string& dir, std::string& error);
size_t ScriptSteps();  // how many steps the player holds
// The player's place: where it goes on from, the host mouse as it left
// it, the clock and a wait under way. A guest of a host's display keeps it
// in the screen it shares with the host (display_link.h), a program on its
// own in NELVO_SCRIPT_POS when that is set.
void ScriptResume();  // takes it up at the start
void ScriptPoll(Poll kind);
void ScriptSave();  // keeps it, at the end
// The place as text (as NELVO_SCRIPT_POS holds it); "" when the player keeps
// none (no NELVO_SCRIPT). ScriptTakePlace takes up such a text from anyone:
// one that does not read as a place changes nothing, and its numbers are
// cut to this script's steps and to what they can mean.
std::string ScriptPlace();
void ScriptTakePlace(const std::string& place);
bool ScriptActive();
bool ScriptFinished();
bool ScriptProgressed();  // true once after a step was applied
// Seconds until the script's wait under way ends; negative when its next
// step wants the program's polls (a key, a move) or nothing is under way.
double ScriptWaitLeft();

// Screenshots (screenshot.cpp).
bool WriteScreenPng(const std::string& hostFile, bool withPointer);
bool WriteTextScreen(const std::string& hostFile);
void RenderRgb(uint32_t* pixels, int& width, int& height, bool withPointer);
// What a window shows of the graphics screen, for RenderChangedRows.
struct ShownScreen {
    std::vector<uint8_t> planes;  // the four planes as last drawn
    PointerState pointer;
    bool valid = false;  // false: nothing shown yet, or not this
};
// In graphics mode: draws into pixels (640 x 480, what the window shows)
// again only the rows that changed since shown was last taken (the planes,
// or the pointer where it was and is), and gives them as first to last
// (first > last: none); everything when shown is not valid. False, with
// nothing done, in text mode.
bool RenderChangedRows(ShownScreen& shown, uint32_t* pixels, int& first, int& last);

// Seconds on the monotonic clock: real time, whatever the back end's clock
// (pacing.cpp).
double MonotonicSeconds();

// Clock (clock.cpp).
double ClockSecondsSinceEpoch();  // local time, seconds
void ClockStartAt(double localEpochSeconds);
void ClockInit();

// Monotonic count of every change to what the screen shows.
uint64_t PictureVersion();
// Whether the picture now is the one the back end last presented.
bool PictureShown();

}  // namespace pc::detail
