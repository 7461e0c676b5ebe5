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

// Input as the host reports it, before the mouse driver and the BIOS see it.
void HostKey(const std::string& key);        // one character, or "\0" + scan character
void HostKeyStroke(const KeyStroke& press);  // a key as the keyboard told it
void HostShiftFlags(uint8_t flags);          // the shift keys held, as the BIOS keeps them
void HostMouseWheel(int steps);              // turned, negative up
void HostMouseMove(int x, int y);            // absolute screen coordinates
void HostMouseButtons(int buttons);          // bit 0 left, bit 1 right, at once
// A button change from a back end: changes that come in one batch reach the
// program one after the other, each for a few polls, so that a fast click
// is never lost.
void QueueHostButtons(int buttons);
void HostCloseRequest();  // the window was closed
void NoteHostInput();     // something new came from the host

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
// When a signal asked the process to end: the ending's work, then the end.
void EndIfSignalled();

// Descriptors that end an idle wait (WatchDescriptor).
const std::vector<int>& WatchedDescriptors();
// Waits up to seconds for one of fds to become readable (or to hang up).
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
// Releases queued button changes as the polls go by (QueueHostButtons).
void ReleaseQueuedButtons();

// While a guest is attached, input from the back end goes to it: these send
// it and return true; false when no guest is attached.
bool GuestAttached();
bool GuestKey(const std::string& key);
bool GuestMouseMove(int x, int y);
bool GuestMouseButtons(int buttons);
bool GuestCloseRequest();

// Keyboard and script bookkeeping.
bool KeyBufferEmpty();
void KeyConsumedByProgram(bool gotKey);  // Inkey reports what it found

// The script player (script_player.cpp).
bool ScriptLoad();  // reads NELVO_SCRIPT; exits with code 2 on a bad step
// Reads a script's text as the player's steps (relative files from dir);
// the number of the first bad line with the reason in error, or 0.
int ParseScript(const std::string& text, const std::string& dir, std::string& error);
size_t ScriptSteps();  // how many steps the player holds
void ScriptResume();   // takes up the position kept in NELVO_SCRIPT_POS
void ScriptPoll(Poll kind);
void ScriptSave();  // keeps the position in NELVO_SCRIPT_POS
bool ScriptActive();
bool ScriptFinished();
bool ScriptProgressed();  // true once after a step was applied

// Screenshots (screenshot.cpp).
bool WriteScreenPng(const std::string& hostFile, bool withPointer);
bool WriteTextScreen(const std::string& hostFile);
void RenderRgb(uint32_t* pixels, int& width, int& height, bool withPointer);

// Clock (clock.cpp).
double ClockSecondsSinceEpoch();  // local time, seconds
void ClockStartAt(double localEpochSeconds);
void ClockInit();

// Monotonic count of every change to what the screen shows.
uint64_t PictureVersion();

}  // namespace pc::detail
