// The shell library: what every window of the shell is built from.
#pragma once

#include <cstdint>
#include <string>

// What the shell says of itself.
constexpr const char* kShellName = "The Nelvo Graphical Shell";
constexpr const char* kShellVersion = "Version 1.1.0";
constexpr const char* kAuthorCredit = "Written by the Nelvo developers, for DOS and today's PCs.";

// Flags are 16-bit: -1 true, 0 false.
using Flag = int16_t;
constexpr Flag kTrue = -1;
constexpr Flag kFalse = 0;

// ---------------------------------------------------------------------------
// Install directory and file helpers

// The install directory, ending in a backslash, or "" when NELVO110 is unset.
// A command line of exactly /DEV gives C:\NELVO\.
std::string BasePath();

// -1 when the file exists and is not empty, else 0. An empty file is deleted.
Flag FileExists(const std::string& path);

// A timed wait on the clock; a wait that spans midnight ends there.
void Pause(float seconds);

// ---------------------------------------------------------------------------
// Library start-up

// Completes the start of every run: answers /VER and /?, refuses a start
// outside a boot cycle, and prepares the screen. May end the process.
void InitShell();
