// Starting a program and waiting for it, the way every child of the
// start-up program runs: in the foreground, sharing the terminal.
#pragma once

#include <string>
#include <vector>

namespace startup {

struct ChildOptions {
    std::string directory;            // working directory; empty keeps ours
    std::vector<std::string> setEnv;  // "NAME=value" entries over our environment
    std::vector<std::string> unsetEnv;
    bool captureOutput = false;  // stdout and stderr go to ChildResult::output
};

struct ChildResult {
    bool started = false;  // false: the program could not be started (see error)
    int exitCode = 0;      // when it ended normally
    int signal = 0;        // above 0: it was killed by this signal
    std::string output;    // what it wrote, with captureOutput
    std::string error;     // why it could not be started
};

// Runs argv[0] (a path, or a name looked up on PATH) with argv and waits for
// it. While it runs, interrupts from the terminal (SIGINT, SIGQUIT) are left
// to the child alone, and SIGTERM and SIGHUP sent to us are passed on to it.
ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The signal (SIGTERM or SIGHUP) that asked us to stop while a child ran;
// 0 when none has.
int StopRequest();

// The full name of a program on PATH, or "" when there is none.
std::string FindOnPath(const std::string& name);

// "SIGSEGV" for 11, and so on; "SIG?" for an unknown number.
std::string SignalName(int sig);

}  // namespace startup
