// What the boot cycle keeps for the life of the nelvo process, for the
// routines that have no other way to reach it: the exit handler, the
// window's close routine and the trace.
#pragma once

#include <cstdio>
#include <string>

#include "child_process.h"

namespace startup {

class Console;

struct SessionState {
    // The cycle's temporary file, deleted however the process ends.
    std::string positionFile;
    // The shell while it runs, for the window's close routine.
    Child shell;
    // The console of the cycle, while it exists.
    Console* console = nullptr;
    // NELVO_TRACE's file, opened on the first event.
    std::FILE* trace = nullptr;
    bool traceOpened = false;
};

// The session of this process.
SessionState& Session();

}  // namespace startup
