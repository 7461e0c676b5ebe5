// What the boot cycle keeps for the life of the nelvo process, for the
// routines that have no other way to reach it: the exit handler, the
// window's close routine and the trace.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "child_process.h"

namespace startup {

class Console;

struct SessionState {
    // The cycle's temporary file, deleted however the process ends.
    std::string positionFile;
    // The shell while it runs, for the window's close routine.
    Child shell;
    // The next run of the shell, started ahead and waiting at its start for
    // its turn; its command line and the stamp of the program it runs.
    Child waiting;
    std::vector<std::string> waitingArgv;
    std::string waitingStamp;
    // The DOSBox runner's scratch directory, while it exists.
    std::string scratch;
    // The console of the cycle, while it exists.
    Console* console = nullptr;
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
