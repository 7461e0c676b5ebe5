// What the boot cycle keeps for the life of the nelvo process, for the
// routines that have no other way to reach it: the exit handler and the
// trace.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "display_guest.h"

namespace startup {

struct SessionState {
    // The next run of the shell, started ahead and waiting at its start for
    // its turn.
    DisplayGuest nextShell;
    // The DOSBox runner's scratch directory, while it exists.
    std::string scratch;
    // NELVO_TRACE's file, opened on the first event.
    std::FILE* trace = nullptr;
    bool traceOpened = false;
    // Programs found on PATH (name to path), for the PATH they were found on.
    std::unordered_map<std::string, std::string> onPath;
    std::string onPathFor;
};

// The session of this process.
SessionState& Session();

}  // namespace startup
