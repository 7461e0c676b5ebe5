// nelvo, the start-up program: it lays out an install, runs the shell's boot
// cycle in one window (or headless), and shows one program of the install in
// a window of its own. main.cpp reads the command line; this is all it needs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace startup {

// nelvo's exit codes, beside the shell's own (sysexits.h's where they fit).
constexpr int kExitUsage = 64;             // the command line is wrong
constexpr int kExitNoDisplay = 69;         // the display cannot be opened
constexpr int kExitConnectionBroken = 70;  // a program broke its display connection
constexpr int kExitInstallInUse = 75;      // another nelvo runs the install
constexpr int kExitCannotStart = 127;      // the program could not be started
// The exit code for a program, or the cycle, ended by signal sig.
constexpr int ExitForSignal(int sig) {
    return 128 + sig;
}

enum class Runner { Host, Dosbox };

struct CycleOptions {
    std::filesystem::path root;  // host directory of drive C:, holding NELVO
    Runner runner = Runner::Host;
    std::string home;  // drive D: when not empty
};

// Sets the install up when it has no shell yet, starts the shell with
// "/BOOT", and on each exit code 2 runs DATA\TEMP\RUN.BAT and starts the
// shell again without arguments. Returns the exit code the shell ended the
// cycle with, or one of nelvo's.
int RunBootCycle(const CycleOptions& options);

// Makes root (drive C:) hold an install in root/NELVO: the shell program and
// the data tree. Files already there are the user's and stay as they are;
// only the program file is replaced. Says where the install is on stdout, and
// what went wrong on stderr; false when the install is not usable.
bool SetUp(const std::filesystem::path& root);

// `nelvo show PROGRAM [ARG...]`: opens the display, runs argv in it as the
// boot cycle runs the shell, and returns the program's exit code, or one of
// nelvo's. A program built without a window of its own (the shell) started
// on its own asks for this.
int ShowProgram(const std::vector<std::string>& argv);

// The install's host directory, drive C:, when none is named:
// $XDG_DATA_HOME/nelvo, or ~/.local/share/nelvo.
std::filesystem::path DefaultRoot();

// An absolute, tidied form of a host path given on the command line.
std::filesystem::path Absolute(const std::filesystem::path& path);

}  // namespace startup
