// The boot cycle: the shell, the batch files it leaves, the shell again.
#pragma once

#include <filesystem>
#include <string>

namespace startup {

// Exit codes of nelvo itself (sysexits.h).
constexpr int kDisplayUnavailable = 69;
constexpr int kConnectionBroken = 70;
constexpr int kInstallInUse = 75;

enum class Runner { Host, Dosbox };

struct CycleOptions {
    std::filesystem::path root;  // host directory of drive C:, holding NELVO
    Runner runner = Runner::Host;
    std::string home;  // drive D: when not empty
};

// Sets the install up when it has no shell yet, starts the shell with
// "/BOOT", and on each exit code 2 runs DATA\TEMP\RUN.BAT and starts the
// shell again without arguments. Returns the exit code the shell ended the
// cycle with, or 128 + N when signal N ended it.
int RunBootCycle(const CycleOptions& options);

}  // namespace startup
